/*
 * Presents QBaseDetailsModel's rows as the recordings table, with a count of trailing rows held
 * back from views: rowCount subtracts them, and tellMore reveals them at the end. Each *Around
 * method wraps a caller's change to the underlying rows in the matching begin/end notification, so
 * views and persistent indexes follow. The callback must make exactly the change announced. data
 * maps row texts, state pictures and notes to columns and roles, and flags gives every cell the
 * same flags.
 */
#include "library/qaudiofilemodel.h"

#include "library/qaudiofilechunk.h"
#include "library/qnameeditdelegate.h"
#include "widgetkit/views/qjxitemroles.h"

#include <algorithm>

QAudioFileModel::QAudioFileModel(QObject *parent)
    : QBaseDetailsModel(parent)
{
    setCheckInColumn(-1);
}

QString QAudioFileModel::baseName(const QString &fileName)
{
    // The text from the last dot onward is dropped: "a.b.mp3" gives "a.b", and a name without a
    // dot stays whole.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

QAudioFileChunk *QAudioFileModel::rowItem(const QModelIndex &index)
{
    // Returns null for an invalid index or an item that is not an audio row.
    return dynamic_cast<QAudioFileChunk *>(QNameEditDelegate::itemOfIndex(index));
}

void QAudioFileModel::resetAround(const std::function<void()> &change, int untold)
{
    beginResetModel();
    change();
    // The held-back count is set between the begin and end of the reset, so views re-read rowCount
    // with the new value.
    m_untold = untold;
    endResetModel();
}

void QAudioFileModel::tellMore(int count)
{
    // The request is clamped to what is held back: with 10 held back, tellMore(25) reveals 10.
    count = std::min(count, m_untold);
    if (count <= 0)
        return;
    // The first new row is the shown count before the decrement. For example, with 100 rows and 40
    // held back, tellMore(20) inserts rows 60–79 and leaves 20 held back.
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + count - 1);
    m_untold -= count;
    endInsertRows();
}

int QAudioFileModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat, so any parent index has no rows.
    return parent.isValid() ? 0 : QBaseDetailsModel::rowCount(parent) - m_untold;
}

void QAudioFileModel::insertAround(int at, const std::function<void()> &change)
{
    // One row is announced at the given position, so the change must insert exactly one underlying
    // row there.
    beginInsertRows(QModelIndex(), at, at);
    change();
    endInsertRows();
}

void QAudioFileModel::removeRowsAround(int first, int last, const std::function<void()> &change)
{
    beginRemoveRows(QModelIndex(), first, last);
    change();
    endRemoveRows();
}

// Several runs are removed through one full reset rather than one removal per run. The runs
// signals let listeners act on the exact rows, and the held-back count takes resetAround's
// default.
void QAudioFileModel::removeRunsAround(const Runs &runs, const std::function<void()> &change)
{
    emit runsAboutToBeRemoved(runs);
    resetAround(change);
    emit runsRemoved();
}

void QAudioFileModel::moveAround(int from, int to, const std::function<void()> &change)
{
    // The destination is counted before the move: below the row, one more.
    if (from == to || !beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to)) {
        change();
        return;
    }
    change();
    endMoveRows();
}

void QAudioFileModel::reorderAround(const std::vector<int> &places, const std::function<void()> &change)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // places[i] is the old row that ends up at new row i, and newRowOf inverts that. Places
    // {2,0,1} give newRowOf {1,2,0}. Entries out of range are skipped.
    std::vector<int> newRowOf(places.size(), -1);
    for (size_t i = 0; i < places.size(); ++i)
        if (places[i] >= 0 && size_t(places[i]) < newRowOf.size())
            newRowOf[size_t(places[i])] = int(i);
    change();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before) {
        const int row = index.row() >= 0 && size_t(index.row()) < newRowOf.size()
                            ? newRowOf[size_t(index.row())]
                            : -1;
        // A persistent index whose old row is not named in places becomes invalid.
        after << (row >= 0 ? this->index(row, index.column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QVariant QAudioFileModel::data(const QModelIndex &index, int role) const
{
    auto *item = index.isValid() ? dynamic_cast<QAudioFileChunk *>(
                                       static_cast<IBaseChunk *>(index.internalPointer()))
                                 : nullptr;
    if (!item)
        return QBaseDetailsModel::data(index, role);
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case ColumnName: return baseName(item->qtext(QRowTexts::FileName));
        case ColumnFormat: return item->qtext(QRowTexts::Extension).toUpper();
        case ColumnArtist: return item->qtext(QRowTexts::Artist);
        case ColumnAlbum: return item->qtext(QRowTexts::Album);
        case ColumnDuration: return item->qtext(QRowTexts::PlayTime);
        case ColumnCreated: return item->qtext(QRowTexts::CreateTime);
        default: return QBaseDetailsModel::data(index, role);
        }
    case Qt::DecorationRole:
        if (column == ColumnState) {
            // A paused row falls through to the base data, so it has no picture; the delegate then
            // finds an empty path.
            switch (item->GetAudioState()) {
            case QAudioFileChunk::AudioRecording: return item->recordingIcon();
            case QAudioFileChunk::AudioPlaying: return item->playingIcon();
            case QAudioFileChunk::AudioNoFile: return item->noFileIcon();
            default: break;
            }
        }
        return QBaseDetailsModel::data(index, role);
    case Qt::ToolTipRole:
        // What the row's maker noted about it (a recording left unfinished).
        if (column == ColumnName) {
            const std::string note = item->getToolTipText();
            if (!note.empty())
                return QString::fromStdString(note);
        }
        return QBaseDetailsModel::data(index, role);
    case Qt::TextAlignmentRole:
        if (column == ColumnFormat)
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        return QBaseDetailsModel::data(index, role);
    case Qt::CheckStateRole:
        // No cell offers a check box.
        return QVariant();
    default:
        return QBaseDetailsModel::data(index, role);
    }
}

Qt::ItemFlags QAudioFileModel::flags(const QModelIndex &index) const
{
    // An invalid index has no model, so it gets no flags.
    if (!index.model() || index.row() < 0 || index.column() < 0)
        return Qt::NoItemFlags;
    // Every valid cell can be selected, dragged and dropped onto. ItemIsEditable is not among the
    // flags.
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
}
