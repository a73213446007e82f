#pragma once
// The keys of every row of a long list (a sort's, a search's), read on the
// GUI thread a slice of rows at a time, one slice a turn of the event loop:
// read at once, 100,000 rows' keys held the window up for the whole pass
// (their fresh pages faulted in, each row's texts apart from the next),
// on a busy machine for many times as long. The keys then go to a worker
// whole. Whoever reads them posts the next slice, and starts over when the
// list changes between two slices.

#include "library/rowpass.h"

#include <QtGlobal>

#include <memory>
#include <vector>

namespace RowKeySlice {
// Rows read in one turn (tests make it small).
size_t rows();
void setRows(size_t rows);
} // namespace RowKeySlice

template<class Key>
class RowKeySlices
{
public:
    // Starts over on a list of this many rows.
    void restart(size_t rows)
    {
        m_keys = std::make_shared<std::vector<Key>>();
        m_keys->reserve(rows);
    }
    // Nothing more is read.
    void drop() { m_keys.reset(); }
    bool reading() const { return m_keys != nullptr; }

    // Reads the keys of the next slice of rows; true once every row's key
    // is read.
    template<class KeyOf>
    bool readSlice(const std::vector<IBaseChunk *> &rows, KeyOf keyOf)
    {
        std::vector<Key> &keys = *m_keys;
        const size_t from = keys.size();
        RowPass::forEach(rows, from, from + RowKeySlice::rows(), RowPass::RowsAndTexts,
                         [&keys, &keyOf](const IBaseChunk *row) { keys.push_back(keyOf(row)); });
        return keys.size() >= rows.size();
    }
    // The keys read, given up.
    std::shared_ptr<std::vector<Key>> take() { return std::move(m_keys); }

private:
    std::shared_ptr<std::vector<Key>> m_keys;
};
