#pragma once
// The names of a folder that events are told for, by inotify from the
// moment the watch is made: by default names that appear (made, linked or
// moved in), so that a test or a benchmark acts at the instant a file
// appears, not after a sleep; or other events (IN_OPEN: openings).

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QString>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

class NameWatch
{
public:
    explicit NameWatch(const QString &folder, uint32_t events = IN_CREATE | IN_MOVED_TO)
        : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        m_watching = m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), events) >= 0;
    }
    ~NameWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    NameWatch(const NameWatch &) = delete;
    NameWatch &operator=(const NameWatch &) = delete;

    bool watching() const { return m_watching; }
    // How many events the name was told in so far.
    int count(const QString &name)
    {
        alignas(struct inotify_event) char buffer[8192];
        ssize_t n = 0;
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
                if (event->len > 0)
                    ++m_told[QFile::decodeName(event->name)];
                at += ssize_t(sizeof(struct inotify_event)) + event->len;
            }
        }
        return m_told.value(name);
    }
    // False when the name was not told within the time.
    bool waitFor(const QString &name, int milliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        while (count(name) == 0) {
            const qint64 left = milliseconds - clock.elapsed();
            if (left <= 0)
                return false;
            struct pollfd ready = {m_fd, POLLIN, 0};
            ::poll(&ready, 1, int(left));
        }
        return true;
    }

private:
    int m_fd;
    bool m_watching = false;
    QHash<QString, int> m_told;
};
