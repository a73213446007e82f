#include "library/qinfolinetotals.h"

#include "library/qaudiofilechunk.h"
#include "library/qaudiofilemodel.h"
#include "library/qlibraryrows.h"
#include "library/rowpass.h"

#include <QAbstractProxyModel>

#include <algorithm>

QInfoLineTotals::QInfoLineTotals(const QLibraryRows &rows, QAbstractProxyModel *view, QObject *parent)
    : QObject(parent)
    , m_rows(rows)
    , m_view(view)
{
    // Nothing is counted while a change that sums after it is made; rows
    // that went as a new set were counted out as they went.
    connect(view, &QAbstractItemModel::modelReset, this, [this] {
        if (m_holds > 0)
            return;
        const bool counted = m_takingRuns && m_runsCounted;
        settleTold();
        if (counted && m_count == m_view->rowCount() && !amountsMoved())
            emit changed();
        else
            recount();
    });
    // The same rows in another order count the same.
    connect(view, &QAbstractItemModel::layoutChanged, this, [this] {
        if (m_holds > 0)
            return;
        const bool told = settleTold();
        if (m_view->rowCount() != m_count || amountsMoved())
            recount();
        else if (told)
            emit changed();
    });
    connect(view, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        if (m_holds > 0)
            return;
        countRows(first, last, 1);
        settleTold();
        if (amountsMoved())
            recount();
        else
            emit changed();
    });
    // Counted out while the rows are still there.
    connect(view, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                if (m_holds == 0)
                    countRows(first, last, -1);
            });
    connect(view, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_holds > 0)
            return;
        settleTold();
        if (amountsMoved() || m_count != m_view->rowCount())
            recount();
        else
            emit changed();
    });
    // A row's size and length change as its recording completes.
    connect(view, &QAbstractItemModel::dataChanged, this, [this] {
        if (m_holds > 0)
            return;
        const bool told = settleTold();
        if (amountsMoved())
            recount();
        else if (told)
            emit changed();
    });
    watchSource(view->sourceModel());
    connect(view, &QAbstractProxyModel::sourceModelChanged, this,
            [this] { watchSource(m_view->sourceModel()); });
}

void QInfoLineTotals::watchSource(QAbstractItemModel *source)
{
    auto *rows = qobject_cast<QAudioFileModel *>(source);
    if (!rows)
        return;
    connect(rows, &QAudioFileModel::runsAboutToBeRemoved, this, &QInfoLineTotals::runsAboutToGo,
            Qt::UniqueConnection);
    connect(rows, &QAudioFileModel::runsRemoved, this, [this] { m_takingRuns = false; });
    connect(rows, &QAudioFileModel::amountsAboutToChange, this, &QInfoLineTotals::amountsAboutToChange,
            Qt::UniqueConnection);
}

void QInfoLineTotals::recountAround(const std::function<void()> &change)
{
    ++m_holds;
    change();
    if (--m_holds == 0)
        recount();
}

void QInfoLineTotals::takeAround(const std::function<void()> &change, const std::optional<Sums> &sums)
{
    ++m_holds;
    change();
    if (--m_holds > 0)
        return;
    if (!sums || sums->count != m_view->rowCount()) {
        recount();
        return;
    }
    m_amountsSeen = QHistoryChunk::amountsGeneration();
    m_changingTold = false;
    m_changing.clear();
    m_count = sums->count;
    m_bytes = sums->bytes;
    m_seconds = sums->seconds;
    emit changed();
}

int QInfoLineTotals::viewRowOf(const QAudioFileChunk *row) const
{
    const std::vector<IBaseChunk *> &shown = m_rows.shown();
    const auto at = std::find(shown.begin(), shown.end(), row);
    QAbstractItemModel *source = m_view->sourceModel();
    if (at == shown.end() || !source)
        return -1;
    return m_view->mapFromSource(source->index(int(at - shown.begin()), 0)).row();
}

bool QInfoLineTotals::amountsMoved() const
{
    return QHistoryChunk::amountsGeneration() != m_amountsSeen;
}

bool QInfoLineTotals::settleTold()
{
    if (!m_changingTold)
        return false;
    // The row told about changed: it counts again alone, with its new
    // amounts, where it is shown now.
    m_changingTold = false;
    QAudioFileChunk *row = m_changing.get();
    m_changing.clear();
    const bool shown = row && viewRowOf(row) >= 0;
    if (shown != m_changingCounted)
        m_count += shown ? 1 : -1;
    if (shown)
        countRow(row, 1);
    if (m_amountsAtTold == m_amountsSeen)
        m_amountsSeen = QHistoryChunk::amountsGeneration();
    return true;
}

