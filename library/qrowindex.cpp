/*
 * Keeps rows in open-addressing tables with linear probing, each a vector whose size is a power of
 * two. Two tables are keyed by row address: m_rows for rows that became master rows, m_others for
 * shown rows that are none. m_paths files master rows by path hash. A lookup walks from a slot's
 * home until it finds the row or an empty slot. Removal shifts later entries back, so chains are
 * never broken and no slot is marked as deleted. Tables double before passing four fifths full,
 * and row tables above 1024 slots shrink when under one eighth used.
 */
#include "library/qrowindex.h"

#include <algorithm>
#include <functional>

namespace {

// A power of two, as doubling keeps every size; each mask below relies on it.
constexpr size_t kMinimumSlots = 16;

// Full tables are probed longer: a table grows past four fifths.
bool tooFull(size_t count, size_t capacity)
{
    // An empty table counts as full, so the first insert allocates. 16 slots take 12 rows (60 ≤
    // 64); a 13th (65 > 64) doubles the table.
    return capacity == 0 || count * 5 > capacity * 4;
}

size_t slotsFor(size_t count)
{
    // The smallest doubling of 16 that is not too full: 13 rows give 32.
    size_t capacity = kMinimumSlots;
    while (tooFull(count, capacity))
        capacity *= 2;
    return capacity;
}

// Whether the entry at `at`, whose home is `home`, may stay where it is
// when the slot `hole` empties before it (all cyclic).
bool staysPut(size_t hole, size_t home, size_t at)
{
    // In the unwrapped case the entry stays if its home lies in (hole, at]. Wrapped, with 16
    // slots, hole 14 and at 1: home 15 stays, home 13 moves into 14.
    return hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
}

// The row's slot, looked for from its home; the table's size when it has none.
template<class Slot>
size_t slotOf(const std::vector<Slot> &table, size_t home, const IBaseChunk *row)
{
    // Ends because a table is never over four fifths full, so an empty slot always exists; callers
    // pass only non-empty tables.
    for (size_t at = home;; at = (at + 1) & (table.size() - 1)) {
        if (table[at].row == row)
            return at;
        // Shifting back on removal keeps chains unbroken, so an empty slot means the row is
        // absent.
        if (!table[at].row)
            return table.size();
    }
}

// The slot goes to the first free place from its home; that place.
template<class Slot>
size_t place(std::vector<Slot> &table, size_t home, const Slot &slot)
{
    // No duplicate check: callers look the row up first.
    size_t at = home;
    while (table[at].row)
        at = (at + 1) & (table.size() - 1);
    table[at] = slot;
    return at;
}

// The slot empties; the entries after it move back into the hole unless
// their home lies after it, so that no slot is left marked as once used.
template<class Slot, class Home>
void empty(std::vector<Slot> &table, size_t hole, Home homeOf)
{
    const size_t mask = table.size() - 1;
    for (size_t at = (hole + 1) & mask; table[at].row; at = (at + 1) & mask) {
        if (staysPut(hole, homeOf(table[at]), at))
            continue;
        // The moved entry's old slot becomes the hole that later entries may fill.
        table[hole] = table[at];
        hole = at;
    }
    table[hole] = Slot();
}

// The table made again at another size.
template<class Slot, class Home>
void remake(std::vector<Slot> &table, size_t capacity, Home homeOf)
{
    // The homes are computed for the new size, so homeOf must use the new capacity, as rehashRows'
    // lambda does.
    std::vector<Slot> old(capacity);
    old.swap(table);
    for (const Slot &slot : old)
        if (slot.row)
            place(table, homeOf(slot), slot);
}

} // namespace

namespace {

// The address mixed (rows are 16-byte aligned), then the table's bits.
size_t rowHome(size_t tableSize, const IBaseChunk *row)
{
    // The shifts fold the address's high bits into the low bits that the mask keeps.
    quint64 x = quint64(reinterpret_cast<quintptr>(row));
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return size_t(x) & (tableSize - 1);
}

} // namespace

quint32 QRowIndex::hashOf(std::string_view path)
{
    const size_t h = std::hash<std::string_view>()(path);
    // Folds a 64-bit hash into 32 bits; a 32-bit size_t leaves the high half zero.
    return quint32(quint64(h) ^ (quint64(h) >> 32));
}

