#pragma once
// Which of the table's lists hold a row, and the master rows of a path,
// found in the time one row takes whatever the library's size. Open-
// addressing tables of bare addresses and 32-bit hashes: no path is copied,
// and a row costs about 40 bytes. Rows that were ever master rows and the
// shown rows that are none (an entry's copies) are kept apart, so that
// showing an entry's copies never makes the large table of the master rows
// grow and be made again. The index never reads a row: a
// master row is filed under the hash of its path as its owner read it, and
// is taken out by its address alone (a row that goes may be half destroyed).
// Its owner (library/qlibraryrows.h) keeps it true on every change.

#include <QtGlobal>

#include <string_view>
#include <vector>

class IBaseChunk;

class QRowIndex
{
public:
    // The lists a row can be on, as bits.
    enum List : quint32 { Master = 1, Shown = 2 };

    // The hash a path is filed under.
    static quint32 hashOf(std::string_view path);

    // The lists (bits of List) the row is on; 0 for none.
    quint32 listsOf(const IBaseChunk *row) const;
    // The row joins the lists; a row that becomes a master row is filed
    // under pathHash.
    void add(IBaseChunk *row, quint32 lists, quint32 pathHash);
    // The row leaves the lists (and is forgotten once on none).
    void remove(const IBaseChunk *row, quint32 lists);
    // Every row leaves the shown list, which holds `shown`: the copies at
    // once, their table keeping its room for the next entry's, and master
    // rows one by one, only when any is on it.
    void clearShown(const std::vector<IBaseChunk *> &shown);
    // A master row whose path changed is filed under its new hash.
    void refile(const IBaseChunk *row, quint32 pathHash);
    // Asks memory for the slots the row would be filed in, ahead of add:
    // a large history's rows are filed many at a time.
    void prefetch(const IBaseChunk *row, quint32 pathHash) const;
    // The hash a master row is filed under; false for a row that is none.
    bool filedHash(const IBaseChunk *row, quint32 &hash) const;
    // Calls visit(row) for every master row filed under the hash: the rows
    // of the path, and now and then another whose path shares its hash. The
    // index must not change meanwhile.
    template<class Visit>
    void visitMasters(quint32 pathHash, Visit visit) const
    {
        if (m_paths.empty())
            return;
        for (size_t i = pathHome(pathHash); m_paths[i].row; i = (i + 1) & (m_paths.size() - 1))
            if (m_paths[i].hash == pathHash)
                visit(m_paths[i].row);
    }

    // Calls visit(row, lists) for every row on a list, in no order.
    template<class Visit>
    void visitRows(Visit visit) const
    {
        for (const std::vector<RowSlot> *table : {&m_rows, &m_others})
            for (const RowSlot &slot : *table)
                if (slot.row)
                    visit(slot.row, slot.lists);
    }

    // Rows on any list, and master rows.
    size_t size() const { return m_rowCount + m_otherCount; }
    size_t masterCount() const { return m_pathCount; }
    // Room for this many rows on a list, master rows among them, made at once.
    void reserve(size_t rows, size_t masters);
    void clear();

private:
    struct RowSlot
    {
        IBaseChunk *row = nullptr;
        quint32 hash = 0;
        quint32 lists = 0;
    };
    struct PathSlot
    {
        IBaseChunk *row = nullptr;
        quint32 hash = 0;
    };

    size_t pathHome(quint32 hash) const;
    // The slot of the row in the table; the table's size when it has none.
    static size_t rowSlot(const std::vector<RowSlot> &table, const IBaseChunk *row);
    size_t pathSlot(const IBaseChunk *row, quint32 hash) const;
    // The row's new slot in the table (made larger when it is too full).
    size_t insertRow(std::vector<RowSlot> &table, size_t &count, const RowSlot &slot);
    void eraseRowAt(std::vector<RowSlot> &table, size_t &count, size_t at);
    void insertPath(IBaseChunk *row, quint32 hash);
    void erasePath(const IBaseChunk *row, quint32 hash);
    void rehashRows(std::vector<RowSlot> &table, size_t capacity);
    void rehashPaths(size_t capacity);

    // Rows that became master rows (and are, or are still shown).
    std::vector<RowSlot> m_rows;
    // Shown rows that are no master rows.
    std::vector<RowSlot> m_others;
    std::vector<PathSlot> m_paths;
    size_t m_rowCount = 0;
    size_t m_otherCount = 0;
    size_t m_pathCount = 0;
    // Master rows (in m_rows) on the shown list.
    size_t m_shownMasters = 0;
};
