#pragma once
// A pass over a large list's rows on the GUI thread waits on memory far
// more than it works: each row, and its texts, sit apart. The rows (and
// their texts) a few places ahead are asked of memory while one is read.

#include "library/qaudiofilechunk.h"

#include <algorithm>
#include <vector>

namespace RowPass {

enum Reads { Rows, RowsAndTexts };

// Calls visit(row) for each row from `from` up to (not with) `to`, in turn.
template<class Visit>
void forEach(const std::vector<IBaseChunk *> &rows, size_t from, size_t to, Reads reads, Visit visit)
{
    constexpr size_t kRowsAhead = 16;
    constexpr size_t kTextsAhead = 8;
    const size_t n = std::min(to, rows.size());
    for (size_t i = from; i < n; ++i) {
        if (i + kRowsAhead < n)
            __builtin_prefetch(rows[i + kRowsAhead]);
        if (reads == RowsAndTexts && i + kTextsAhead < n)
            // The type compared, not the class tree walked: a cast that
            // walks it costs more than the wait it would spare.
            if (const QAudioFileChunk *row = QAudioFileChunk::of(rows[i + kTextsAhead]))
                row->texts().prefetch();
        visit(rows[i]);
    }
}

// Calls visit(row) for each row in turn.
template<class Visit>
void forEach(const std::vector<IBaseChunk *> &rows, Reads reads, Visit visit)
{
    forEach(rows, 0, rows.size(), reads, visit);
}

} // namespace RowPass
