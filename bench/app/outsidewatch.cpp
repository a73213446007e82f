// Watches a program from another process, as the window manager and the
// user's own tools see it, for bench_app_guistall to set against its own
// figures:
// - sends the window _NET_WM_PING every interval from an X connection of
//   its own and notes when each was answered, reading the GUI thread's
//   processor time from /proc as it went out and as it came back;
// - notes each time a file of the watched folder took the watched name
//   (renamed over it, or closed after a write), told by inotify.
//
//   bench_app_outsidewatch --pid P --window W --folder F [--name N] [--ping-ms I]
//
// It runs until its standard input closes, then prints on standard output,
// on the monotonic clock in nanoseconds (the clock std::chrono::steady_clock
// reads in every process):
//   ping <sent> <answered or -1> <cpu sent> <cpu answered or -1>
//   written <at> <moved|closed>
// Its own pings carry numbers with the top bit set, so that another client
// pinging the same window (the benchmark's own probe) is told apart.
#include "wmpinglink.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kOwnPing = 0x80000000u;

int64_t nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The thread's time on a processor so far (ns), as the kernel's scheduler
// counts it; -1 when it cannot be read.
int64_t threadCpuNs(const std::string &schedstat)
{
    FILE *file = std::fopen(schedstat.c_str(), "r");
    if (!file)
        return -1;
    long long ns = -1;
    if (std::fscanf(file, "%lld", &ns) != 1)
        ns = -1;
    std::fclose(file);
    return ns;
}

struct Ping
{
    int64_t sent;
    int64_t answered;
    int64_t cpuSent;
    int64_t cpuAnswered;
};

struct Written
{
    int64_t at;
    bool moved;
};

} // namespace

int main(int argc, char *argv[])
{
    long pid = 0;
    unsigned long window = 0;
    std::string folder;
    std::string name = "History.xml";
    int pingMs = 15;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char *value = argv[i + 1];
        if (key == "--pid")
            pid = std::strtol(value, nullptr, 10);
        else if (key == "--window")
            window = std::strtoul(value, nullptr, 0);
        else if (key == "--folder")
            folder = value;
        else if (key == "--name")
            name = value;
        else if (key == "--ping-ms")
            pingMs = std::max(1, std::atoi(value));
    }
    if (pid <= 0 || window == 0 || folder.empty()) {
        std::fprintf(stderr, "usage: %s --pid P --window W --folder F [--name N] [--ping-ms I]\n", argv[0]);
        return 2;
    }
    // The main thread's id is the process's.
    const std::string schedstat = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid)
                                  + "/schedstat";

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        std::fprintf(stderr, "cannot watch %s: %s\n", folder.c_str(), std::strerror(errno));
        return 1;
    }
    int screen = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "the display cannot be reached\n");
        return 1;
    }
    // The answers go to the root window, to whoever listens there.
    const WmPingLink link = WmPingLink::listen(c, screen);
    const xcb_window_t root = link.root;
    const xcb_atom_t protocols = link.protocols;
    const xcb_atom_t ping = link.ping;
    xcb_flush(c);

    std::vector<Ping> pings;
    std::vector<Written> written;
    pings.reserve(1 << 16);
    const int64_t interval = int64_t(pingMs) * 1000000;
    int64_t next = nowNs() + interval;
    bool input = true;
    while (input && !xcb_connection_has_error(c)) {
        const int64_t wait = std::max<int64_t>(0, (next - nowNs()) / 1000000);
        pollfd fds[3] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {watch, POLLIN, 0}, {0, POLLIN, 0}};
        ::poll(fds, 3, int(wait));
        const int64_t woke = nowNs();
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                const uint32_t seq = message->data.data32[1];
                if (message->window == root && message->type == protocols && message->format == 32
                    && message->data.data32[0] == ping && message->data.data32[2] == window && (seq & kOwnPing)
                    && (seq & ~kOwnPing) < pings.size() && pings[seq & ~kOwnPing].answered < 0) {
                    pings[seq & ~kOwnPing].answered = woke;
                    pings[seq & ~kOwnPing].cpuAnswered = threadCpuNs(schedstat);
                }
            }
            std::free(event);
        }
        if (fds[1].revents & POLLIN) {
            alignas(inotify_event) char buffer[4096];
            for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
                for (ssize_t at = 0; at < got;) {
                    const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                    if (event->len > 0 && name == event->name)
                        written.push_back({woke, (event->mask & IN_MOVED_TO) != 0});
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
            }
        }
        if (fds[2].revents & (POLLIN | POLLHUP)) {
            char sink[256];
            input = ::read(0, sink, sizeof sink) > 0;
        }
        const int64_t at = nowNs();
        if (at < next)
            continue;
        next = std::max(next + interval, at);
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = xcb_window_t(window);
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = kOwnPing | uint32_t(pings.size());
        message.data.data32[2] = xcb_window_t(window);
        pings.push_back({at, -1, threadCpuNs(schedstat), -1});
        xcb_send_event(c, 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(c);
    }
    xcb_disconnect(c);
    for (const Ping &p : pings)
        std::printf("ping %lld %lld %lld %lld\n", static_cast<long long>(p.sent),
                    static_cast<long long>(p.answered), static_cast<long long>(p.cpuSent),
                    static_cast<long long>(p.cpuAnswered));
    for (const Written &w : written)
        std::printf("written %lld %s\n", static_cast<long long>(w.at), w.moved ? "moved" : "closed");
    return 0;
}
