#pragma once
// The one owner of the recordings table's rows: the master rows (one per
// recording; the "All Recordings" entry holds the same rows), the rows shown
// for the current entry, and the current references (library/
// qlibrarycurrent.h). Every list is kept in the table's order, so the view
// never sorts: a row joins at its place, a changed row moves to its new
// place, and the model over the shown rows is told of each change as it
// happens (one row in, out or moved, rather than the whole table again).
// A row or an entry that goes, by any road, leaves every list and
// reference at once. An index (library/qrowindex.h) says which lists hold a
// row and finds the master rows of a path: a look-up, a change or the
// removal of a row costs the same in any size of library, and many rows
// leave the table in one change that costs what they cost.

#include "library/ilibrarymembership.h"
#include "library/qentrycache.h"
#include "library/qlibrarycurrent.h"
#include "library/qrowindex.h"
#include "library/qroworder.h"

#include <QPointer>
#include <QTimer>

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class IBaseChunk;
class QAudioFileModel;

class QLibraryRows : public ILibraryMembership
{
public:
    QLibraryRows();
    ~QLibraryRows() override;
    QLibraryRows(const QLibraryRows &) = delete;
    QLibraryRows &operator=(const QLibraryRows &) = delete;

    // The model that shows the shown rows; it is told of every change to them.
    void setModel(QAudioFileModel *model);

    // The master rows, in the table's order.
    const std::vector<IBaseChunk *> &all() const { return settledAll(); }
    // Every master row at once, already in the table's order. `filed`
    // holds some of them filed ahead (fileAhead) and no other row: a large
    // history's rows are filed a slice at a time before they join.
    void setAll(std::vector<IBaseChunk *> rows, QRowIndex filed = QRowIndex());
    // Files the rows in an index made ahead of setAll, as master rows.
    static void fileAhead(QRowIndex &index, const std::vector<IBaseChunk *> &rows);
    // Memory for the lists to grow into, its pages touched already: a large
    // history's rows are copied into "All Recordings" and the shown list in
    // the turn they join, and fresh memory took 10-20 ms of page faults
    // there on a busy machine. A list that outgrows its room takes the
    // first block given that holds it.
    void giveRoom(std::vector<IBaseChunk *> room);
    // The entry holds the master rows from now on ("All Recordings").
    void setAllEntry(QLibraryChunk *entry);
    // A new master row, at its place; shown at once when "All Recordings"
    // (or no entry yet) is shown.
    void addRow(IBaseChunk *row);
    // The rows the table shows, in its order.
    const std::vector<IBaseChunk *> &shown() const { return m_shown; }
    // Shows these rows (in the table's order) in one change; nothing when
    // they are the ones shown. The model is told a long list a part per
    // turn of the event loop (library/rowparts.h), its first screenful at
    // once: every list here holds every row at once, only the table shows
    // them later. Whatever changes the shown rows meanwhile (a row in, out
    // or moved, a new order, amounts about to change) has the model told
    // the rest first.
    void show(const std::vector<IBaseChunk *> &rows);
    // Shown rows the model is not told yet.
    size_t untold() const;
    // The model is told every shown row now.
    void tellAll();
    // A row joins the shown rows (and the shown entry's) at its place.
    void showRow(IBaseChunk *row);
    // The row's cells changed: it moves to its new place where the order
    // asks for one, and the table repaints it. Whatever changes a row's
    // path tells this too: the row is filed again by path.
    void rowChanged(IBaseChunk *row);
    // The row's bytes or seconds are about to change; rowChanged follows.
    // What is summed over the shown rows moves by the row alone.
    void amountsChanging(IBaseChunk *row);
    // Takes the row out of the master list, the shown list, the "All
    // Recordings" entry and every current reference. The row itself is
    // not deleted: whoever owns it does that.
    void forgetRow(IBaseChunk *row);
    // The same for many rows at once: the table hears of each run of
    // neighbouring rows that goes (of all of them at once when they lie
    // scattered), and each list is passed over no further than its last
    // row that goes.
    void forgetRows(const std::vector<IBaseChunk *> &rows);
    // The entry goes: its rows leave the shown list when it is the shown
    // one, and it is no longer the shown, playing or "All" entry.
    void forgetEntry(QLibraryChunk *entry);

    // The order the lists are kept in.
    const QRowOrder &order() const { return m_order; }
    // Counts every change to the master or shown list and every row's
    // change: keys read for a new order or a search are still good while it
    // stays the same.
    quint64 generation() const { return m_generation; }
    // Puts the lists in a new order: places[i] is the row of the old list
    // that comes i-th (QRowOrder::sortedPlaces over the lists' keys).
    void reorder(const QRowOrder &order, const std::vector<int> &allPlaces,
                 const std::vector<int> &shownPlaces);

