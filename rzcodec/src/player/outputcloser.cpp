/*
 * Streams handed over wait in a queue under one mutex. The thread, made at the first hand-over,
 * takes one at a time and closes it outside the lock with m_closing set, so waitClosed also sees a
 * close in progress, then notifies after each.
 */
#include "player/outputcloser.h"

#include "platform/audio/pulseoutputstream.h"

namespace rz {

OutputCloser::~OutputCloser()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_cond.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    // Handed over after the thread ended, or never started.
    for (const std::shared_ptr<PulseOutputStream> &stream : m_handed)
        stream->close();
}

void OutputCloser::hand(std::shared_ptr<PulseOutputStream> stream)
{
    if (!stream)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handed.push_back(std::move(stream));
    if (!m_thread.joinable() && !m_quit)
        m_thread = std::thread(&OutputCloser::run, this);
    m_cond.notify_all();
}

void OutputCloser::waitClosed()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Also returns when no thread was ever made, as then nothing was handed.
    m_cond.wait(lock, [this] { return (m_handed.empty() && !m_closing) || !m_thread.joinable(); });
}

void OutputCloser::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_cond.wait(lock, [this] { return !m_handed.empty() || m_quit; });
        // Leaves only with the queue empty, so streams handed before the quit are still closed
        // here.
        if (m_handed.empty())
            return;
        std::shared_ptr<PulseOutputStream> stream = std::move(m_handed.front());
        m_handed.pop_front();
        m_closing = true;
        lock.unlock();
        stream->close();
        stream.reset();
        lock.lock();
        m_closing = false;
        m_cond.notify_all();
    }
}

} // namespace rz
