#pragma once
// Where the GUI thread works in one long go, which a profile of a whole run
// seldom catches when it comes once in several runs: a thread of its own
// reads the GUI thread's processor time every millisecond and, while that
// thread has kept working for longer than a threshold, asks it for its
// stack (a signal; the handler only records the return addresses). At the
// end the runs that took the most processor time are printed with the
// functions their samples hold most often.

#include <QtGlobal>

#include <memory>

class StallSampler
{
public:
    // On the GUI thread, once: only that thread is sampled, from start() on.
    explicit StallSampler(int thresholdMs = 8);
    ~StallSampler();
    StallSampler(const StallSampler &) = delete;
    StallSampler &operator=(const StallSampler &) = delete;

    void start();
    // The longest runs, of at least minCpuMs of the GUI thread's time (when
    // on GuiPing::now()'s clock), to standard output.
    void print(double minCpuMs, int most = 10) const;

private:
    struct State;
    std::unique_ptr<State> m;
};
