#include "common/historywriter.h"

#include "common/statefilelock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

// What a write of the file at path may have failed on: what stands at its
// path and at its lock's (a folder, a link, a file, by its identity and
// times), and who may write in its folder. A write is retried at once when
// this changed; what the write itself leaves behind (a temporary file made
// and removed, as on a full disk) changes none of it.
QByteArray obstacleAt(const QString &path)
{
    QByteArray seen;
    const auto add = [&seen](const QString &name) {
        struct stat st;
        if (::lstat(QFile::encodeName(name).constData(), &st) != 0) {
            seen += QByteArray::number(-errno) + ';';
            return;
        }
        for (const qint64 value : {qint64(st.st_mode), qint64(st.st_uid), qint64(st.st_gid), qint64(st.st_dev),
                                   qint64(st.st_ino), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)})
            seen += QByteArray::number(value) + ',';
        seen += ';';
    };
    add(path);
    add(StateFileLock::lockPathOf(path));
    // The folder's own times change with every name made in it: only who
    // may write there counts.
    struct stat folder;
    const QByteArray encoded = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::stat(encoded.constData(), &folder) == 0)
        seen += QByteArray::number(qint64(folder.st_mode)) + ',' + QByteArray::number(qint64(folder.st_uid));
    else
        seen += QByteArray::number(-errno);
    return seen;
}

} // namespace

HistoryWriter &HistoryWriter::instance()
{
    static HistoryWriter writer;
    // The queue is completed while the application object goes, before the
    // statics its writes use are destroyed after main returns. A writer made
    // before the application object (the program reads its history first
    // thing) is routed at the first call once there is one.
    static std::atomic<bool> routed{false};
    if (!routed.load(std::memory_order_acquire) && QCoreApplication::instance() && !routed.exchange(true))
        qAddPostRoutine([] { instance().shutDown(); });
    return writer;
}

HistoryWriter::HistoryWriter()
    : m_thread([this] { run(); })
{
}

HistoryWriter::~HistoryWriter()
{
    shutDown();
}

void HistoryWriter::shutDown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return;
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    // Whatever came in while the thread ended is written here.
    std::deque<Job> rest;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        rest.swap(m_queue);
    }
    for (const Job &job : rest)
        runJob(job);
}

bool HistoryWriter::runJob(const Job &job)
{
    QString reason;
    const bool ok = job.write(&reason);
    const QByteArray seen = ok ? QByteArray() : obstacleAt(job.key);
    bool tell = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended.insert(job.key, Ended{job.ticket, ok, reason});
        m_failed = m_failed || !ok;
        if (ok) {
            m_backoff.remove(job.key);
        } else {
            // Told once until a write of the key succeeds: the user hears of
            // a file that cannot be written, not of each retry.
            tell = !m_backoff.contains(job.key);
            Clock::duration &wait = m_backoff[job.key];
            if (tell)
                wait = m_firstRetry;
            // A newer write of the key waiting in the queue carries this
            // one's changes.
            if (!queued(job.key)) {
                m_owed.insert(job.key, Owed{job.write, Clock::now() + wait, seen});
                ++m_wakes;
            }
            wait = std::min(wait * 2, m_lastRetry);
        }
    }
    // The write has logged its failure already.
    if (tell)
        emit writeFailed(job.key, reason);
    emit writeEnded(job.key, job.ticket, ok, reason);
    return ok;
}

HistoryWriter::Job *HistoryWriter::queued(const QString &key)
{
    const auto found = std::find_if(m_queue.begin(), m_queue.end(),
                                    [&key](const Job &job) { return job.key == key; });
    return found == m_queue.end() ? nullptr : &*found;
}

void HistoryWriter::queueOwedDue(Clock::time_point now)
{
    for (auto it = m_owed.begin(); it != m_owed.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        if (!queued(it.key()))
            m_queue.push_back(Job{it.key(), std::move(it->write), ++m_lastTicket});
        it = m_owed.erase(it);
    }
}

void HistoryWriter::lookAtOwed(std::unique_lock<std::mutex> &lock)
{
    const QStringList keys = m_owed.keys();
    lock.unlock();
    QVector<QByteArray> now;
    for (const QString &key : keys)
        now << obstacleAt(key);
    lock.lock();
    for (int i = 0; i < keys.size(); ++i) {
        const auto owed = m_owed.find(keys.at(i));
        if (owed != m_owed.end() && owed->seen != now.at(i))
            owed->due = Clock::now();
    }
}

void HistoryWriter::owe(const QString &key, Write write)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped || queued(key))
            return;
        const bool first = !m_backoff.contains(key);
        Clock::duration &wait = m_backoff[key];
        if (first)
            wait = m_firstRetry;
        // What stood at the paths is not known here: the next change of the
        // folder retries it.
        m_owed.insert(key, Owed{std::move(write), Clock::now() + wait, QByteArray()});
        wait = std::min(wait * 2, m_lastRetry);
        ++m_wakes;
    }
    m_wake.notify_one();
}

