#pragma once
// Closes the sound outputs a player let go of, on a thread of its own and at
// once. A seek, stop or close hands the old output over; were it left for
// the player's thread, a thread busy for a while (building a filter chain,
// the filter library's first opening above all) would let the server play
// on what the old output holds, after the seek. Closing waits for the sound
// server's loop lock, which the caller (the GUI thread) never takes.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class PulseOutputStream;

namespace rz {

class OutputCloser
{
public:
    OutputCloser() = default;
    // Closes what is still handed over, then ends its thread.
    ~OutputCloser();
    OutputCloser(const OutputCloser &) = delete;
    OutputCloser &operator=(const OutputCloser &) = delete;

    // Closes `stream` as soon as it can; never waits for the server.
    void hand(std::shared_ptr<PulseOutputStream> stream);
    // Waits until every output handed over is closed: a new output opened
    // before would play beside what the old one holds.
    void waitClosed();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<std::shared_ptr<PulseOutputStream>> m_handed;
    bool m_closing = false; // the thread closes one now, outside the lock
    bool m_quit = false;
    std::thread m_thread; // made at the first hand-over
};

} // namespace rz
