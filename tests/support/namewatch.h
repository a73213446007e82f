#pragma once
// Names that appear in a folder (made, linked or moved in), told by inotify
// from the moment the watch is made: a test or a benchmark acts at the
// instant a file appears, not after a sleep.

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

class NameWatch
{
public:
    explicit NameWatch(const QString &folder)
        : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    }
    ~NameWatch() { ::close(m_fd); }
    NameWatch(const NameWatch &) = delete;
    NameWatch &operator=(const NameWatch &) = delete;

    // False when the name did not appear within the time.
    bool waitFor(const QString &name, int milliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        alignas(struct inotify_event) char buffer[8192];
        while (clock.elapsed() < milliseconds) {
            struct pollfd ready = {m_fd, POLLIN, 0};
            ::poll(&ready, 1, int(milliseconds - clock.elapsed()));
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
                if (event->len > 0 && QFile::decodeName(event->name) == name)
                    return true;
                at += ssize_t(sizeof(struct inotify_event)) + event->len;
            }
        }
        return false;
    }

private:
    int m_fd;
};
