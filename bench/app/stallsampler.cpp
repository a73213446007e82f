/*
 * A thread of its own reads the GUI thread's processor clock every millisecond and, once that
 * thread has worked for thresholdMs with at most one idle millisecond between, opens a Run and
 * sends the GUI thread a signal each millisecond whose handler appends a backtrace to one global
 * array. A Run keeps only the range of that array filled while it lasted, and closes at the second
 * idle reading in a row. The Run list is shared under a mutex; samples are published through
 * g_count. print later turns each Run's samples into symbols and counts the functions they hold.
 */
#include "stallsampler.h"

#include "clockns.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Once the array is full the handler records nothing more but still sets g_taken, so later runs
// show zero samples rather than failing.
constexpr int kMaxSamples = 16384;
constexpr int kDepth = 48;

struct Sample
{
    qint64 at = 0;
    int depth = 0;
    void *frames[kDepth];
};

// Written by the signal handler on the GUI thread, one sample at a time.
Sample g_samples[kMaxSamples];
std::atomic<int> g_count{0};
// Starts true so the first signal can go out; the loop clears it before each signal and the
// handler sets it, so at most one signal is pending at a time.
std::atomic<bool> g_taken{true};

void takeSample(int)
{
    // Only the GUI thread writes here; the release store of the count publishes the sample to
    // readers that load it with acquire.
    const int i = g_count.load(std::memory_order_relaxed);
    if (i < kMaxSamples) {
        g_samples[i].at = clockNs(CLOCK_MONOTONIC);
        g_samples[i].depth = backtrace(g_samples[i].frames, kDepth);
        g_count.store(i + 1, std::memory_order_release);
    }
    g_taken.store(true, std::memory_order_release);
}

int sampleSignal()
{
    return SIGRTMIN + 5;
}

// "path(_Z3foov+0x12) [0x...]" gives "_Z3foov", demangled to "foo()" and cut to "foo"; without a
// name between "(" and "+" the whole symbol is returned.
std::string functionOf(const char *symbol)
{
    // "path(mangled+0x12) [0x...]"
    const char *open = std::strchr(symbol, '(');
    const char *plus = open ? std::strchr(open, '+') : nullptr;
    if (!open || !plus || plus == open + 1)
        return symbol;
    const std::string mangled(open + 1, plus);
    int status = 0;
    char *name = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : mangled;
    std::free(name);
    // The function, not its arguments.
    const size_t paren = out.find('(');
    return paren == std::string::npos ? out : out.substr(0, paren);
}

} // namespace

struct StallSampler::State
{
    struct Run
    {
        qint64 startNs = 0;
        qint64 cpuStartNs = 0;
        qint64 cpuEndNs = 0;
        int firstSample = 0;
        int endSample = 0;
    };
    pthread_t gui;
    clockid_t guiCpu;
    int thresholdMs;
    std::atomic<bool> sampling{false};
    std::atomic<bool> stop{false};
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<Run> runs;

    void loop()
    {
        // The last 64 readings of (time, the GUI thread's time).
        constexpr int kKept = 64;
        qint64 times[kKept] = {};
        qint64 cpus[kKept] = {};
        int n = 0;
        int streak = 0; // milliseconds the GUI thread worked, with at most one idle one between
        int readings = 0; // in the streak
        int idle = 0;
        bool inRun = false;
        auto next = std::chrono::steady_clock::now();
        while (!stop) {
            // Woken late, it reads next a millisecond on, not at once:
            // readings a few microseconds apart would count as idle ones.
            next += std::chrono::milliseconds(1);
            if (const auto now = std::chrono::steady_clock::now(); next < now)
                next = now + std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
            const qint64 cpu = clockNs(guiCpu);
            const qint64 now = clockNs(CLOCK_MONOTONIC);
            const qint64 lastCpu = n > 0 ? cpus[(n - 1) % kKept] : cpu;
            const qint64 lastNow = n > 0 ? times[(n - 1) % kKept] : now;
            times[n % kKept] = now;
            cpus[n % kKept] = cpu;
            ++n;
            const qint64 wall = std::max<qint64>(now - lastNow, 1);
            // A reading is busy when the GUI thread's processor time grew by at least half the
            // time elapsed: 1.2 ms apart needs 0.6 ms of work; the streak then grows by the whole
            // milliseconds, at least 1.
            if (cpu - lastCpu >= wall / 2) {
                streak += int(std::max<qint64>(wall / 1000000, 1));
                ++readings;
                idle = 0;
            } else if (++idle > 1) {
                streak = 0;
                readings = 0;
            } else if (streak > 0) {
                ++readings;
            }
            if (streak >= thresholdMs && !inRun && sampling) {
                inRun = true;
                std::lock_guard<std::mutex> lock(mutex);
                Run run;
                // With 8 readings in the streak and n = 20, back is 8 and the start is reading 11,
                // the last one before the streak, from which its first busy interval is measured;
                // capped so it stays within the 64 kept and the readings taken.
                const int back = std::min({readings, kKept - 1, n - 1});
                run.startNs = times[(n - 1 - back) % kKept];
                run.cpuStartNs = cpus[(n - 1 - back) % kKept];
                run.firstSample = g_count.load(std::memory_order_acquire);
                runs.push_back(run);
            }
            // streak is zero only after two idle readings, so cpuEndNs includes the thread's time
            // up to that second one.
            if (inRun && streak == 0) {
                inRun = false;
                std::lock_guard<std::mutex> lock(mutex);
                runs.back().cpuEndNs = cpu;
                runs.back().endSample = g_count.load(std::memory_order_acquire);
            }
            // The exchange sends a new signal only after the handler ran for the last one; while
            // the GUI thread is blocked, no further signal is sent.
            if (inRun && g_taken.exchange(false, std::memory_order_acq_rel))
                pthread_kill(gui, sampleSignal());
        }
        // A run still open at stop gets its samples but keeps cpuEndNs at 0, which print takes as
        // no processor time.
        if (inRun) {
            std::lock_guard<std::mutex> lock(mutex);
            runs.back().endSample = g_count.load(std::memory_order_acquire);
        }
    }
};

