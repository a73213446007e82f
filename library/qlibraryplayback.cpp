/*
 * Keeps the recordings table and the playback bar in step. A play from the table or from the panel
 * builds a QLibraryPlayOrder for the entry, keeps it in m_order and sends it to the bar. The bar
 * then reports the file it moved to, its play or pause state and the end of its list, and each
 * report sets the state picture of the playing row through setPlaying. The playing entry and
 * playing row live in the rows' current state, which other parts share. A reported file finds its
 * row only while m_order belongs to the playing entry.
 */
#include "library/qlibraryplayback.h"

#include "library/qaudiofilechunk.h"
#include "library/qaudiofilemodel.h"
#include "library/qaudiofilesortmodel.h"
#include "library/qaudiofiletableview.h"
#include "library/qlibrarychunk.h"
#include "library/qlibraryrows.h"
#include "library/qlibraryplayorder.h"

#include <QFileInfo>

QLibraryPlayback::QLibraryPlayback(QLibraryRows &rows, QAudioFileTableView *view,
                                   QAudioFileSortModel *sortModel, QObject *parent)
    : QObject(parent)
    , m_rows(rows)
    , m_view(view)
    , m_sortModel(sortModel)
{
}

QLibraryPlayback::~QLibraryPlayback() = default;

// A null row is ignored, so callers can pass the playing row without checking it, as on the first
// play when there is none.
void QLibraryPlayback::setPlaying(QAudioFileChunk *row, int state)
{
    if (!row)
        return;
    row->SetAudioState(QAudioFileChunk::AudioState(state));
    m_rows.rowChanged(row);
}

std::shared_ptr<QLibraryPlayOrder> QLibraryPlayback::orderOf(QLibraryChunk *entry)
{
    // The search the table shows the entry with; none for another entry.
    const QRowSearch search = entry == m_rows.current().shownEntry() ? m_sortModel->search() : QRowSearch();
    // The order keeps only the entry's id and looks the entry up on each read, so it yields
    // nothing once the entry is gone.
    return std::make_shared<QLibraryPlayOrder>(this, entry->itemId(), search);
}

QAudioFileChunk *QLibraryPlayback::playingRowOf(const QString &path)
{
    QLibraryChunk *entry = m_rows.current().playingEntry();
    // A row is found only through the order the bar was given: if that order was made for an entry
    // other than the playing one, no row is marked as playing.
    if (!entry || !m_order || m_order->entryId() != entry->itemId())
        return nullptr;
    return m_order->rowOf(path);
}

void QLibraryPlayback::OnSetPlayingLibChunk(quint64 entryId)
{
    // An id whose entry is gone starts nothing.
    QLibraryChunk *entry = LibraryItemIds::itemOf<QLibraryChunk>(entryId);
    if (!entry)
        return;
    QLibraryCurrent &current = m_rows.current();
    // Play on the entry that is already playing only resumes a paused row; a row that is playing
    // or stopped is left alone, and no new order is made.
    if (entry == current.playingEntry() && current.playingRow()) {
        if (current.playingRow()->GetAudioState() == QAudioFileChunk::AudioPause) {
            setPlaying(current.playingRow(), QAudioFileChunk::AudioPlaying);
            emit emitPlayOrPause(true);
            emit emitPlayOrRecord(true);
        }
        return;
    }
    // An entry with no rows keeps the bar's current order and the current playing entry.
    if (entry->GetAudioDatasList().empty())
        return;
    // The rows the table finds; with nothing playable among them, nothing
    // is played.
    std::shared_ptr<QLibraryPlayOrder> order = orderOf(entry);
    const QString first = order->first();
    if (first.isEmpty())
        return;
    // The order and the playing entry change only after a playable first file is found, so a Play
    // that finds nothing leaves the bar's list untouched. Both must be set before the call below,
    // because playingRowOf finds a row only when m_order's entry is the playing entry.
    m_order = order;
    current.setPlayingEntry(entry);
    OnChangPlayingFile(first);
    emit emitPlayOrder(order);
    emit emitPlayingFilePath(first);
    emit emitPlayOrPause(true);
    emit emitPlayOrRecord(true);
}