size_t QRowIndex::pathHome(quint32 hash) const
{
    return size_t(hash * 2654435769u) & (m_paths.size() - 1);
}

size_t QRowIndex::rowSlot(const std::vector<RowSlot> &table, const IBaseChunk *row)
{
    // A null row or an empty table gives table.size(), meaning none.
    return table.empty() || !row ? table.size() : slotOf(table, rowHome(table.size(), row), row);
}

size_t QRowIndex::pathSlot(const IBaseChunk *row, quint32 hash) const
{
    // For an empty table, 0 equals the size, so erasePath's check still sees none.
    return m_paths.empty() ? 0 : slotOf(m_paths, pathHome(hash), row);
}

void QRowIndex::prefetch(const IBaseChunk *row, quint32 pathHash) const
{
    // Only the home slots are fetched, for writing.
    if (!m_rows.empty())
        __builtin_prefetch(&m_rows[rowHome(m_rows.size(), row)], 1);
    if (!m_paths.empty())
        __builtin_prefetch(&m_paths[pathHome(pathHash)], 1);
}

quint32 QRowIndex::listsOf(const IBaseChunk *row) const
{
    // m_rows is asked first; add moves a row out of m_others when it becomes a master, so a row is
    // never in both.
    if (const size_t at = rowSlot(m_rows, row); at < m_rows.size())
        return m_rows[at].lists;
    const size_t other = rowSlot(m_others, row);
    return other < m_others.size() ? m_others[other].lists : 0;
}

bool QRowIndex::filedHash(const IBaseChunk *row, quint32 &hash) const
{
    const size_t at = rowSlot(m_rows, row);
    // A row still in m_rows after losing Master keeps a stale hash, so it gives false.
    if (at == m_rows.size() || !(m_rows[at].lists & Master))
        return false;
    hash = m_rows[at].hash;
    return true;
}

size_t QRowIndex::insertRow(std::vector<RowSlot> &table, size_t &count, const RowSlot &slot)
{
    // Grows before placing, so the returned slot is valid in the new table.
    if (tooFull(count + 1, table.size()))
        rehashRows(table, table.empty() ? kMinimumSlots : table.size() * 2);
    ++count;
    return place(table, rowHome(table.size(), slot.row), slot);
}

void QRowIndex::add(IBaseChunk *row, quint32 lists, quint32 pathHash)
{
    // Bits other than Master and Shown are dropped here and below.
    if (!row || !(lists & (Master | Shown)))
        return;
    size_t at = rowSlot(m_rows, row);
    if (at == m_rows.size() && (lists & Master)) {
        // A shown row that becomes a master row moves to their table.
        RowSlot slot;
        slot.row = row;
        if (const size_t other = rowSlot(m_others, row); other < m_others.size()) {
            slot.lists = m_others[other].lists;
            eraseRowAt(m_others, m_otherCount, other);
        }
        // A row coming from m_others brings at most Shown, and is counted here. Its Master bit is
        // still clear, so the block below files its path.
        m_shownMasters += (slot.lists & Shown) ? 1 : 0;
        at = insertRow(m_rows, m_rowCount, slot);
    }
    if (at < m_rows.size()) {
        RowSlot &slot = m_rows[at];
        // The path is filed only when Master is first set: adding Master again keeps the old hash,
        // which only refile changes.
        if ((lists & Master) && !(slot.lists & Master)) {
            slot.hash = pathHash;
            insertPath(row, pathHash);
        }
        // Counted only when the bit changes, so adding Shown twice raises the count once.
        m_shownMasters += (lists & Shown) && !(slot.lists & Shown) ? 1 : 0;
        slot.lists |= lists & (Master | Shown);
        return;
    }
    size_t other = rowSlot(m_others, row);
    if (other == m_others.size()) {
        RowSlot slot;
        slot.row = row;
        other = insertRow(m_others, m_otherCount, slot);
    }
    m_others[other].lists |= lists & Shown;
}

