#pragma once
// Item model of the recordings table: eight columns over the shown rows,
// each a QAudioFileChunk; the state column answers with picture paths, the
// name column's tool tip with the row's note (IBaseChunk's tool-tip text). The
// rows come in the table's order (library/qlibraryrows.h), which tells the
// model of each change around it.

#include "widgetkit/views/qbasedetailsmodel.h"

#include <functional>
#include <utility>
#include <vector>

class QAudioFileChunk;

class QAudioFileModel : public QBaseDetailsModel
{
    Q_OBJECT
public:
    enum Column {
        ColumnState = 0,
        ColumnName = 1,
        ColumnFormat = 2,
        ColumnArtist = 3,
        ColumnAlbum = 4,
        ColumnDuration = 5,
        ColumnCreated = 6,
        ColumnOperate = 7,
    };

    explicit QAudioFileModel(QObject *parent = nullptr);

    // The file name without its last extension; the whole name without a dot.
    static QString baseName(const QString &fileName);
    // The row's item behind any index of a model that serves the item role.
    static QAudioFileChunk *rowItem(const QModelIndex &index);

    // The shown rows change around the call: as a whole, one row in at
    // `at`, the rows first to last out, one row from `from` to `to` (its
    // index once moved), or all of them into a new order (places[i] is the
    // old index of the row that comes i-th). A new set of rows may leave
    // its last `untold` rows untold: the model shows the rows before them
    // until it is told more. The other changes come with every row told.
    void resetAround(const std::function<void()> &change, int untold = 0);
    // Rows at the end of the list the model does not show yet.
    int untold() const { return m_untold; }
    // The next `count` untold rows are shown (inserted after the others).
    void tellMore(int count);
    // A row left or joined the untold rows (nothing is shown of it).
    void untoldRowGone() { --m_untold; }
    void untoldRowCame() { ++m_untold; }
    void insertAround(int at, const std::function<void()> &change);
    void removeRowsAround(int first, int last, const std::function<void()> &change);
    void moveAround(int from, int to, const std::function<void()> &change);
    void reorderAround(const std::vector<int> &places, const std::function<void()> &change);
    // Runs of rows, first to last, in the list's order.
    using Runs = std::vector<std::pair<int, int>>;
    // Many rows out at once, scattered: a new set of rows to the table (a
    // removal per run would cost the view a pass over all its rows each),
    // told first which rows go, so that what is known of the rows that stay
    // (what the search found, the info line's sums) is kept.
    void removeRunsAround(const Runs &runs, const std::function<void()> &change);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // Around removeRunsAround's new set: the rows of the runs, still there,
    // go; then they went (after the model's reset).
    void runsAboutToBeRemoved(const QAudioFileModel::Runs &runs);
    void runsRemoved();
    // A row's bytes or seconds are about to change (then told as any change
    // of the row): a sum over the rows moves by that row alone. -1 for a
    // row that is not shown.
    void amountsAboutToChange(int row);

private:
    int m_untold = 0;
};
