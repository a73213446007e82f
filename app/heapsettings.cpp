#include "app/heapsettings.h"

#include "common/heapwarm.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void HeapSettings::apply()
{
#ifdef __GLIBC__
    // Each thread keeps the C library's heap of its own: with one heap for
    // all, the GUI thread's every allocation met the start-up read's on its
    // worker, and the window and its rows came twice as late.
    //
    // A small block freed is merged with its free neighbours at once,
    // rather than kept on a list for reuse: the next request of a kilobyte
    // or more first merged every block on those lists, and after a pass
    // that let go of many rows (a playlist's copies, a large list's rows)
    // that took tens of milliseconds on whichever thread asked, the GUI
    // thread's among them (bench_heap).
    mallopt(M_MXFAST, 0);
#endif
    // The window's allocations up to its first paint (about 3 MB) take
    // pages mapped in one call.
    HeapWarm::keepFreedPages();
    HeapWarm::map(std::size_t(3) << 20);
}
