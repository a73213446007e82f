// Preloaded into a process (LD_PRELOAD) by the start-up benchmark: counts
// the bytes the process holds from malloc and their peak, as malloc gives
// them (the usable size of each block), and writes both, in bytes, to the
// file named by VELMORA_HEAPCOUNT_FILE whenever the process gets
// VELMORA_HEAPCOUNT_SIGNAL (SIGRTMIN + 7):
//   <bytes held now> <peak>
// Every allocation goes to glibc's own functions; only the counting is added.
#include <malloc.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void *__libc_malloc(size_t size);
void __libc_free(void *block);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void *__libc_valloc(size_t size);
void *__libc_pvalloc(size_t size);
}

namespace {

std::atomic<long long> g_held{0};
std::atomic<long long> g_peak{0};

void *added(void *block)
{
    if (!block)
        return block;
    const auto size = static_cast<long long>(malloc_usable_size(block));
    const long long now = g_held.fetch_add(size, std::memory_order_relaxed) + size;
    long long peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) { }
    return block;
}

void removed(void *block)
{
    if (block)
        g_held.fetch_sub(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
}

// Digits of n into out (at least 20 bytes), as a signal handler may.
int digits(long long n, char *out)
{
    char reversed[24];
    int count = 0;
    unsigned long long u = n < 0 ? 0 : static_cast<unsigned long long>(n);
    do {
        reversed[count++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    for (int i = 0; i < count; ++i)
        out[i] = reversed[count - 1 - i];
    return count;
}

const char *g_file = nullptr;

void tell(int)
{
    const int saved = errno;
    char line[64];
    int at = digits(g_held.load(), line);
    line[at++] = ' ';
    at += digits(g_peak.load(), line + at);
    line[at++] = '\n';
    const int fd = open(g_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = write(fd, line, size_t(at));
        close(fd);
    }
    errno = saved;
}

__attribute__((constructor)) void install()
{
    g_file = getenv("VELMORA_HEAPCOUNT_FILE");
    if (!g_file)
        return;
    struct sigaction action = {};
    action.sa_handler = tell;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGRTMIN + 7, &action, nullptr);
}

} // namespace

extern "C" {

void *malloc(size_t size)
{
    return added(__libc_malloc(size));
}

void free(void *block)
{
    removed(block);
    __libc_free(block);
}

void *calloc(size_t count, size_t size)
{
    return added(__libc_calloc(count, size));
}

void *realloc(void *block, size_t size)
{
    const long long before = block ? static_cast<long long>(malloc_usable_size(block)) : 0;
    void *moved = __libc_realloc(block, size);
    if (!moved && size != 0)
        return moved; // the old block stays
    g_held.fetch_sub(before, std::memory_order_relaxed);
    return added(moved);
}

void *memalign(size_t alignment, size_t size)
{
    return added(__libc_memalign(alignment, size));
}

void *aligned_alloc(size_t alignment, size_t size)
{
    return added(__libc_memalign(alignment, size));
}

int posix_memalign(void **out, size_t alignment, size_t size)
{
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void *block = added(__libc_memalign(alignment, size));
    if (!block)
        return ENOMEM;
    *out = block;
    return 0;
}

void *valloc(size_t size)
{
    return added(__libc_valloc(size));
}

void *pvalloc(size_t size)
{
    return added(__libc_pvalloc(size));
}

} // extern "C"