void QLibraryPlayback::OnChangPlayingFile(QString playingFilePath)
{
    QLibraryCurrent &current = m_rows.current();
    // A file that no longer exists on disk is not marked as playing.
    if (!current.playingEntry() || !QFileInfo::exists(playingFilePath))
        return;
    QAudioFileChunk *row = playingRowOf(playingFilePath);
    if (!row)
        return;
    // The old row goes back to normal before the new one plays, so only one row shows as playing.
    if (current.playingRow() && current.playingRow() != row)
        setPlaying(current.playingRow(), QAudioFileChunk::AudioNormal);
    setPlaying(row, QAudioFileChunk::AudioPlaying);
    current.setPlayingRow(row);
    emit emitPlayingList(current.playingEntry()->itemId());
}

void QLibraryPlayback::OnSetPlayOrPauseState(bool bPlay)
{
    // With no playing row, the bar's state is dropped.
    if (QAudioFileChunk *row = m_rows.current().playingRow())
        setPlaying(row, bPlay ? QAudioFileChunk::AudioPlaying : QAudioFileChunk::AudioPause);
}

void QLibraryPlayback::OnFinishPlayList()
{
    QLibraryCurrent &current = m_rows.current();
    if (QAudioFileChunk *row = current.playingRow()) {
        current.setPlayingRow(nullptr);
        setPlaying(row, QAudioFileChunk::AudioNormal);
    }
}

void QLibraryPlayback::OnPlayItem(const QModelIndex &index)
{
    QLibraryCurrent &current = m_rows.current();
    // No row can be played while nothing is shown or while a recording runs.
    if (m_rows.shown().empty() || !current.shownEntry() || current.recordingRow())
        return;
    QAudioFileChunk *item = QAudioFileModel::rowItem(index);
    // A deleted row, or one whose file is gone from disk, is refused.
    if (!item || item->isDeleted() || !QFileInfo::exists(item->qtext(QRowTexts::FilePath)))
        return;
    // A new order is made when the shown entry is not the playing one, or when the kept order
    // belongs to another entry. Otherwise the kept order stays, and with it the place where the
    // bar stands.
    if (current.shownEntry() != current.playingEntry() || !m_order
        || m_order->entryId() != current.shownEntry()->itemId()) {
        m_order = orderOf(current.shownEntry());
        emit emitPlayOrder(m_order);
        current.setPlayingEntry(current.shownEntry());
    } else {
        // A row played from the table is among the rows it finds now.
        m_order->setSearch(m_sortModel->search());
    }
    emit emitPlayingList(current.playingEntry()->itemId());
    const QAudioFileChunk::AudioState state = item->GetAudioState();
    // The recording row and a row with no file only make their entry the playing list; by this
    // point the order and the playing entry have already changed.
    if (state == QAudioFileChunk::AudioRecording || state == QAudioFileChunk::AudioNoFile)
        return;
    bool play = true;
    // Example: A is playing and B is clicked, so A goes back to normal, B plays and the bar gets
    // B's path. Clicking B again pauses it, and a third click resumes it.
    if (item != current.playingRow()) {
        setPlaying(current.playingRow(), QAudioFileChunk::AudioNormal);
        setPlaying(item, QAudioFileChunk::AudioPlaying);
        current.setPlayingRow(item);
        // The next track is looked for beside it.
        m_order->standAt(item);
        emit emitPlayingFilePath(item->qtext(QRowTexts::FilePath));
    } else if (state == QAudioFileChunk::AudioPlaying) {
        setPlaying(item, QAudioFileChunk::AudioPause);
        play = false;
    } else if (state == QAudioFileChunk::AudioPause) {
        setPlaying(item, QAudioFileChunk::AudioPlaying);
    } else {
        // The playing row stopped by the bar: the bar plays it again.
        emit emitPlayOrRecord(true);
        m_view->selectRow(index.row());
        return;
    }
    emit emitPlayOrPause(play);
    emit emitPlayOrRecord(true);
    m_view->selectRow(index.row());
}

void QLibraryPlayback::OnPauseItem(const QModelIndex &index)
{
    QAudioFileChunk *item = QAudioFileModel::rowItem(index);
    if (!item)
        return;
    // Only the playing row can be paused; a pause on any other row is ignored.
    if (item == m_rows.current().playingRow()) {
        setPlaying(item, QAudioFileChunk::AudioPause);
        emit emitPlayOrPause(false);
    }
}