    QLibraryCurrent &current() { return m_current; }
    const QLibraryCurrent &current() const { return m_current; }
    QEntryCache &entries() { return m_entries; }
    const QEntryCache &entries() const { return m_entries; }

    // A live row of the master or the shown list with that id; null else.
    IBaseChunk *rowOfId(quint64 id) const;
    bool holdsRow(quint64 id) const override { return rowOfId(id) != nullptr; }
    // The master row of the file at the path (never the running
    // recording's): rows are matched by their whole path, never by the file
    // name alone. Of several, a row whose file is there comes first, then
    // the oldest.
    QAudioFileChunk *masterOf(std::string_view path) const;
    // The master rows of many files at once, as masterOf finds each; a path
    // without one is left out.
    std::unordered_map<std::string_view, QAudioFileChunk *> mastersOf(
        const std::unordered_set<std::string_view> &paths) const;
    // Every master row of the file at the path but the running
    // recording's, in no order.
    std::vector<QAudioFileChunk *> mastersAt(std::string_view path) const;
    // The master row of the file is marked gone from the disk (or back):
    // its deleted flag, and its state "no file" (or normal).
    void setFileGone(std::string_view path, bool gone);
    // Whether a master row may be marked gone: set when one is, and left
    // as the purge of gone rows finds (one kept while it plays). Spares a
    // switch to "All Recordings" a walk over every row for none.
    bool mayHoldGoneRows() const { return m_mayHoldGone; }
    void setMayHoldGoneRows(bool may) { m_mayHoldGone = may; }

private:
    void itemGone(quint64 id, IBaseChunk *item);
    // The master list without the rows that went since it was last read.
    std::vector<IBaseChunk *> &settledAll() const;
    // The "All Recordings" entry shows the master rows themselves: a copy
    // of them all when it is set, then each change of the master list made
    // to its list too (a large library's change never copies them all).
    void syncAllEntry();
    template<class Edit>
    void editAll(Edit edit);
    // The shown entry's rows are the shown rows.
    void syncShownEntry();
    bool isMaster(const IBaseChunk *row) const { return m_index.listsOf(row) & QRowIndex::Master; }
    bool isShown(const IBaseChunk *row) const;
    // The shown list is about to differ from the master list: its rows are
    // marked shown in the index one by one.
    void separateShown();
    // The rows leave the shown list, told to the model.
    void unshow(const std::vector<IBaseChunk *> &rows);
    // The row goes to its place in the list when it is not there; its old
    // and new index (equal when it stayed), -1 when it is not in the list.
    std::pair<int, int> placeAgain(std::vector<IBaseChunk *> &rows, IBaseChunk *row) const;
    // The list's rows put in these places.
    void putInPlaces(std::vector<IBaseChunk *> &rows, const std::vector<int> &places);
    // The list has room for `more` rows (a block given, or a larger one).
    void keepRoom(std::vector<IBaseChunk *> &rows, size_t more = 1);
    void insertAt(std::vector<IBaseChunk *> &rows, size_t at, IBaseChunk *row);
    // The model is told the next part of the shown rows.
    void tellPart();
    // Shown rows the model is told: those before the untold ones.
    size_t told() const;
    // The row joins the shown list at `at`; the model hears of it unless it
    // lands among the rows still to be told, which it is told with.
    void insertShown(size_t at, IBaseChunk *row);

    // Rows destroyed while listed are taken out of the master list when it
    // is next read, in one pass: an entry that goes may take many thousands
    // at once. Every road that adds a row reads the list first.
    mutable std::vector<IBaseChunk *> m_all;
    mutable std::vector<const IBaseChunk *> m_gone;
    std::vector<IBaseChunk *> m_shown;
    // Room a new order is made in, kept between sorts: a fresh list of
    // 100,000 rows faults in every page of it, each slow on a busy machine.
    std::vector<IBaseChunk *> m_spare;
    // Blocks given for the lists to grow into (giveRoom).
    std::vector<std::vector<IBaseChunk *>> m_rooms;
    // Which lists hold each row, the master rows by path.
    QRowIndex m_index;
    // The shown list is the master list itself ("All Recordings" shown):
    // the index then marks no row shown, and a master row is shown.
    bool m_shownIsAll = false;
    bool m_mayHoldGone = false;
    QLibraryCurrent m_current;
    QEntryCache m_entries;
    QRowOrder m_order;
    QPointer<QAudioFileModel> m_model;
    // Tells the model the next part of the shown rows, a turn after the last.
    QTimer m_telling;
    quint64 m_generation = 0;
    int m_watch = 0;
};
