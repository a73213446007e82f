#pragma once
// A small file system of its own (a tmpfs mounted on a folder; the tests run
// as root), so that a test can fill it up or make it read-only.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace TestSupport {

class Tmpfs
{
public:
    Tmpfs(const QString &dir, const QString &size)
        : m_dir(dir)
    {
        QDir().mkpath(dir);
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", dir})
                    == 0;
    }
    ~Tmpfs()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {"-l", m_dir});
    }
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;
    bool mounted() const { return m_mounted; }
    bool remountReadOnly() const
    {
        return QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", m_dir}) == 0;
    }
    // Takes every byte left into the file `name`.
    void fillUp(const QString &name) const
    {
        QFile filler(m_dir + QLatin1Char('/') + name);
        if (filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            while (filler.write(QByteArray(4096, '\0')) > 0) { }
    }

private:
    QString m_dir;
    bool m_mounted = false;
};

} // namespace TestSupport
