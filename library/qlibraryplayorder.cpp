/*
 * Serves the bar's queries over an entry's rows without copying them. Each query looks the entry
 * up by id, reads the master list for "All Recordings" or the entry's own rows otherwise, and
 * filters them through playable(). Places from 0 up to rows.size()-1 are rows, and places past
 * them index m_added. The bar's place is cached in the mutable m_at and m_atId. placeOf and
 * stepFrom update this cache as they answer, so a question about the current track usually checks
 * only the cached place and its neighbours.
 */
#include "library/qlibraryplayorder.h"

#include "library/qaudiofilechunk.h"
#include "library/qlibrarychunk.h"
#include "library/qlibraryplayback.h"
#include "library/qlibraryrows.h"
#include "library/qrowindex.h"

#include <algorithm>

namespace {

// Where the first row at path stands among rows; rows.size() when none is.
// The hashes are compared first: a row's path is looked for in its history
// entry when read.
size_t findPath(const std::vector<IBaseChunk *> &rows, std::string_view path)
{
    const quint32 hash = QRowIndex::hashOf(path);
    // The scan is linear in the number of rows; placeOf reaches it only after every cached place
    // has missed.
    for (size_t at = 0; at < rows.size(); ++at) {
        const QAudioFileChunk *row = QAudioFileChunk::of(rows[at]);
        if (row && row->pathHash() == hash && row->textView(QRowTexts::FilePath) == path)
            return at;
    }
    return rows.size();
}

} // namespace

QLibraryPlayOrder::QLibraryPlayOrder(QLibraryPlayback *owner, quint64 entryId, const QRowSearch &search)
    : m_owner(owner)
    , m_entryId(entryId)
    , m_search(search)
{
}

const std::vector<IBaseChunk *> *QLibraryPlayOrder::rows() const
{
    // The entry is looked up on every call, so once it is deleted every query answers empty, null
    // or -1.
    QLibraryChunk *entry = LibraryItemIds::itemOf<QLibraryChunk>(m_entryId);
    if (!m_owner || !entry)
        return nullptr;
    QLibraryRows &rows = m_owner->rows();
    // "All Recordings" holds the master rows: read where they are kept.
    if (entry == rows.current().allEntry() || entry->isAllRecordings())
        return &rows.all();
    return &entry->GetAudioDatasList();
}

bool QLibraryPlayOrder::playable(const std::vector<IBaseChunk *> &rows, IBaseChunk *item) const
{
    auto *row = dynamic_cast<QAudioFileChunk *>(item);
    if (!row || row->isDeleted())
        return false;
    const QAudioFileChunk::AudioState state = row->GetAudioState();
    if (state == QAudioFileChunk::AudioRecording || state == QAudioFileChunk::AudioNoFile
        || !m_search.matches(*row))
        return false;
    // The master list needs no further check, because a deleted master already failed the
    // isDeleted test above.
    if (&rows == &m_owner->rows().all())
        return true;
    // An entry that is not shown makes its copies again only when it is
    // shown next: a copy whose recording left the library meanwhile (its
    // file deleted from another entry) is passed over.
    QAudioFileChunk *master = m_owner->rows().masterOf(row->textView(QRowTexts::FilePath));
    return master && !master->isDeleted();
}

bool QLibraryPlayOrder::rowsHold(const std::vector<IBaseChunk *> &rows, const std::string &path) const
{
    // For the master list, the rows' path index answers instead of a scan.
    if (m_owner && &rows == &m_owner->rows().all())
        return m_owner->rows().masterOf(path) != nullptr;
    return findPath(rows, path) < rows.size();
}

QString QLibraryPlayOrder::pathAt(const std::vector<IBaseChunk *> &rows, size_t at) const
{
    // Example: with 5 rows and 2 added files, place 6 is at index 6 - 5 = 1 of m_added, its second
    // file.
    if (at >= rows.size())
        return m_added.at(int(at - rows.size()));
    const auto *row = dynamic_cast<const QAudioFileChunk *>(rows[at]);
    return row ? row->qtext(QRowTexts::FilePath) : QString();
}

