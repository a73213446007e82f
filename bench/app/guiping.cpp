/*
 * Measures how long the GUI thread keeps pings waiting, through up to four probes that each keep a
 * PingLog. One thread posts a numbered PingEvent to a receiver on the GUI thread at every
 * interval. Another thread, on its own X connection, sends the window a protocols ping and catches
 * its answer, and after each one times a bare server round trip. Every send and answer is stamped
 * with steady-clock time and the GUI thread's processor time. worstMs and worstCpuMs scan a log
 * backwards over a window [from, to), and the destructor stops and joins both threads.
 */
#include "guiping.h"
#include "wmpinglink.h"

#include "clockns.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>

#include <xcb/xcb.h>
// xcb_poll_for_reply, to read a reply without waiting for it.
#include <xcb/xcbext.h>

#include <poll.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Times are GuiPing::now() nanoseconds; an answered of -1 means no answer has come yet.
struct Ping
{
    qint64 sent = 0;
    qint64 answered = -1;
    // The GUI thread's processor time then.
    qint64 cpuSent = 0;
    qint64 cpuAnswered = -1;
};

// The pings of one probe, written by its thread and by whoever answers.
class PingLog
{
public:
    // The returned sequence number is the ping's index in the log, so answered() can find it
    // directly.
    quint32 sent(qint64 at, qint64 cpu)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pings.push_back({at, -1, cpu, -1});
        return quint32(m_pings.size() - 1);
    }
    // Unknown numbers and second answers are ignored, so the first answer is the one kept.
    void answered(quint32 seq, qint64 at, qint64 cpu)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (seq < m_pings.size() && m_pings[seq].answered < 0) {
            m_pings[seq].answered = at;
            m_pings[seq].cpuAnswered = cpu;
        }
    }
    // Finds the most GUI-thread processor time spent while one ping of the window waited. For
    // pings sent before from, counting starts at cpuAtFrom at the earliest. Pings with no answer,
    // not even one inferred from a later ping, add nothing.
    double worstCpuMs(qint64 from, qint64 to, qint64 cpuAtFrom) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        qint64 worst = 0;
        // As in worstMs: a ping lost or answered late is answered at the
        // latest with a later one, and the GUI thread's time then counts.
        qint64 laterAnswer = -1;
        qint64 laterCpu = -1;
        for (auto it = m_pings.rbegin(); it != m_pings.rend(); ++it) {
            qint64 answer = it->answered;
            qint64 cpu = it->cpuAnswered;
            if (laterAnswer >= 0 && (answer < 0 || laterAnswer < answer)) {
                answer = laterAnswer;
                cpu = laterCpu;
            }
            laterAnswer = answer;
            laterCpu = cpu;
            if (it->sent >= to)
                continue;
            if (answer >= 0 && answer <= from)
                break;
            if (cpu >= 0)
                worst = std::max(worst, cpu - (it->sent < from ? std::max(it->cpuSent, cpuAtFrom) : it->cpuSent));
        }
        return worst / 1e6;
    }
    // Example: pings sent at 0, 10 and 20 ms, answered at 5, never and 40, with from 8 and to 50.
    // Ping 20 waits 20 ms. Ping 10 takes the later answer 40 and waits 30 ms. Ping 0 ends at 5,
    // not after from, so the scan stops. The result is 30 ms with worstAt 10.
    double worstMs(qint64 from, qint64 to, qint64 *worstAt) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        qint64 worst = 0;
        // Pings are answered in the order they went out: a ping is answered
        // at the latest when a later one is (one that was lost counts so),
        // and once one sent before the window was answered before it, so
        // were all earlier ones.
        qint64 laterAnswer = -1;
        for (auto it = m_pings.rbegin(); it != m_pings.rend(); ++it) {
            qint64 answer = it->answered;
            if (laterAnswer >= 0 && (answer < 0 || laterAnswer < answer))
                answer = laterAnswer;
            laterAnswer = answer;
            if (it->sent >= to)
                continue;
            // A ping still unanswered waits until to, which lets a stall still running at the
            // window's end count in full.
            const qint64 end = answer < 0 ? to : std::min(answer, to);
            const qint64 begin = std::max(it->sent, from);
            if (end > from && end - begin > worst) {
                worst = end - begin;
                if (worstAt)
                    *worstAt = begin;
            }
            if (it->sent < from && answer >= 0 && answer <= from)
                break;
        }
        return worst / 1e6;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Ping> m_pings;
};

