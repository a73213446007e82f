#pragma once
// The process-wide "now playing" source and the one thread that asks it on
// behalf of every live recognition. A look-up may take a while (a player
// that does not answer, a cover on a slow disk); it runs without any lock a
// recognition takes, so a recognition that ends never waits for it: the
// answer of a look-up under way is dropped.

#include "rzcodec/recognizer.h"

#include "internal/liveanswer.h"
#include "internal/samplequeue.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rz {

// One live recognition as the poller and its recogniser share it.
struct LiveRun
{
    using Clock = LiveAnswer::Clock;

    std::mutex mutex;
    std::string source; // what it listens to, handed to the source
    // The sound the recognition hears, as the capture pushes it; set before
    // the run is added, then only read.
    std::shared_ptr<const SampleQueue> sound;
    LiveAnswer answer;
    // Written once, when the answer counts (or holds at the end), and kept
    // until the recogniser closes, so values handed out stay valid.
    Tags result;
    bool complete = false;
    bool ended = false; // no answer counts any more

    // The blocks with sound pushed so far.
    uint64_t soundBlocks() const { return sound ? sound->soundBlocks.load() : 0; }
    // Takes one answer asked for at `askedAt`, when soundBlocks() was
    // `soundAtAsk`; true when the run is complete.
    bool offer(Tags tags, const std::string &about, Clock::time_point askedAt, uint64_t soundAtAsk);
    // The sound ends: a track held back that holds now completes the run.
    void end();

private:
    void publish();

    uint64_t m_soundRead = 0; // soundBlocks() at the read before
};

// The time the poller keeps: when a look-up is due, when an answer was read.
class PollerClock
{
public:
    using Clock = std::chrono::steady_clock;
    virtual ~PollerClock() = default;
    virtual Clock::time_point now() = 0;
    // Waits on `wake`, whose lock is held, until `due` or a notification.
    virtual void waitUntil(std::condition_variable &wake, std::unique_lock<std::mutex> &lock,
                           Clock::time_point due) = 0;
};

class NowPlayingPoller
{
public:
    // How often a run is asked about until it is complete, and then, to
    // know what it heard last (for the file a cut makes next).
    static constexpr std::chrono::milliseconds kPollInterval{300};
    static constexpr std::chrono::milliseconds kWatchInterval{1000};

    static NowPlayingPoller &instance();

    // Sets the source (null: none). Waits for a look-up under way with the
    // source before, so its context may go; with none, the thread ends.
    void setSource(RZNowPlayingQuery query, void *context);
    // Asked about from now on, the first time at once.
    void add(const std::shared_ptr<LiveRun> &run);
    // Never asked about again; never waits.
    void remove(const std::shared_ptr<LiveRun> &run);
    // The clock of the look-ups from now on (null: the steady clock); it
    // must stay until another is set.
    void setClock(PollerClock *clock);

private:
    NowPlayingPoller();
    // With the lock held: a thread runs while there are a source and runs.
    void startIfNeeded();
    void loop(unsigned generation);

    struct Entry
    {
        std::shared_ptr<LiveRun> run;
        PollerClock::Clock::time_point due;
    };

    std::mutex m_mutex;
    std::condition_variable m_wake;
    RZNowPlayingQuery m_query = nullptr;
    void *m_context = nullptr;
    std::vector<Entry> m_runs;
    PollerClock *m_clock;
    std::thread m_thread;
    unsigned m_generation = 0; // the thread of another generation ends
    bool m_asking = false;     // a look-up runs, without the lock
    std::condition_variable m_asked;
};

} // namespace rz
