// What the program's heap settings (app/heapsettings.h) do to a pass that
// lets go of many small blocks, as a playlist's copies or a large list's
// rows going do: 400,000 rows and their texts' blocks are made, every other
// row freed in scattered order, then one block of 4 KB asked for (any
// thread's next request of a kilobyte or more). Each side runs in a child
// process of its own: the C library's defaults, then the program's
// settings. Prints each side's times (the median of --runs N, 5 by
// default) and the ratio of the request's time after the pass; exits 1
// when the program's settings do not make that request at least four times
// as quick as the defaults do.

#include "app/heapsettings.h"
#include "bench/processrun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Times
{
    double freeMs = 0;
    double requestMs = 0;
};

Times pass()
{
    constexpr int kRows = 400000;
    std::mt19937 random(1);
    std::vector<void *> kept;
    std::vector<void *> rows;
    kept.reserve(kRows);
    rows.reserve(kRows / 2);
    for (int i = 0; i < kRows; ++i) {
        // A row (88 bytes) among its texts' blocks (200-300 bytes).
        void *row = std::malloc(88);
        kept.push_back(std::malloc(200 + random() % 100));
        if (i % 2 == 0)
            rows.push_back(row);
        else
            kept.push_back(row);
    }
    std::shuffle(rows.begin(), rows.end(), random);
    const auto start = Clock::now();
    for (void *row : rows)
        std::free(row);
    const auto freed = Clock::now();
    auto *block = static_cast<volatile char *>(std::malloc(4096));
    block[0] = 1;
    const auto asked = Clock::now();
    std::free(const_cast<char *>(block));
    for (void *p : kept)
        std::free(p);
    return {std::chrono::duration<double, std::milli>(freed - start).count(),
            std::chrono::duration<double, std::milli>(asked - freed).count()};
}

// One run in a child process, with or without the program's settings.
bool runChild(bool programSettings, Times &times)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        close(fds[0]);
        if (programSettings)
            HeapSettings::apply();
        const Times measured = pass();
        const bool written = write(fds[1], &measured, sizeof measured) == ssize_t(sizeof measured);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    const bool read = ::read(fds[0], &times, sizeof times) == ssize_t(sizeof times);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

using BenchProcess::median;

} // namespace

int main(int argc, char **argv)
{
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    std::vector<double> free[2], request[2];
    for (int run = 0; run < runs; ++run)
        for (int side = 0; side < 2; ++side) {
            Times times;
            if (!runChild(side == 1, times)) {
                std::fprintf(stderr, "a child process failed\n");
                return 2;
            }
            free[side].push_back(times.freeMs);
            request[side].push_back(times.requestMs);
        }
    const char *names[2] = {"the C library's defaults", "the program's settings"};
    for (int side = 0; side < 2; ++side)
        std::printf("%-26s 200,000 rows freed %6.2f ms, then a 4 KB request %6.2f ms (medians of %d)\n",
                    names[side], median(free[side]), median(request[side]), runs);
    const double ratio = median(request[1]) / std::max(1e-6, median(request[0]));
    std::printf("the request after the pass, program / defaults: %.3f\n", ratio);
    return ratio <= 0.25 ? 0 : 1;
}