void QRowIndex::remove(const IBaseChunk *row, quint32 lists)
{
    // The path is erased by the hash stored at filing, so the row itself is never read.
    if (const size_t at = rowSlot(m_rows, row); at < m_rows.size()) {
        RowSlot &slot = m_rows[at];
        if ((lists & Master) && (slot.lists & Master))
            erasePath(row, slot.hash);
        m_shownMasters -= (lists & Shown) && (slot.lists & Shown) ? 1 : 0;
        slot.lists &= ~lists;
        // A row that lost Master but is still shown keeps its place in m_rows.
        if (slot.lists == 0)
            eraseRowAt(m_rows, m_rowCount, at);
        return;
    }
    if (const size_t other = rowSlot(m_others, row); other < m_others.size()) {
        m_others[other].lists &= ~lists;
        if (m_others[other].lists == 0)
            eraseRowAt(m_others, m_otherCount, other);
    }
}

void QRowIndex::clearShown(const std::vector<IBaseChunk *> &shown)
{
    // The slots are cleared but the vector keeps its size.
    std::fill(m_others.begin(), m_others.end(), RowSlot());
    m_otherCount = 0;
    if (m_shownMasters == 0)
        return;
    // Removing may erase and rehash m_rows, which is why each row's slot is looked up afresh.
    for (IBaseChunk *row : shown)
        if (const size_t at = rowSlot(m_rows, row); at < m_rows.size())
            remove(row, Shown);
}

void QRowIndex::refile(const IBaseChunk *row, quint32 pathHash)
{
    const size_t at = rowSlot(m_rows, row);
    if (at == m_rows.size() || !(m_rows[at].lists & Master) || m_rows[at].hash == pathHash)
        return;
    erasePath(row, m_rows[at].hash);
    m_rows[at].hash = pathHash;
    // Uses the stored pointer, since the argument is const.
    insertPath(m_rows[at].row, pathHash);
}

void QRowIndex::insertPath(IBaseChunk *row, quint32 hash)
{
    if (tooFull(m_pathCount + 1, m_paths.size()))
        rehashPaths(m_paths.empty() ? kMinimumSlots : m_paths.size() * 2);
    place(m_paths, pathHome(hash), PathSlot{row, hash});
    ++m_pathCount;
}

void QRowIndex::erasePath(const IBaseChunk *row, quint32 hash)
{
    const size_t at = pathSlot(row, hash);
    if (at >= m_paths.size())
        return;
    // Homes come from the stored hashes.
    empty(m_paths, at, [this](const PathSlot &slot) { return pathHome(slot.hash); });
    --m_pathCount;
}

void QRowIndex::eraseRowAt(std::vector<RowSlot> &table, size_t &count, size_t at)
{
    const size_t size = table.size();
    // The size is captured before the table may shrink below.
    empty(table, at, [size](const RowSlot &slot) { return rowHome(size, slot.row); });
    --count;
    // A table left mostly empty by a large removal gives its room back.
    if (table.size() > 1024 && count * 8 < table.size())
        rehashRows(table, slotsFor(count));
}

void QRowIndex::rehashRows(std::vector<RowSlot> &table, size_t capacity)
{
    remake(table, capacity, [capacity](const RowSlot &slot) { return rowHome(capacity, slot.row); });
    // The paths' table follows the master rows' size, so that it shrinks too.
    if (&table == &m_rows && m_paths.size() > 1024 && m_pathCount * 8 < m_paths.size())
        rehashPaths(slotsFor(m_pathCount));
}

void QRowIndex::rehashPaths(size_t capacity)
{
    remake(m_paths, capacity, [this](const PathSlot &slot) { return pathHome(slot.hash); });
}

void QRowIndex::reserve(size_t rows, size_t masters)
{
    // With rows 100 and masters 30, others is 70: slotsFor gives 128 for the others and 64 for the
    // masters.
    const size_t others = rows > masters ? rows - masters : 0;
    // Only grows a table, never shrinks one.
    if (masters > 0 && slotsFor(masters) > m_rows.size())
        rehashRows(m_rows, slotsFor(masters));
    if (others > 0 && slotsFor(others) > m_others.size())
        rehashRows(m_others, slotsFor(others));
    if (masters > 0 && slotsFor(masters) > m_paths.size())
        rehashPaths(slotsFor(masters));
}

void QRowIndex::clear()
{
    // Assigning empty vectors frees their memory, which clear() on a vector would not.
    m_rows = std::vector<RowSlot>();
    m_others = std::vector<RowSlot>();
    m_paths = std::vector<PathSlot>();
    m_rowCount = 0;
    m_otherCount = 0;
    m_pathCount = 0;
    m_shownMasters = 0;
}
