#pragma once
// Pings the GUI thread from outside its event loop, as a window manager
// does, and keeps when each ping was sent and when it was answered. Two
// probes run side by side:
// - a thread of its own that posts an event to an object of the GUI thread
//   every interval (any platform);
// - on X, another X client (a connection and thread of its own) that sends
//   the window _NET_WM_PING every interval and reads the answer Qt sends to
//   the root window, as a window manager does. With each ping that client
//   also asks the X server alone for an answer (XServer): a ping answered
//   late while the server answers late too waited on the server, not on
//   the GUI thread.
// A stall is the longest time a ping stayed unanswered; measured with a
// ping every 15 ms, a block of the GUI thread shows up to 15 ms shorter
// than it was. With each ping the GUI thread's own processor time is read
// as it went out and as it was answered: what the thread worked while a
// ping waited, which a busy machine stretches in time but does not grow.

#include <QtGlobal>

#include <memory>

class QWidget;

class GuiPing
{
public:
    // Outside: the window manager's ping sent by another process
    // (bench_app_outsidewatch), its pings handed over with addOutsidePing.
    enum Probe { Posted = 0, WindowManager = 1, XServer = 2, Outside = 3 };

    explicit GuiPing(int intervalMs = 15);
    ~GuiPing();
    GuiPing(const GuiPing &) = delete;
    GuiPing &operator=(const GuiPing &) = delete;

    // Starts the posted ping; call on the GUI thread.
    void startPosted();
    // Starts the window manager's ping of a shown top-level window; false
    // (saying why on standard error) when the platform is not X or the
    // display cannot be reached.
    bool startWindowManager(QWidget *window);
    bool runs(Probe probe) const;
    // A ping of the Outside probe, on now()'s clock (answered -1: never),
    // with the GUI thread's processor time as that process read it.
    void addOutsidePing(qint64 sent, qint64 answered, qint64 cpuSent, qint64 cpuAnswered);

    // A steady clock in nanoseconds, the one the pings are stamped with.
    static qint64 now();
    // The longest time within [from, to] that a ping of the probe stayed
    // unanswered (a ping still unanswered counts until `to`); -1 when the
    // probe does not run. worstAt, when given, is set to when that stall
    // began (on now()'s clock).
    double worstMs(Probe probe, qint64 from, qint64 to, qint64 *worstAt = nullptr) const;
    // The most processor time the GUI thread spent while one ping of the
    // probe sent within [from, to] waited for its answer; -1 when the probe
    // does not run. A ping sent before `from` counts from cpuAtFromNs, the
    // GUI thread's processor time at `from` (CLOCK_THREAD_CPUTIME_ID), as
    // worstMs counts its wait from `from`.
    double worstCpuMs(Probe probe, qint64 from, qint64 to, qint64 cpuAtFromNs) const;

private:
    struct Probes;
    std::unique_ptr<Probes> m;
};