bool QLibraryPlayOrder::playableAt(const std::vector<IBaseChunk *> &rows, size_t at) const
{
    if (at < rows.size())
        return playable(rows, rows[at]);
    // An added file plays only while no row of the entry holds its path, so a file that later gets
    // its own row is not played twice.
    return !rowsHold(rows, m_added.at(int(at - rows.size())).toStdString());
}

long QLibraryPlayOrder::placeOfRow(const std::vector<IBaseChunk *> &rows, const IBaseChunk *row, size_t near)
{
    // The bar steps one place on or back, or stays.
    for (size_t at : {near, near + 1, near - 1})
        if (at < rows.size() && rows[at] == row)
            return long(at);
    // A row that has left the list gives -1.
    const auto found = std::find(rows.begin(), rows.end(), row);
    return found == rows.end() ? -1 : long(found - rows.begin());
}

long QLibraryPlayOrder::placeOf(const std::vector<IBaseChunk *> &rows, const QString &path) const
{
    const std::string utf8 = path.toStdString();
    const auto standAtRow = [&](const QAudioFileChunk *row) -> long {
        if (!row || row->textView(QRowTexts::FilePath) != utf8)
            return -1;
        const long at = placeOfRow(rows, row, m_at);
        if (at >= 0) {
            m_at = size_t(at);
            m_atId = row->itemId();
        }
        return at;
    };
    if (m_atId != 0) {
        if (const long at = standAtRow(LibraryItemIds::itemOf<QAudioFileChunk>(m_atId)); at >= 0)
            return at;
    } else if (m_at >= rows.size() && m_added.isAt(int(m_at - rows.size()), path)) {
        return long(m_at);
    }
    const QLibraryCurrent &current = m_owner->rows().current();
    if (current.playingEntry() && current.playingEntry()->itemId() == m_entryId)
        if (const long at = standAtRow(current.playingRow()); at >= 0)
            return at;
    // Only after the bar's row and the playing row miss is every row scanned; a found row becomes
    // the bar's place.
    if (const size_t at = findPath(rows, utf8); at < rows.size())
        return standAtRow(static_cast<const QAudioFileChunk *>(rows[at]));
    const int added = m_added.indexOf(path);
    if (added < 0)
        return -1;
    // An added file has no row, so it is remembered by its place alone, with id 0.
    m_atId = 0;
    m_at = rows.size() + size_t(added);
    return long(m_at);
}

QString QLibraryPlayOrder::stepFrom(const std::vector<IBaseChunk *> &rows, long from, int step) const
{
    // end counts the added files, so stepping forward past the last row goes on into m_added.
    const long end = long(rows.size()) + m_added.size();
    // Example: for rows A (deleted), B and C, stepFrom(0, 1) skips A, returns B and sets m_at to
    // 1. With from at -1, the loop does not run and the result is empty.
    for (long at = from; at >= 0 && at < end; at += step) {
        if (!playableAt(rows, size_t(at)))
            continue;
        m_at = size_t(at);
        const auto *row = m_at < rows.size() ? dynamic_cast<const QAudioFileChunk *>(rows[m_at]) : nullptr;
        m_atId = row ? row->itemId() : 0;
        return pathAt(rows, m_at);
    }
    return QString();
}

void QLibraryPlayOrder::standAt(const QAudioFileChunk *row) const
{
    const std::vector<IBaseChunk *> *list = rows();
    if (!list || !row)
        return;
    const long at = placeOfRow(*list, row, m_at);
    // A row that is not in the list leaves the bar's place as it was.
    if (at < 0)
        return;
    m_at = size_t(at);
    m_atId = row->itemId();
}