// The event type is registered once through the static local, so every PingEvent and the
// receiver's check share it.
class PingEvent : public QEvent
{
public:
    static QEvent::Type kind()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    explicit PingEvent(quint32 number)
        : QEvent(kind())
        , seq(number)
    {
    }
    const quint32 seq;
};

// Lives on the GUI thread and answers the posted pings as its event loop
// reaches them.
class PingReceiver : public QObject
{
public:
    explicit PingReceiver(PingLog &log)
        : m_log(log)
    {
    }
    bool event(QEvent *event) override
    {
        if (event->type() != PingEvent::kind())
            return QObject::event(event);
        // The processor time is read with the calling thread's own clock, which here is the GUI
        // thread's.
        m_log.answered(static_cast<PingEvent *>(event)->seq, GuiPing::now(), clockNs(CLOCK_THREAD_CPUTIME_ID));
        return true;
    }

private:
    PingLog &m_log;
};

} // namespace

// The arrays are indexed by Probe; running marks the probes whose figures mean anything.
struct GuiPing::Probes
{
    std::chrono::nanoseconds interval;
    // The GUI thread's processor-time clock, read from the probes' threads.
    clockid_t guiCpu = CLOCK_THREAD_CPUTIME_ID;
    std::atomic<bool> stop{false};
    PingLog logs[4];
    bool running[4] = {false, false, false, false};
    std::unique_ptr<PingReceiver> receiver;
    std::thread posted;
    std::thread windowManager;

    void postLoop()
    {
        // sleep_until on an accumulating deadline keeps a fixed cadence. After a late wake-up, the
        // following pings go out without sleeping until the schedule catches up.
        auto next = std::chrono::steady_clock::now();
        while (!stop) {
            next += interval;
            std::this_thread::sleep_until(next);
            const quint32 seq = logs[Posted].sent(GuiPing::now(), clockNs(guiCpu));
            QCoreApplication::postEvent(receiver.get(), new PingEvent(seq));
        }
    }

    // This loop owns the connection c and disconnects it when it ends.
    void windowManagerLoop(xcb_connection_t *c, xcb_window_t root, xcb_window_t window, xcb_atom_t protocols,
                           xcb_atom_t ping)
    {
        const int fd = xcb_get_file_descriptor(c);
        qint64 next = GuiPing::now() + interval.count();
        // The X server's own round trips, asked in order on this connection.
        std::deque<std::pair<quint32, unsigned int>> trips;
        while (!stop && !xcb_connection_has_error(c)) {
            const qint64 wait = std::max<qint64>(0, (next - GuiPing::now()) / 1000000);
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, int(wait));
            while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
                // Masking with 0x7f drops the bit that marks events delivered through SendEvent.
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                    // Only answers to this probe's own pings count: the ping atom, and this
                    // window's id in the third word.
                    if (message->window == root && message->type == protocols && message->format == 32
                        && message->data.data32[0] == ping && message->data.data32[2] == window)
                        logs[WindowManager].answered(message->data.data32[1], GuiPing::now(), clockNs(guiCpu));
                }
                std::free(event);
            }
            // Replies arrive in request order, so only the oldest is polled; the loop stops at the
            // first one not yet in.
            while (!trips.empty()) {
                void *reply = nullptr;
                xcb_generic_error_t *error = nullptr;
                if (!xcb_poll_for_reply(c, trips.front().second, &reply, &error))
                    break;
                logs[XServer].answered(trips.front().first, GuiPing::now(), clockNs(guiCpu));
                std::free(reply);
                std::free(error);
                trips.pop_front();
            }
            const qint64 at = GuiPing::now();
            if (at < next)
                continue;
            // When the loop is late, the schedule restarts from now instead of sending a burst.
            // With a 10 ms interval, next at 100 and now at 135, next becomes 135.
            next = std::max(next + interval.count(), at);
            xcb_client_message_event_t message;
            std::memset(&message, 0, sizeof message);
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = protocols;
            message.data.data32[0] = ping;
            message.data.data32[1] = logs[WindowManager].sent(at, clockNs(guiCpu));
            message.data.data32[2] = window;
            // With an empty event mask, X delivers the message to the client that created the
            // window, here the GUI's connection.
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
            const quint32 trip = logs[XServer].sent(GuiPing::now(), clockNs(guiCpu));
            // GetInputFocus is a cheap request with a reply; its sequence number ties the reply to
            // the XServer ping.
            trips.emplace_back(trip, xcb_get_input_focus(c).sequence);
            xcb_flush(c);
        }
        if (xcb_connection_has_error(c))
            std::fprintf(stderr, "the window manager's ping lost its display connection\n");
        xcb_disconnect(c);
    }
};

