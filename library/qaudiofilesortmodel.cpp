#include "library/qaudiofilesortmodel.h"

#include "library/qaudiofilechunk.h"
#include "library/qaudiofilemodel.h"

QAudioFileSortModel::QAudioFileSortModel(QObject *parent)
    : QJXBaseSortModel(parent)
{
    // The rows found are counted by their places in the source, and follow
    // the rows that come, go, move or change: only those are looked at.
    connect(this, &QAbstractProxyModel::sourceModelChanged, this, [this] {
        forgetFound();
        QAbstractItemModel *source = sourceModel();
        if (!source)
            return;
        connect(source, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { foundInserted(first, last); });
        connect(source, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { foundRemoved(first, last); });
        // A row moved makes the view show the rows again: read from the
        // answers, the moved row's taken anew, before that happens.
        connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this,
                [this](const QModelIndex &, int from, int, const QModelIndex &, int to) {
                    foundMoved(from, to);
                });
        connect(source, &QAbstractItemModel::rowsMoved, this, [this] {
            if (!m_movingAnswers)
                return;
            rowCount();
            m_narrowing = false;
            m_movingAnswers = false;
        });
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    foundChanged(topLeft.row(), bottomRight.row());
                });
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            if (!m_takingRuns)
                forgetFound();
        });
        connect(source, &QAbstractItemModel::layoutChanged, this, &QAudioFileSortModel::forgetFound);
        if (auto *rows = qobject_cast<QAudioFileModel *>(source)) {
            connect(rows, &QAudioFileModel::runsAboutToBeRemoved, this, &QAudioFileSortModel::runsAboutToGo);
            connect(rows, &QAudioFileModel::runsRemoved, this, &QAudioFileSortModel::runsGone);
        }
    });
}

bool QAudioFileSortModel::foundHolds(int extraRows) const
{
    const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
    return m_foundValid && m_found.size() + size_t(extraRows) == size_t(rows);
}

bool QAudioFileSortModel::matchesSource(int sourceRow) const
{
    auto *model = qobject_cast<const QBaseDetailsModel *>(sourceModel());
    const QAudioFileChunk *row = model ? QAudioFileChunk::of(model->itemAt(sourceRow)) : nullptr;
    return row && m_search.matches(*row);
}

void QAudioFileSortModel::foundInserted(int first, int last)
{
    if (!foundHolds(last - first + 1)) {
        forgetFound();
        return;
    }
    std::vector<char> come;
    for (int r = first; r <= last; ++r)
        come.push_back(matchesSource(r));
    m_found.insert(m_found.begin() + first, come.begin(), come.end());
}

void QAudioFileSortModel::foundRemoved(int first, int last)
{
    if (!foundHolds(-(last - first + 1))) {
        forgetFound();
        return;
    }
    m_found.erase(m_found.begin() + first, m_found.begin() + last + 1);
}

void QAudioFileSortModel::foundMoved(int from, int to)
{
    // `to` is counted before the move: below the row, one more.
    const int at = to > from ? to - 1 : to;
    if (!foundHolds(0) || size_t(from) >= m_found.size() || size_t(at) >= m_found.size()) {
        forgetFound();
        return;
    }
    // It moves because it changed.
    const char answer = matchesSource(from);
    m_found.erase(m_found.begin() + from);
    m_found.insert(m_found.begin() + at, answer);
    if (m_search.isEmpty())
        return;
    m_finding.clear();
    m_narrowing = true;
    m_movingAnswers = true;
}

void QAudioFileSortModel::foundChanged(int first, int last)
{
    if (!foundHolds(0) || first < 0 || size_t(last) >= m_found.size()) {
        forgetFound();
        return;
    }
    for (int r = first; r <= last; ++r)
        m_found[size_t(r)] = matchesSource(r);
}

void QAudioFileSortModel::runsAboutToGo(const QAudioFileModel::Runs &runs)
{
    m_takingRuns = true;
    if (!foundHolds(0) || m_search.isEmpty()) {
        forgetFound();
        return;
    }
    // The answers of the rows that stay, in their order: the new set of
    // rows is shown by reading them alone.
    size_t write = runs.empty() ? 0 : size_t(runs.front().first);
    size_t read = write;
    for (const auto &[first, last] : runs) {
        while (read < size_t(first))
            m_found[write++] = m_found[read++];
        read = size_t(last) + 1;
    }
    while (read < m_found.size())
        m_found[write++] = m_found[read++];
    m_found.resize(write);
    m_finding.clear();
    m_narrowing = true;
}

void QAudioFileSortModel::runsGone()
{
    // Whoever asked first has had the rows shown; if nobody did, now.
    rowCount();
    m_narrowing = false;
    m_takingRuns = false;
}

void QAudioFileSortModel::setSearchText(const QString &text)
{
    if (text == m_search.text())
        return;
    const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
    // A row without the last text cannot hold one that contains it.
    m_narrowing = m_foundValid && !m_foundFor.isEmpty() && m_found.size() == size_t(rows)
                  && text.toCaseFolded().contains(m_foundFor.toCaseFolded());
    m_search.setText(text);
    m_finding.assign(size_t(rows), 0);
    // One new layout: a filter change announced row by row would take as
    // long as the rows it hides.
    invalidate();
    rowCount(); // the search runs here, whoever asks first
    m_narrowing = false;
    m_found.swap(m_finding);
    m_finding.clear();
    m_foundFor = text;
    m_foundValid = !text.isEmpty();
}

void QAudioFileSortModel::showFound(const QString &text, std::vector<char> found)
{
    const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
    if (found.size() != size_t(rows)) {
        setSearchText(text);
        return;
    }
    m_search.setText(text);
    m_found = std::move(found);
    m_foundFor = text;
    m_foundValid = !text.isEmpty();
    // Only the answers are read: each row costs a look-up.
    m_narrowing = true;
    m_finding.clear();
    invalidate();
    rowCount();
    m_narrowing = false;
}

Qt::ItemFlags QAudioFileSortModel::flags(const QModelIndex &index) const
{
    if (!index.model() || index.row() < 0 || index.column() < 0)
        return Qt::NoItemFlags;
    if (!QAudioFileModel::rowItem(index))
        return Qt::NoItemFlags;
    if (index.column() == QAudioFileModel::ColumnName)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return QSortFilterProxyModel::flags(index);
}

void QAudioFileSortModel::sort(int column, Qt::SortOrder order)
{
    emit orderRequested(column, order);
    emit emitSort(column, order);
}

bool QAudioFileSortModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_search.isEmpty())
        return QJXBaseSortModel::filterAcceptsRow(sourceRow, sourceParent);
    const auto at = size_t(sourceRow);
    if (m_narrowing && at < m_found.size() && !m_found[at])
        return false;
    if (m_narrowing && m_finding.empty() && at < m_found.size())
        return QJXBaseSortModel::filterAcceptsRow(sourceRow, sourceParent);
    const bool found = matchesSource(sourceRow);
    if (at < m_finding.size())
        m_finding[at] = found;
    return found && QJXBaseSortModel::filterAcceptsRow(sourceRow, sourceParent);
}
