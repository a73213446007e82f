/*
 * Runs the one thread that asks the now-playing source about each live run and feeds the answers
 * into the runs. add puts a run in the list, due at once. loop takes the entry due first, queries
 * the source with the poller's mutex released, passes the tags to LiveRun::offer, then sets the
 * entry's next due time. A thread is started while there is both a source and a run. Clearing the
 * source raises the generation so the loop leaves, and the thread is joined outside the lock.
 */
#include "internal/nowplayingpoller.h"

#include <algorithm>

#include <pthread.h>

namespace rz {

namespace {

void putTag(void *target, const char *key, const void *value, uint32_t length)
{
    // A null or zero-length value leaves the key absent rather than empty; a key given twice keeps
    // its last value.
    if (!target || !key || !value || !length)
        return;
    auto *tags = static_cast<Tags *>(target);
    (*tags)[key] = std::string(static_cast<const char *>(value), length);
}

class SteadyClock : public PollerClock
{
public:
    Clock::time_point now() override { return Clock::now(); }
    void waitUntil(std::condition_variable &wake, std::unique_lock<std::mutex> &lock,
                   Clock::time_point due) override
    {
        wake.wait_until(lock, due);
    }
};

// Never destroyed, as the poller is not.
PollerClock *steadyClock()
{
    static PollerClock *clock = new SteadyClock;
    return clock;
}

} // namespace

bool LiveRun::offer(Tags tags, const std::string &about, Clock::time_point askedAt, uint64_t soundAtAsk)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Once ended, no answer counts, but the completion state is still returned, so the poller
    // keeps choosing its interval from it.
    if (ended)
        return complete;
    // Any change in the block count means sound was pushed between the two asks; the first read
    // compares with 0, so sound before the first ask counts.
    const bool soundSince = soundAtAsk != m_soundRead;
    m_soundRead = soundAtAsk;
    // The !complete check keeps result written once, even when later answers count.
    if (answer.offer(std::move(tags), about, askedAt, soundSince) && !complete)
        publish();
    return complete;
}

void LiveRun::end()
{
    std::lock_guard<std::mutex> lock(mutex);
    // ended makes a second end, and every later offer, do nothing.
    if (!ended && !complete && answer.heldAtEnd())
        publish();
    ended = true;
}

void LiveRun::publish()
{
    // An answer without a title never completes the run, even if LiveAnswer counted it.
    if (!SettledAnswer::namesTitle(answer.answer()))
        return;
    result = answer.answer();
    complete = true;
}

NowPlayingPoller::NowPlayingPoller()
    : m_clock(steadyClock())
{
}

NowPlayingPoller &NowPlayingPoller::instance()
{
    // Never destroyed: its thread is ended by removing the source, and a
    // process that ends without doing so is not held up by it.
    static NowPlayingPoller *poller = new NowPlayingPoller;
    return *poller;
}

void NowPlayingPoller::setSource(RZNowPlayingQuery query, void *context)
{
    std::thread ended;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A query runs with the mutex released; waiting here means the old context is out of use
        // once the source changes.
        m_asked.wait(lock, [this] { return !m_asking; });
        m_query = query;
        m_context = context;
        if (!query && m_thread.joinable()) {
            ++m_generation;
            // Moving the thread out under the lock lets a later add start a new one; the raised
            // generation makes the old loop leave at its next check.
            ended = std::move(m_thread);
        }
        if (query)
            startIfNeeded();
    }
    m_wake.notify_all();
    // Joined after the lock is released, because the old loop needs the mutex to see the new
    // generation and leave.
    if (ended.joinable())
        ended.join();
}

void NowPlayingPoller::add(const std::shared_ptr<LiveRun> &run)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_runs.push_back({run, m_clock->now()});
        startIfNeeded();
    }
    m_wake.notify_all();
}

void NowPlayingPoller::startIfNeeded()
{
    if (!m_thread.joinable() && m_query && !m_runs.empty()) {
        const unsigned generation = m_generation;
        // The thread keeps the generation current at its start; only setSource with no source
        // raises it.
        m_thread = std::thread([this, generation] { loop(generation); });
    }
}

void NowPlayingPoller::remove(const std::shared_ptr<LiveRun> &run)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An offer under way holds its own shared_ptr copy, so the run stays alive; the rescheduling
    // after it then finds no entry.
    m_runs.erase(std::remove_if(m_runs.begin(), m_runs.end(), [&run](const Entry &e) { return e.run == run; }),
                 m_runs.end());
}

void NowPlayingPoller::setClock(PollerClock *clock)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clock = clock ? clock : steadyClock();
    }
    m_wake.notify_all();
}

void NowPlayingPoller::loop(unsigned generation)
{
    // Named for profilers and per-thread CPU readings.
    pthread_setname_np(pthread_self(), "rz-nowplaying");
    std::unique_lock<std::mutex> lock(m_mutex);
    while (generation == m_generation) {
        // The earliest due time wins; among equal ones, the entry added first.
        auto next = std::min_element(m_runs.begin(), m_runs.end(),
                                     [](const Entry &a, const Entry &b) { return a.due < b.due; });
        if (next == m_runs.end()) {
            // No runs: sleeps until add, setSource or setClock notifies.
            m_wake.wait(lock);
            continue;
        }
        if (next->due > m_clock->now()) {
            // A copy: a run joining meanwhile may move the list's entries.
            const auto due = next->due;
            m_clock->waitUntil(m_wake, lock, due);
            continue;
        }
        const std::shared_ptr<LiveRun> run = next->run;
        std::string about;
        {
            std::lock_guard<std::mutex> runLock(run->mutex);
            about = run->source;
        }
        const RZNowPlayingQuery query = m_query;
        void *const context = m_context;
        // The source was cleared while this thread still runs: it waits for setSource's
        // notification, and the generation check then ends the loop.
        if (!query) {
            m_wake.wait(lock);
            continue;
        }
        // The sound counted before the look-up is what played before its answer.
        const auto askedAt = m_clock->now();
        // Read before the look-up, so sound pushed during it counts toward the next read.
        const uint64_t sound = run->soundBlocks();
        m_asking = true;
        lock.unlock();
        Tags tags;
        query(context, about.c_str(), &putTag, &tags);
        // offer takes the run's own mutex; the poller's mutex is not held here.
        const bool complete = run->offer(std::move(tags), about, askedAt, sound);
        lock.lock();
        m_asking = false;
        m_asked.notify_all();
        // Unless it went meanwhile: asked again once the interval has passed.
        for (Entry &e : m_runs) {
            if (e.run == run)
                e.due = m_clock->now() + (complete ? kWatchInterval : kPollInterval);
        }
    }
}

} // namespace rz
