#pragma once
// Playing rows of the recordings table: a row's play button, a double click
// or the panel's Play start the playback bar on the shown rows; the bar's
// file and play state come back and are shown on the playing row.

#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QAudioFileChunk;
class QAudioFileSortModel;
class QAudioFileTableView;
class QLibraryChunk;
class QLibraryPlayOrder;
class QLibraryRows;
class QPlayOrder;

class QLibraryPlayback : public QObject
{
    Q_OBJECT
public:
    QLibraryPlayback(QLibraryRows &rows, QAudioFileTableView *view, QAudioFileSortModel *sortModel,
                     QObject *parent = nullptr);
    ~QLibraryPlayback() override;

    QLibraryRows &rows() const { return m_rows; }
    // The order the bar was last given; null before the first play.
    const QLibraryPlayOrder *playOrder() const { return m_order.get(); }

signals:
    // The entry the bar plays from; 0 for none.
    void emitPlayingList(quint64 entryId);
    // The bar plays the entry's rows in this order from now on.
    void emitPlayOrder(std::shared_ptr<QPlayOrder> order);
    void emitPlayingFilePath(QString path);
    void emitPlayOrPause(bool bPlay);
    void emitPlayOrRecord(bool bPlay);

public slots:
    // Plays the row, or pauses or resumes it when it is the playing row.
    void OnPlayItem(const QModelIndex &index);
    void OnPauseItem(const QModelIndex &index);
    // The panel's Play: the entry's shown rows become the play list.
    void OnSetPlayingLibChunk(quint64 entryId);
    // The bar's file, state and the end of its list.
    void OnChangPlayingFile(QString playingFilePath);
    void OnSetPlayOrPauseState(bool bPlay);
    void OnFinishPlayList();

private:
    // The entry's rows the table's search finds, in the table's order: a
    // new order for the bar, read from the rows as it steps through them.
    std::shared_ptr<QLibraryPlayOrder> orderOf(QLibraryChunk *entry);
    // The playing entry's row of the file: where the bar stands in its
    // order (the next or previous track), and only then looked for.
    QAudioFileChunk *playingRowOf(const QString &path);
    // The row plays (or the old one stops): its state picture follows.
    void setPlaying(QAudioFileChunk *row, int state);

    QLibraryRows &m_rows;
    QPointer<QAudioFileTableView> m_view;
    QPointer<QAudioFileSortModel> m_sortModel;
    std::shared_ptr<QLibraryPlayOrder> m_order;
};
