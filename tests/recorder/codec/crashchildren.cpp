#include "crashchildren.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A child is stuck once, for this long, it said nothing new and its main
// thread neither ran nor waited to run: one a busy machine keeps waiting
// still counts as getting on.
constexpr qint64 kStuckMs = 30000;

// Reads what the child says until `done` holds for all of it; false when
// the child ended first or got stuck, with why in *error.
bool waitUntilSaid(QProcess &child, QByteArray &said, const std::function<bool(const QByteArray &)> &done,
                   QString *error)
{
    QElapsedTimer still;
    still.start();
    qint64 scheduled = -1;
    for (;;) {
        const QByteArray more = child.readAllStandardOutput();
        said += more;
        if (done(said))
            return true;
        if (child.state() == QProcess::NotRunning) {
            *error = QStringLiteral("ended (%1): %2")
                         .arg(child.exitCode())
                         .arg(QString::fromLocal8Bit(child.readAllStandardError()));
            return false;
        }
        const qint64 now = TestSupport::timeScheduled(child.processId());
        if (!more.isEmpty() || now != scheduled) {
            scheduled = now;
            still.restart();
        } else if (still.elapsed() > kStuckMs) {
            *error = QStringLiteral("stuck for %1 s: %2")
                         .arg(kStuckMs / 1000)
                         .arg(QString::fromLocal8Bit(child.readAllStandardError()));
            return false;
        }
        child.waitForReadyRead(100);
    }
}

// The recorded time the child's last whole line reported, in microseconds.
quint64 lastRecorded(const QByteArray &said)
{
    const int line = said.lastIndexOf("recorded ", said.lastIndexOf('\n'));
    const int end = line < 0 ? -1 : said.indexOf('\n', line);
    return end > line ? said.mid(line + 9, end - line - 9).toULongLong() : 0;
}

} // namespace

QStringList recordAndKill(const QString &dir, const QVector<RecordFormat> &formats, int seconds,
                          bool mark, QString *error)
{
    const QString child = QCoreApplication::applicationDirPath() + "/recorder_crashchild";
    QStringList paths;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (const RecordFormat &f : formats) {
        paths << QDir(dir).filePath("killed-" + f.name + "." + f.extension);
        QStringList args{paths.last(), f.muxer, QString::number(f.codecId),
                         QString::number(f.sampleRate), QString::number(f.channels),
                         QString::number(f.kbps)};
        if (mark)
            args << "mark";
        auto p = std::make_unique<QProcess>();
        p->start(child, args);
        procs.push_back(std::move(p));
    }
    // All start at once: on a busy machine each may take long to say it records.
    std::vector<QByteArray> said(procs.size());
    for (size_t i = 0; i < procs.size(); ++i) {
        QString why;
        if (!waitUntilSaid(
                *procs[i], said[i], [](const QByteArray &s) { return s.contains("recording"); }, &why)) {
            *error = formats[int(i)].name + ": " + why;
            return {};
        }
    }
    // Each child has recorded the time asked for, as its recorder counts it.
    const quint64 wanted = quint64(seconds) * 1000000;
    for (size_t i = 0; i < procs.size(); ++i) {
        QString why;
        if (!waitUntilSaid(
                *procs[i], said[i], [&](const QByteArray &s) { return lastRecorded(s) >= wanted; }, &why)) {
            *error = formats[int(i)].name + QString(": recorded only %1 us, ").arg(lastRecorded(said[i])) + why;
            return {};
        }
    }
    for (auto &p : procs) {
        p->kill(); // SIGKILL: no trailer, no clean-up
        p->waitForFinished(5000);
    }
    return paths;
}
