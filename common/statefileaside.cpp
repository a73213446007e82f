#include "common/statefileaside.h"

#include "common/commonlog.h"
#include "common/statefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_hookMutex;
std::function<void(StateFileAside::Step, const QString &)> g_stepHook;

// No folder holds this many damaged copies of one file.
constexpr int kMaxNames = 100000;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString nameFor(const QString &path, int n)
{
    return n == 0 ? path + QStringLiteral(".bad") : QStringLiteral("%1.bad.%2").arg(path).arg(n);
}

// The names in the file's folder reach the disk: a kept copy's name stands
// before anything replaces the file.
void syncFolderOf(const QString &path)
{
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    ::fsync(dir);
    ::close(dir);
}

// Gives what is at from the name to unless that is taken (errno EEXIST).
bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot refuse to replace: looked at first.
    struct stat st;
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

bool writeAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

StateFileAside::StateFileAside(const QString &path, const QString &reason)
    : m_path(path)
    , m_reason(reason)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        m_error = systemError();
    else if (S_ISREG(st.st_mode) ? keepRegular() : moveAside())
        syncFolderOf(path);
    if (!isKept()) {
        qCWarning(lcCommon).noquote()
            << QStringLiteral(
                   "%1 does not parse or is refused (%2) and cannot be kept aside (%3); leaving it untouched")
                   .arg(path, reason, m_error);
        return;
    }
    reached(Step::Kept);
}

StateFileAside::~StateFileAside()
{
    if (m_done || !isKept())
        return;
    const QByteArray kept = QFile::encodeName(m_keptAs);
    if (m_moved)
        renameNoReplace(kept, QFile::encodeName(m_path));
    else
        ::unlink(kept.constData());
}

bool StateFileAside::keepRegular()
{
    const QByteArray from = QFile::encodeName(m_path);
    for (int n = 0; n < kMaxNames; ++n) {
        const QString name = nameFor(m_path, n);
        // The file a link at path points to is the damaged one.
        if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(name).constData(), AT_SYMLINK_FOLLOW)
            == 0) {
            m_keptAs = name;
            return true;
        }
        if (errno == EEXIST)
            continue;
        // No hard link here (none on this file system, or another one
        // behind a link): a copy.
        return keepByCopy();
    }
    m_error = QStringLiteral("no free name to keep it under");
    return false;
}

bool StateFileAside::keepByCopy()
{
    const int in = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_error = in < 0 ? systemError() : QStringLiteral("not a regular file");
        if (in >= 0)
            ::close(in);
        return false;
    }
    // Copied under a hidden name and named once whole and synced: a kill
    // never leaves half a copy under the kept name.
    const QFileInfo info(m_path);
    QByteArray temp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                        + QStringLiteral(".bad-XXXXXX"));
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        m_error = systemError();
        ::close(in);
        return false;
    }
    ::fchmod(out, st.st_mode & 0777);
    bool copied = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !writeAll(out, buffer, n))) {
            copied = false;
            break;
        }
        if (n == 0)
            break;
    }
    if (copied && ::fsync(out) != 0)
        copied = false;
    if (!copied)
        m_error = systemError();
    ::close(in);
    ::close(out);
    if (copied && takeFreeName(temp))
        return true;
    ::unlink(temp.constData());
    return false;
}

bool StateFileAside::takeFreeName(const QByteArray &from)
{
    for (int n = 0; n < kMaxNames; ++n) {
        const QString name = nameFor(m_path, n);
        if (renameNoReplace(from, QFile::encodeName(name))) {
            m_keptAs = name;
            return true;
        }
        if (errno != EEXIST) {
            m_error = systemError();
            return false;
        }
    }
    m_error = QStringLiteral("no free name to keep it under");
    return false;
}

bool StateFileAside::moveAside()
{
    // Not QFile::rename: it falls back to copying, which would read a pipe.
    m_moved = takeFreeName(QFile::encodeName(m_path));
    return m_moved;
}

void StateFileAside::written() const
{
    reached(Step::Written);
}

void StateFileAside::done(int entriesKept)
{
    reached(Step::Replaced);
    m_done = true;
    qCWarning(lcCommon).noquote()
        << QStringLiteral("%1 does not parse or is refused (%2); kept as %3, %4 entries recovered")
               .arg(m_path, m_reason, m_keptAs)
               .arg(entriesKept);
    StateFileNotices::add({m_path, m_keptAs, m_reason, entriesKept});
}

void StateFileAside::setStepHook(std::function<void(Step, const QString &)> hook)
{
    std::lock_guard<std::mutex> guard(g_hookMutex);
    g_stepHook = std::move(hook);
}

void StateFileAside::reached(Step step) const
{
    std::function<void(Step, const QString &)> hook;
    {
        std::lock_guard<std::mutex> guard(g_hookMutex);
        hook = g_stepHook;
    }
    if (hook)
        hook(step, m_path);
}