void HistoryWriter::retryOwed()
{
    std::vector<Job> now;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_owed.isEmpty())
            return;
        if (!m_stopped) {
            queueOwedDue(Clock::time_point::max());
        } else {
            // No thread runs them any more: they run here, as posts do.
            for (auto it = m_owed.begin(); it != m_owed.end(); it = m_owed.erase(it))
                now.push_back(Job{it.key(), std::move(it->write), ++m_lastTicket});
        }
    }
    for (const Job &job : now)
        runJob(job);
    m_wake.notify_one();
}

void HistoryWriter::retryWhereChanged()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_owed.isEmpty())
            return;
        m_lookAtOwed = true;
        ++m_wakes;
    }
    m_wake.notify_one();
}

void HistoryWriter::setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds last)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_firstRetry = first;
        m_lastRetry = std::max<Clock::duration>(first, last);
        for (Clock::duration &wait : m_backoff)
            wait = std::min(wait, m_lastRetry);
        const Clock::time_point soonest = Clock::now() + m_firstRetry;
        for (Owed &owed : m_owed)
            owed.due = std::min(owed.due, soonest);
        ++m_wakes;
    }
    m_wake.notify_one();
}

quint64 HistoryWriter::post(const QString &key, Write write)
{
    Job now;
    quint64 ticket = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ticket = ++m_lastTicket;
        if (m_stopped) {
            now = Job{key, std::move(write), ticket};
        } else {
            // Only a write that has not begun is replaced; one in progress
            // completes, and the new one follows it.
            const auto queued = std::find_if(m_queue.begin(), m_queue.end(),
                                             [&key](const Job &job) { return job.key == key; });
            if (queued != m_queue.end()) {
                queued->write = std::move(write);
                queued->ticket = ticket;
            } else {
                m_queue.push_back(Job{key, std::move(write), ticket});
            }
            m_owed.remove(key);
        }
    }
    if (now.write)
        runJob(now);
    else
        m_wake.notify_one();
    return ticket;
}

void HistoryWriter::later(std::chrono::nanoseconds after, std::function<void()> check)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_check = std::move(check);
        m_checkAt = std::chrono::steady_clock::now() + after;
        ++m_wakes;
    }
    m_wake.notify_one();
}

bool HistoryWriter::waitForIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    const bool ok = !m_failed;
    m_failed = false;
    return ok;
}

void HistoryWriter::whenEnded(const QString &key, quint64 ticket, QObject *context,
                              std::function<void(bool written, const QString &reason)> done)
{
    // Both roads below run on context's thread; the first one answers.
    struct Wait
    {
        std::function<void(bool, const QString &)> done;
        QMetaObject::Connection connection;
        bool answered = false;
        void answer(bool written, const QString &reason)
        {
            if (answered)
                return;
            answered = true;
            QObject::disconnect(connection);
            done(written, reason);
        }
    };
    auto wait = std::make_shared<Wait>();
    wait->done = std::move(done);
    // Heard before it is asked, so that no end falls between the two.
    wait->connection = connect(
        this, &HistoryWriter::writeEnded, context,
        [wait, key, ticket](const QString &endedKey, quint64 endedTicket, bool written, const QString &reason) {
            if (endedKey == key && endedTicket >= ticket)
                wait->answer(written, reason);
        },
        Qt::QueuedConnection);
    Ended ended;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ended = m_ended.value(key);
    }
    if (ended.ticket >= ticket)
        QMetaObject::invokeMethod(
            context, [wait, ended] { wait->answer(ended.written, ended.reason); }, Qt::QueuedConnection);
}

void HistoryWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto writeOrStop = [this] { return m_stopping || !m_queue.empty(); };
    for (;;) {
        if (m_lookAtOwed && !m_stopping) {
            m_lookAtOwed = false;
            lookAtOwed(lock);
        }
        queueOwedDue(Clock::now());
        if (!writeOrStop()) {
            // Until a write, the check's time, the next owed write's time,
            // or a change of either.
            std::optional<Clock::time_point> until;
            if (m_check)
                until = m_checkAt;
            for (const Owed &owed : std::as_const(m_owed))
                until = until ? std::min(*until, owed.due) : owed.due;
            const quint64 wakes = m_wakes;
            const auto woken = [&] { return writeOrStop() || m_wakes != wakes; };
            if (!until) {
                m_wake.wait(lock, woken);
                continue;
            }
            if (m_wake.wait_until(lock, *until, woken) || !m_check || Clock::now() < m_checkAt)
                continue;
            std::function<void()> check = std::move(m_check);
            m_check = nullptr;
            lock.unlock();
            check();
            lock.lock();
            continue;
        }
        // A write (or the end) makes a waiting check pointless.
        m_check = nullptr;
        // Stopping still drains the queue: nothing posted is lost at exit.
        if (m_queue.empty())
            return;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        runJob(job);
        // The job's copy of the document goes before anyone is told the
        // writer is idle.
        job = Job();
        lock.lock();
        m_busy = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
}
