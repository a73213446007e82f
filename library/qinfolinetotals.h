#pragma once
// What the info line below the recordings table counts: the rows the table
// shows, their bytes and their seconds. Kept from the table's changes: rows
// that come or go are counted alone (also many scattered rows that go as a
// new set, told row by row beforehand), a change that moves no row's bytes
// or seconds (a row played, renamed or moved) costs nothing, and a row whose
// amounts are told to be about to change (a recording completed) is taken
// out and counted again alone. Only a new set of rows (another entry, a
// reset) or an amount changed untold is summed again; a new search gives a
// new set too, and its owner asks for recountAround().

#include "library/libraryitemids.h"

#include <QModelIndex>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractItemModel;
class QAbstractProxyModel;
class QAudioFileChunk;
class QLibraryRows;

class QInfoLineTotals : public QObject
{
    Q_OBJECT
public:
    // view is the model the table shows, over the rows' shown list.
    QInfoLineTotals(const QLibraryRows &rows, QAbstractProxyModel *view, QObject *parent = nullptr);

    int count() const { return m_count; }
    qint64 bytes() const { return m_bytes; }
    qint64 seconds() const { return m_seconds; }
    // Sums every shown row again.
    void recount();
    // Makes a change that may show another set of rows (a search, another
    // entry) and sums once, after it (after the outermost such change).
    void recountAround(const std::function<void()> &change);
    struct Sums
    {
        int count = 0;
        qint64 bytes = 0;
        qint64 seconds = 0;
    };
    // The same for a change whose rows were summed already (a search on a
    // worker): the sums are taken as they are; without them, summed again.
    void takeAround(const std::function<void()> &change, const std::optional<Sums> &sums);

signals:
    void changed();

private:
    // Adds (sign 1) or takes away (-1) the rows first to last of the view;
    // the row told about is counted in or out without its amounts.
    void countRows(int first, int last, int sign);
    void countRow(const QAudioFileChunk *row, int sign);
    void countOut(const QAudioFileChunk *row);
    // Whether a row's bytes or seconds moved since the last sum.
    bool amountsMoved() const;
    // The row told about is counted again, where it is shown now; true when
    // there was one.
    bool settleTold();
    // The source's own signals: many rows about to go as a new set, a
    // row's amounts about to change.
    void watchSource(QAbstractItemModel *source);
    void runsAboutToGo(const std::vector<std::pair<int, int>> &runs);
    void amountsAboutToChange(int sourceRow);
    // The view's row of the row; -1 when it shows none.
    int viewRowOf(const QAudioFileChunk *row) const;
    // The view shows the shown rows as they are kept, no search leaving any
    // out: its row r is the list's row r.
    bool showsAsKept() const;

    const QLibraryRows &m_rows;
    QPointer<QAbstractProxyModel> m_view;
    int m_count = 0;
    qint64 m_bytes = 0;
    qint64 m_seconds = 0;
    quint64 m_amountsSeen = 0;
    // Changes under way that sum after them (one may make another).
    int m_holds = 0;
    // Rows go as a new set, their amounts taken out already.
    bool m_takingRuns = false;
    bool m_runsCounted = false;
    // The row told about whose amounts change (its old ones taken out of
    // the sums), whether it is counted among the rows shown, and the count
    // of changes the sums had seen then.
    LibraryItemRef<QAudioFileChunk> m_changing;
    bool m_changingTold = false;
    bool m_changingCounted = false;
    quint64 m_amountsAtTold = 0;
};
