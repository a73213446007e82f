#pragma once
// How many rows one turn of the event loop takes on where a long list is
// dealt with in parts: the shown rows told to the table's model
// (QLibraryRows::show), the master rows an entry's copies are made from
// (library/qentrycopier.h), the rows let go of (library/qrowrelease.h).
// Taken whole in one turn, 100,000 rows held the window 70-90 ms. Tests
// make it small.

#include <cstddef>

namespace RowParts {
// Rows in one part.
size_t rows();
void setRows(size_t rows);
// Rows told in the turn a list is shown: its first screenful and more.
size_t firstRows();
} // namespace RowParts
