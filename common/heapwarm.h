#pragma once
// Pages of a thread's heap mapped ahead, in one call, for allocations the
// thread is about to make. A page first touched costs a fault each; on a
// virtual machine that is many times what mapping pages in a batch costs
// (measured: 13 µs a page one by one, 5 µs mapped ahead, touch included),
// and reading a large history touches thousands.

#include <cstddef>

namespace HeapWarm {

// Sets the C library's heap so that a block freed stays mapped in the heap
// it came from: blocks up to 32 MB come from the thread's heap rather than
// a mapping of their own, and a heap gives pages back once 64 MB are free
// at its end (the most the library's own adjustment reaches). Called once,
// before other threads start; map() does nothing until then.
void keepFreedPages();

// Maps up to `bytes` (at most 24 MB) of the calling thread's heap ahead,
// for what it allocates next; true when it did. Best effort: a kernel
// older than 5.14 cannot map ahead, and the pages are then mapped as they
// are touched.
bool map(std::size_t bytes);

} // namespace HeapWarm
