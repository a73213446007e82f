#pragma once
// The order the playback bar plays a library entry in, read from the
// entry's rows as the bar asks: the rows that can be played (neither the
// running recording nor a file found gone or deleted) and that the table's
// search found when the entry began to play (or a row of it was last played
// from the table), in the table's order. Nothing is
// copied: a play, a next track, a rename, a delete, a new order or search
// cost what the rows they read cost. Where the bar stands is remembered by
// the row's id and its place, so that stepping on from it reads a row or
// two; only a path the order was never asked about is looked for through
// the rows.
//
// Files the bar is told were added to the entry while it played (a
// playlist's copies are made again only when next shown) are played after
// its rows, unless a row of the entry holds them by then.

#include "controls/qplayorder.h"
#include "library/qrowsearch.h"

#include <QPointer>

#include <string>
#include <vector>

class IBaseChunk;
class QAudioFileChunk;
class QLibraryPlayback;
class QLibraryRows;

class QLibraryPlayOrder : public QPlayOrder
{
public:
    // Reads the rows through owner, and nothing once owner is gone.
    QLibraryPlayOrder(QLibraryPlayback *owner, quint64 entryId, const QRowSearch &search);

    quint64 entryId() const { return m_entryId; }
    // The rows found by this search from now on.
    void setSearch(const QRowSearch &search) { m_search = search; }
    const QRowSearch &search() const { return m_search; }
    // The bar stands at this row of the entry (a row played from the table).
    void standAt(const QAudioFileChunk *row) const;
    // The entry's row of the file, found as the bar's steps find it; null
    // when the entry holds none.
    QAudioFileChunk *rowOf(const QString &path) const;

    QString first() const override;
    QString last() const override;
    QString after(const QString &path) const override;
    QString before(const QString &path) const override;
    bool contains(const QString &path) const override;
    bool isEmpty() const override;
    QStringList paths() const override;

    void renamed(const QString &oldPath, const QString &newPath) override;
    void removed(const QStringList &paths) override;
    void appended(const QStringList &paths) override;

private:
    // The entry's rows in the table's order; null when it or the owner is gone.
    const std::vector<IBaseChunk *> *rows() const;
    bool playable(const std::vector<IBaseChunk *> &rows, IBaseChunk *item) const;
    // A place past the rows is a file added meanwhile (m_added).
    QString pathAt(const std::vector<IBaseChunk *> &rows, size_t at) const;
    bool playableAt(const std::vector<IBaseChunk *> &rows, size_t at) const;
    // The place of the row in the rows, looked for beside `near` first.
    static long placeOfRow(const std::vector<IBaseChunk *> &rows, const IBaseChunk *row, size_t near);
    // The place of the file: the bar's place, the playing row's, then any
    // row's and an added file's; -1 when the order does not hold it.
    long placeOf(const std::vector<IBaseChunk *> &rows, const QString &path) const;
    // The first place from `from` on (step 1) or back (step -1) that can be
    // played, remembered as the bar's; empty when there is none.
    QString stepFrom(const std::vector<IBaseChunk *> &rows, long from, int step) const;
    // The entry holds a row of the file.
    bool rowsHold(const std::vector<IBaseChunk *> &rows, const std::string &path) const;

    QPointer<QLibraryPlayback> m_owner;
    quint64 m_entryId = 0;
    QRowSearch m_search;
    // Where the bar stands: its row's id (0 for an added file) and place.
    mutable quint64 m_atId = 0;
    mutable size_t m_at = 0;
    QPlayListPaths m_added;
};
