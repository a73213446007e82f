#include "library/rowkeyslices.h"

#include <atomic>

namespace {
// About a millisecond of a quiet machine's time at a time.
std::atomic<size_t> g_rows{8192};
} // namespace

namespace RowKeySlice {

size_t rows()
{
    return g_rows;
}

void setRows(size_t rows)
{
    g_rows = std::max<size_t>(1, rows);
}

} // namespace RowKeySlice