GuiPing::GuiPing(int intervalMs)
    : m(std::make_unique<Probes>())
{
    // The interval is clamped to at least 1 ms.
    m->interval = std::chrono::milliseconds(std::max(1, intervalMs));
    // Made on the GUI thread.
    pthread_getcpuclockid(pthread_self(), &m->guiCpu);
}

GuiPing::~GuiPing()
{
    // Both loops check stop only between rounds, so the joins can wait up to about one interval.
    m->stop = true;
    if (m->posted.joinable())
        m->posted.join();
    if (m->windowManager.joinable())
        m->windowManager.join();
}

qint64 GuiPing::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Later calls do nothing. The receiver belongs to the thread that calls this, which must be the
// GUI thread for the pings to measure it.
void GuiPing::startPosted()
{
    if (m->running[Posted])
        return;
    m->receiver = std::make_unique<PingReceiver>(m->logs[Posted]);
    m->running[Posted] = true;
    m->posted = std::thread([this] { m->postLoop(); });
}

// This uses a connection separate from Qt's. Both the WindowManager and XServer probes start
// together, and a repeated call returns true without a second thread.
bool GuiPing::startWindowManager(QWidget *window)
{
    if (m->running[WindowManager])
        return true;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "no window manager's ping: the platform is %s, not X\n",
                     qPrintable(QGuiApplication::platformName()));
        return false;
    }
    int screen = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no window manager's ping: the display cannot be reached\n");
        xcb_disconnect(c);
        return false;
    }
    const WmPingLink link = WmPingLink::listen(c, screen);
    const xcb_window_t root = link.root;
    const xcb_atom_t protocols = link.protocols;
    const xcb_atom_t ping = link.ping;
    // winId() makes the widget get a native window if it has none yet.
    const auto id = xcb_window_t(window->winId());
    m->running[WindowManager] = true;
    m->running[XServer] = true;
    m->windowManager = std::thread(
        [this, c, root, id, protocols, ping] { m->windowManagerLoop(c, root, id, protocols, ping); });
    return true;
}

bool GuiPing::runs(Probe probe) const
{
    return m->running[probe];
}

// Outside pings enter the log in call order, and worstMs assumes they are answered in that order.
// An answered value below zero leaves the ping unanswered.
void GuiPing::addOutsidePing(qint64 sent, qint64 answered, qint64 cpuSent, qint64 cpuAnswered)
{
    m->running[Outside] = true;
    const quint32 seq = m->logs[Outside].sent(sent, cpuSent);
    if (answered >= 0)
        m->logs[Outside].answered(seq, answered, cpuAnswered);
}

double GuiPing::worstMs(Probe probe, qint64 from, qint64 to, qint64 *worstAt) const
{
    // -1 means the probe never ran, which is different from a worst wait of 0.
    return m->running[probe] ? m->logs[probe].worstMs(from, to, worstAt) : -1;
}

double GuiPing::worstCpuMs(Probe probe, qint64 from, qint64 to, qint64 cpuAtFromNs) const
{
    return m->running[probe] ? m->logs[probe].worstCpuMs(from, to, cpuAtFromNs) : -1;
}
