/*
 * keepFreedPages tunes glibc's malloc once and records in g_kept whether both settings took. map
 * then allocates a block of up to 24 MB, asks the kernel in one madvise call to populate the
 * block's whole pages, and frees it, so those pages stay in the heap. Without glibc, map always
 * returns false.
 */
#include "common/heapwarm.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#ifndef MADV_POPULATE_WRITE
// Defined by number where the headers lack it; a kernel that rejects it makes map return false.
#define MADV_POPULATE_WRITE 23 // Linux 5.14
#endif

namespace {

std::atomic<bool> g_kept{false};
constexpr std::size_t kMostBytes = std::size_t(24) << 20;

} // namespace

void HeapWarm::keepFreedPages()
{
#ifdef __GLIBC__
    const bool set = mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 64 << 20) == 1;
    g_kept.store(set, std::memory_order_relaxed);
#endif
}

bool HeapWarm::map(std::size_t bytes)
{
#ifdef __GLIBC__
    if (!g_kept.load(std::memory_order_relaxed) || bytes == 0)
        return false;
    bytes = std::min(bytes, kMostBytes);
    char *block = static_cast<char *>(std::malloc(bytes));
    if (!block)
        return false;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // Only whole pages inside the block are populated. With 4096-byte pages, a 10000-byte block at
    // 5000 gives 8192 to 12288.
    const std::uintptr_t from = (std::uintptr_t(block) + page - 1) & ~(page - 1);
    const std::uintptr_t to = (std::uintptr_t(block) + bytes) & ~(page - 1);
    const bool mapped = to > from && madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) == 0;
    // Freed, the block stays mapped in this thread's heap for what comes next.
    std::free(block);
    return mapped;
#else
    (void)bytes;
    return false;
#endif
}
