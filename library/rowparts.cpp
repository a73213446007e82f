#include "library/rowparts.h"

#include <algorithm>
#include <atomic>

namespace {
// A few milliseconds of a quiet machine's time a part.
std::atomic<size_t> g_rows{8192};
// More than any screen shows.
constexpr size_t kFirstRows = 1024;
} // namespace

namespace RowParts {

size_t rows()
{
    return g_rows;
}

void setRows(size_t rows)
{
    g_rows = std::max<size_t>(1, rows);
}

size_t firstRows()
{
    return std::min(kFirstRows, rows());
}

} // namespace RowParts
