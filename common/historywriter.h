#pragma once
// Writes the history on a thread of its own, so that whoever changes the
// library never waits for the disk. One writer per process; writes are
// done in the order they were posted, and a write still waiting for its
// turn is replaced by a newer one for the same file (the newest content
// wins, and an older one never lands after it). Whatever was posted is on
// disk before the process ends.
//
// A write that fails stays owed until a write of its key succeeds: it runs
// again after a wait that doubles from a second up to a minute, at once
// when what stands at its file's path, its lock's path or the folder's
// permissions change (retryWhereChanged), and when asked (retryOwed, at
// exit). The first failure of a key is told (writeFailed); the retries that
// fail after it are only logged by the write, until one succeeds.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class HistoryWriter : public QObject
{
    Q_OBJECT
public:
    // Writes the file; false with the reason when it could not.
    using Write = std::function<bool(QString *reason)>;

    static HistoryWriter &instance();
    ~HistoryWriter() override;

    // Queues the write of the file at key; returns at once. The number it
    // returns is the write's ticket: the writes of one key end in the order
    // of their tickets, and a write that replaces a waiting one takes over
    // its place and ends for both. It takes the place of an owed write of
    // key too: the newest write carries every change.
    quint64 post(const QString &key, Write write);
    // Takes a write of key that failed on its caller's thread as owed, to be
    // run on the writer's thread as above; nothing is told.
    void owe(const QString &key, Write write);
    // Runs every owed write now; waitForIdle waits for them.
    void retryOwed();
    // Something changed in the folder of the state files: each owed write
    // whose file's path, lock's path or folder is no longer as its last
    // failure found it runs now (looked at on the writer's thread).
    void retryWhereChanged();
    // The wait before an owed write's first retry, and the longest it grows
    // to (tests shorten or lengthen them); owed writes wait at most first
    // from now on.
    void setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds last);
    static constexpr std::chrono::milliseconds kFirstRetry{1000};
    static constexpr std::chrono::milliseconds kLastRetry{60000};
    // Runs check on the writer's thread once `after` has passed, unless a
    // write is posted first (or the process ends); a newer check replaces
    // it. Waiting for it is no part of waitForIdle.
    void later(std::chrono::nanoseconds after, std::function<void()> check);
    // Waits until every posted write has ended (at quit, or for a reader of
    // the file in this process). False when one of them failed since the
    // last wait.
    bool waitForIdle();
    // Calls done on context's thread (call this from there) once the write
    // of ticket, or a later one of key, has ended: whether it was written,
    // and why not. Nothing is called when context goes first.
    void whenEnded(const QString &key, quint64 ticket, QObject *context,
                   std::function<void(bool written, const QString &reason)> done);

signals:
    // A write that failed, from the writer's thread: connect it queued (or
    // automatically from a thread with an event loop).
    void writeFailed(const QString &key, const QString &reason);
    // Every write that ends, from the writer's thread.
    void writeEnded(const QString &key, quint64 ticket, bool written, const QString &reason);

private:
    HistoryWriter();
    void run();
    // Completes what is queued and ends the thread; later posts are written
    // at once on the caller's thread.
    void shutDown();

    struct Job
    {
        QString key;
        Write write;
        quint64 ticket = 0;
    };
    struct Ended
    {
        quint64 ticket = 0;
        bool written = true;
        QString reason;
    };
    struct Owed
    {
        Write write;
        std::chrono::steady_clock::time_point due;
        QByteArray seen; // what stood at the paths at its last failure
    };
    // Runs a job and tells how it ended; the mutex is not held.
    bool runJob(const Job &job);
    // Under the mutex: the job of key waiting in the queue, if any.
    Job *queued(const QString &key);
    // Under the mutex: the owed writes due by now join the queue.
    void queueOwedDue(std::chrono::steady_clock::time_point now);
    // The owed writes whose paths changed are due now; the mutex is let go
    // while the paths are looked at.
    void lookAtOwed(std::unique_lock<std::mutex> &lock);
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_queue;
    std::function<void()> m_check;
    std::chrono::steady_clock::time_point m_checkAt;
    bool m_busy = false;
    bool m_failed = false;
    quint64 m_lastTicket = 0;
    QHash<QString, Ended> m_ended;
    QHash<QString, Owed> m_owed;
    // The wait before the next retry of each key whose writes fail.
    QHash<QString, std::chrono::steady_clock::duration> m_backoff;
    std::chrono::steady_clock::duration m_firstRetry = kFirstRetry;
    std::chrono::steady_clock::duration m_lastRetry = kLastRetry;
    bool m_lookAtOwed = false;
    // Counts what changes the writer's wait: a check, an owed write, a look.
    quint64 m_wakes = 0;
    bool m_stopping = false;
    bool m_stopped = false;
    std::thread m_thread;
};