void QInfoLineTotals::amountsAboutToChange(int sourceRow)
{
    if (m_holds > 0)
        return;
    settleTold();
    QAbstractItemModel *source = m_view->sourceModel();
    const QModelIndex at = source && sourceRow >= 0 ? source->index(sourceRow, 0) : QModelIndex();
    QAudioFileChunk *row = QAudioFileModel::rowItem(at);
    // Sums behind already are summed again anyway.
    if (amountsMoved())
        return;
    m_changingCounted = row && m_view->mapFromSource(at).isValid();
    if (m_changingCounted)
        countRow(row, -1);
    m_changingTold = true;
    m_changing = row;
    m_amountsAtTold = m_amountsSeen;
}

void QInfoLineTotals::runsAboutToGo(const std::vector<std::pair<int, int>> &runs)
{
    m_takingRuns = true;
    m_runsCounted = false;
    QAbstractItemModel *source = m_view->sourceModel();
    if (m_holds > 0 || !source || amountsMoved())
        return;
    // Counted out while the rows and the view's places of them are there.
    for (const auto &[first, last] : runs) {
        for (int r = first; r <= last; ++r) {
            const QModelIndex at = source->index(r, 0);
            if (m_view->mapFromSource(at).isValid())
                countOut(QAudioFileModel::rowItem(at));
        }
    }
    m_runsCounted = true;
}

void QInfoLineTotals::countRow(const QAudioFileChunk *row, int sign)
{
    if (!row)
        return;
    // Bytes as read from the disk: the size texts come in two kinds.
    m_bytes += sign * row->GetFileBytes();
    m_seconds += sign * row->playSeconds();
}

void QInfoLineTotals::countOut(const QAudioFileChunk *row)
{
    --m_count;
    // The row told about has its amounts out already.
    if (m_changingTold && row && row == m_changing.get())
        m_changingCounted = false;
    else
        countRow(row, -1);
}

bool QInfoLineTotals::showsAsKept() const
{
    // The view sorts nothing: as many rows as its source are the same rows.
    QAbstractItemModel *source = m_view->sourceModel();
    return source && m_view->rowCount() == source->rowCount()
           && size_t(source->rowCount()) <= m_rows.shown().size();
}

void QInfoLineTotals::countRows(int first, int last, int sign)
{
    if (sign > 0 && showsAsKept()) {
        // A part of a long list told: its rows read where they are kept.
        m_count += last - first + 1;
        RowPass::forEach(m_rows.shown(), size_t(first), size_t(last) + 1, RowPass::Rows,
                         [this](IBaseChunk *item) {
                             const QAudioFileChunk *row = QAudioFileChunk::of(item);
                             // The row told about is counted with its new amounts once settled.
                             if (m_changingTold && row && row == m_changing.get())
                                 m_changingCounted = true;
                             else
                                 countRow(row, 1);
                         });
        return;
    }
    for (int r = first; r <= last; ++r) {
        const QAudioFileChunk *row = QAudioFileModel::rowItem(m_view->index(r, 0));
        if (sign < 0) {
            countOut(row);
            continue;
        }
        ++m_count;
        // The row told about is counted with its new amounts once settled.
        if (m_changingTold && row && row == m_changing.get())
            m_changingCounted = true;
        else
            countRow(row, 1);
    }
}

void QInfoLineTotals::recount()
{
    m_amountsSeen = QHistoryChunk::amountsGeneration();
    m_changingTold = false;
    m_changing.clear();
    m_count = m_view->rowCount();
    m_bytes = 0;
    m_seconds = 0;
    const auto add = [this](IBaseChunk *item) {
        if (auto *row = QAudioFileChunk::of(item)) {
            m_bytes += row->GetFileBytes();
            m_seconds += row->playSeconds();
        }
    };
    const std::vector<IBaseChunk *> &shown = m_rows.shown();
    // Without a search the view shows the rows as they are kept (those the
    // model is told so far).
    if (showsAsKept()) {
        RowPass::forEach(shown, 0, size_t(m_count), RowPass::Rows, add);
    } else {
        for (int r = 0; r < m_count; ++r) {
            const int source = m_view->mapToSource(m_view->index(r, 0)).row();
            if (source >= 0 && size_t(source) < shown.size())
                add(shown[size_t(source)]);
        }
    }
    emit changed();
}