QAudioFileChunk *QLibraryPlayOrder::rowOf(const QString &path) const
{
    const std::vector<IBaseChunk *> *list = rows();
    const long at = list ? placeOf(*list, path) : -1;
    // A place among the added files has no row, so null is returned. A null list gives -1, so the
    // list is never read.
    if (at < 0 || size_t(at) >= list->size())
        return nullptr;
    return dynamic_cast<QAudioFileChunk *>((*list)[size_t(at)]);
}

QString QLibraryPlayOrder::first() const
{
    const std::vector<IBaseChunk *> *list = rows();
    return list ? stepFrom(*list, 0, 1) : QString();
}

QString QLibraryPlayOrder::last() const
{
    const std::vector<IBaseChunk *> *list = rows();
    // The search starts at the last added file if there is one, and at the last row otherwise.
    return list ? stepFrom(*list, long(list->size()) + m_added.size() - 1, -1) : QString();
}

QString QLibraryPlayOrder::after(const QString &path) const
{
    const std::vector<IBaseChunk *> *list = rows();
    const long at = list ? placeOf(*list, path) : -1;
    // A path the order does not hold gives an empty result, not the first file.
    return at < 0 ? QString() : stepFrom(*list, at + 1, 1);
}

QString QLibraryPlayOrder::before(const QString &path) const
{
    const std::vector<IBaseChunk *> *list = rows();
    const long at = list ? placeOf(*list, path) : -1;
    // At the first place, at - 1 is -1 and stepFrom finds nothing.
    return at < 0 ? QString() : stepFrom(*list, at - 1, -1);
}

bool QLibraryPlayOrder::contains(const QString &path) const
{
    const std::vector<IBaseChunk *> *list = rows();
    return list && placeOf(*list, path) >= 0;
}

bool QLibraryPlayOrder::isEmpty() const
{
    const std::vector<IBaseChunk *> *list = rows();
    if (!list)
        return true;
    // Where the bar stands is usually a row that plays.
    if (m_atId != 0 && m_at < list->size()) {
        IBaseChunk *standing = (*list)[m_at];
        // The cached place counts only while the row there still carries that id.
        if (standing == LibraryItemIds::find(m_atId) && playable(*list, standing))
            return false;
    }
    const long end = long(list->size()) + m_added.size();
    for (long at = 0; at < end; ++at)
        if (playableAt(*list, size_t(at)))
            return false;
    return true;
}

QStringList QLibraryPlayOrder::paths() const
{
    QStringList paths;
    const std::vector<IBaseChunk *> *list = rows();
    const long end = list ? long(list->size()) + m_added.size() : 0;
    // end is 0 when there is no list, so the list is never read.
    for (long at = 0; at < end; ++at)
        if (playableAt(*list, size_t(at)))
            paths << pathAt(*list, size_t(at));
    return paths;
}

void QLibraryPlayOrder::renamed(const QString &oldPath, const QString &newPath)
{
    // The rows carry their new paths already.
    const int at = m_added.indexOf(oldPath);
    if (at >= 0)
        m_added.replace(at, newPath);
}

void QLibraryPlayOrder::removed(const QStringList &paths)
{
    // The rows are gone already; files added meanwhile go here.
    if (m_added.isEmpty())
        return;
    m_added.removeAll(paths);
    // Removing files shifts the places of those that remain, so a bar standing on an added file is
    // reset to 0, and placeOf then finds its file again by path.
    if (m_atId == 0)
        m_at = 0;
}

void QLibraryPlayOrder::appended(const QStringList &paths)
{
    // A new recording is a master row already; a playlist's copies are
    // made again only when it is next shown, and are looked through only
    // once the bar reaches the files added.
    const std::vector<IBaseChunk *> *list = rows();
    if (!list)
        return;
    // For the master list, a path that a master row already holds is skipped. For a playlist, each
    // new path goes to m_added, and playableAt passes over it once a row of the playlist holds it.
    // A path already in m_added is never added twice.
    const bool masters = &m_owner->rows().all() == list;
    for (const QString &path : paths)
        if (!(masters && rowsHold(*list, path.toStdString())) && !m_added.contains(path))
            m_added.append(path);
}
