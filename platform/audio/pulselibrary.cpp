/*
 * Gates PulseLibrary::load() behind a start-up hold: holdUntilReleased() notes the holding thread
 * and a deadline, load() on any other thread waits until release() or that deadline, then binds,
 * and release() clears the hold and wakes the waiters. Once bound, the flag lets every later
 * load() return without taking the lock.
 */
#include "platform/audio/pulselibrary.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
struct Hold
{
    std::mutex mutex;
    std::condition_variable ended;
    bool held = false;
    std::thread::id holder;
    std::chrono::steady_clock::time_point until;
};

Hold &theHold()
{
    static Hold hold;
    return hold;
}

// Set once the library is bound: every connection asks, most long after.
std::atomic<bool> bound{false};
} // namespace

bool PulseLibrary::load()
{
    if (bound.load(std::memory_order_acquire))
        return true;
    {
        Hold &hold = theHold();
        std::unique_lock<std::mutex> lock(hold.mutex);
        // A wait that reaches the deadline with the hold still set goes on to bind all the same.
        if (hold.held && std::this_thread::get_id() != hold.holder)
            hold.ended.wait_until(lock, hold.until, [&hold] { return !hold.held; });
    }
    if (!bind())
        return false;
    // Pairs with the acquire above, so a caller that sees true also sees what bind() set up.
    bound.store(true, std::memory_order_release);
    return true;
}

void PulseLibrary::holdUntilReleased()
{
    Hold &hold = theHold();
    std::lock_guard<std::mutex> lock(hold.mutex);
    hold.held = true;
    hold.holder = std::this_thread::get_id();
    hold.until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHoldMs);
}

void PulseLibrary::release()
{
    Hold &hold = theHold();
    {
        std::lock_guard<std::mutex> lock(hold.mutex);
        hold.held = false;
    }
    // Notified after the lock is let go, so woken waiters do not block on it at once.
    hold.ended.notify_all();
}