StallSampler::StallSampler(int thresholdMs)
    : m(std::make_unique<State>())
{
    m->gui = pthread_self();
    // Read on the GUI thread itself, before the loop starts, so the loop can read this thread's
    // clock from its own.
    pthread_getcpuclockid(m->gui, &m->guiCpu);
    m->thresholdMs = thresholdMs;
    // The unwinder loads its library at its first use: not in the handler.
    void *warm[4];
    backtrace(warm, 4);
    struct sigaction action = {};
    action.sa_handler = &takeSample;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(sampleSignal(), &action, nullptr);
    // Started only after the handler is installed, since the loop may send the signal at once.
    m->thread = std::thread([this] { m->loop(); });
}

void StallSampler::start()
{
    m->sampling = true;
}

StallSampler::~StallSampler()
{
    // Joined before the handler is set to ignore, so no further signal is sent after that.
    m->stop = true;
    m->thread.join();
    signal(sampleSignal(), SIG_IGN);
}

void StallSampler::print(double minCpuMs, int most) const
{
    // Held so that the loop cannot add or close a Run while it is being read.
    std::lock_guard<std::mutex> lock(m->mutex);
    const int count = g_count.load(std::memory_order_acquire);
    std::vector<const State::Run *> long_;
    for (const State::Run &run : m->runs) {
        const qint64 end = run.cpuEndNs > 0 ? run.cpuEndNs : run.cpuStartNs;
        if ((end - run.cpuStartNs) / 1e6 >= minCpuMs)
            long_.push_back(&run);
    }
    const auto cpuOf = [](const State::Run *run) { return run->cpuEndNs - run->cpuStartNs; };
    std::stable_sort(long_.begin(), long_.end(),
                     [&cpuOf](const State::Run *a, const State::Run *b) { return cpuOf(a) > cpuOf(b); });
    std::printf("\nThe GUI thread's longest runs of work, sampled every millisecond past %d ms (%zu of "
                "%zu runs had %.0f ms of processor time or more)\n",
                m->thresholdMs, long_.size(), m->runs.size(), minCpuMs);
    // Cut after sorting, so the runs kept are those with the most processor time.
    if (long_.size() > size_t(most))
        long_.resize(size_t(most));
    // The program's frames are those of the file this function is in.
    std::string own;
    // backtrace_symbols writes "path(...)"; the text up to "(" names this binary, and frames that
    // start with it are the program's own.
    void *self = reinterpret_cast<void *>(&takeSample);
    if (char **me = backtrace_symbols(&self, 1)) {
        own.assign(me[0], std::strcspn(me[0], "("));
        own += '(';
        std::free(me);
    }
    for (const State::Run *run : long_) {
        // A Run's sample range can reach past the samples recorded once the array is full, so both
        // ends are clamped to the count.
        const int from = std::min(run->firstSample, count);
        const int to = std::min(run->endSample > 0 ? run->endSample : count, count);
        std::printf("  from %.3f s: %.1f ms of processor time, %d samples\n", run->startNs / 1e9,
                    (run->cpuEndNs - run->cpuStartNs) / 1e6, to - from);
        // Each sample counts once for every function on its stack, and once
        // for its innermost frames: the leaf and the program's own nearest
        // it (named, not a library's), which say where the time went.
        std::map<std::string, int> inclusive;
        std::map<std::string, int> innermost;
        for (int i = from; i < to; ++i) {
            const Sample &s = g_samples[i];
            char **symbols = backtrace_symbols(s.frames, s.depth);
            if (!symbols)
                continue;
            std::set<std::string> seen;
            bool ownSeen = false;
            // Past the handler's own frames.
            for (int f = 2; f < s.depth; ++f) {
                const std::string name = functionOf(symbols[f]);
                // A function that appears more than once on one stack, as in recursion, adds one
                // to its inclusive count.
                if (seen.insert(name).second)
                    ++inclusive[name];
                if (f == 2)
                    ++innermost["leaf: " + name];
                // name differs from the raw symbol only when functionOf found a function name, so
                // an unnamed frame of the binary is passed over.
                if (!ownSeen && name != symbols[f] && std::strncmp(symbols[f], own.c_str(), own.size()) == 0) {
                    ownSeen = true;
                    ++innermost["own: " + name];
                }
            }
            std::free(symbols);
        }
        const auto printRanked = [](const std::map<std::string, int> &counts, size_t shown) {
            std::vector<std::pair<int, std::string>> ranked;
            for (const auto &[name, n] : counts)
                ranked.emplace_back(n, name);
            std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
            for (size_t r = 0; r < ranked.size() && r < shown; ++r)
                std::printf("    %4d  %.150s\n", ranked[r].first, ranked[r].second.c_str());
        };
        printRanked(inclusive, 24);
        std::printf("    innermost:\n");
        printRanked(innermost, 16);
    }
}
