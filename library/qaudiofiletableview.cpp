/*
 * Shows the recordings table as a table that selects whole rows, drags its selection out as a
 * QAudioFileMimeData of item ids plus the membership, ignores every drop, and refuses presses on
 * rows whose item is disabled. Each paint also checks setRowsComplete's flag: the first paint once
 * it holds emits paintedWhole, and the first one with at least one row may print a start-up line
 * with the peak memory and quit the application.
 */
#include "library/qaudiofiletableview.h"

#include "library/qaudiofilechunk.h"
#include "library/qaudiofilemimedata.h"
#include "library/qaudiofilemodel.h"
#include "library/qnameeditdelegate.h"
#include "widgetkit/views/ibasechunk.h"
#include "widgetkit/views/qjxitemroles.h"

#include <QCoreApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QFile>
#include <QTimer>

#include <cstdio>

QAudioFileTableView::QAudioFileTableView(QWidget *parent)
    : QJXTableView(parent)
{
    // Dragging is switched on so that startDrag is reached; the drop handlers below still refuse
    // everything that comes in.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Mouse tracking delivers mouseMoveEvent with no button held, which the cursor change over the
    // name cell needs.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

QMimeData *QAudioFileTableView::selectionMimeData() const
{
    if (!selectionModel())
        return nullptr;
    QList<quint64> ids;
    for (const QModelIndex &index : selectionModel()->selectedRows(QAudioFileModel::ColumnName)) {
        const QAudioFileChunk *row = QAudioFileModel::rowItem(index);
        // One selected row without an item drops the whole payload, so no drag ever carries only
        // part of the selection.
        if (!row)
            return nullptr;
        ids << row->itemId();
    }
    return new QAudioFileMimeData(ids, m_membership);
}

QList<QAudioFileChunk *> QAudioFileTableView::selectedRows() const
{
    QList<QAudioFileChunk *> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &index : selectionModel()->selectedRows(QAudioFileModel::ColumnName))
        if (QAudioFileChunk *row = QAudioFileModel::rowItem(index))
            rows << row;
    return rows;
}

void QAudioFileTableView::startDrag(Qt::DropActions)
{
    if (!m_membership)
        return;
    QMimeData *mime = selectionMimeData();
    if (!mime)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // Copy is the default when a target accepts both actions; the QDrag is parented to the view.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

static long peakMemoryKib()
{
    // Reads the process's high-water resident memory from the Linux status file, -1 when the file
    // cannot be opened or has no VmHWM line. For "VmHWM:   123456 kB", the text after the
    // six-character label is trimmed and its first space-separated field gives 123456.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void QAudioFileTableView::paintEvent(QPaintEvent *event)
{
    QJXTableView::paintEvent(event);
    // Fires once, even for an empty model, while m_paintedRows below waits for a paint that has
    // rows.
    if (m_rowsComplete && !m_paintedWhole) {
        m_paintedWhole = true;
        emit paintedWhole();
    }
    if (m_paintedRows || !m_rowsComplete || !model() || model()->rowCount() == 0)
        return;
    m_paintedRows = true;
    // The start-up benchmark times the program from exec to this moment,
    // the first rows on screen, and then lets it go. The peak memory goes
    // with the line: read later, it could miss a process that has quit.
    if (!qEnvironmentVariableIsEmpty("VELMORA_STARTUP_MARK")) {
        std::fprintf(stdout, "velmora-startup: table painted, peak %ld KiB\n", peakMemoryKib());
        std::fflush(stdout);
        // Queued, so the paint in progress completes before the event loop ends.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
}

void QAudioFileTableView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid()) {
        IBaseChunk *row = QNameEditDelegate::itemOfIndex(index);
        // The press is swallowed whole: no selection, current-row change or drag start on a
        // disabled row.
        if (row && !row->getEnable())
            return;
    }
    QJXTableView::mousePressEvent(event);
}

void QAudioFileTableView::mouseReleaseEvent(QMouseEvent *event)
{
    QJXTableView::mouseReleaseEvent(event);
}

void QAudioFileTableView::mouseMoveEvent(QMouseEvent *event)
{
    QJXTableView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->pos());
    // The I-beam shows only over the current row's name cell; anywhere else the arrow is set back.
    const bool overName = index.isValid() && index.column() == QAudioFileModel::ColumnName
                          && index.row() == currentIndex().row();
    viewport()->setCursor(overName ? Qt::IBeamCursor : Qt::ArrowCursor);
}

// Nothing is ever dropped on the recordings table.
void QAudioFileTableView::dragEnterEvent(QDragEnterEvent *event)
{
    event->ignore();
}

void QAudioFileTableView::dragMoveEvent(QDragMoveEvent *event)
{
    event->ignore();
}

void QAudioFileTableView::dragLeaveEvent(QDragLeaveEvent *) {}

void QAudioFileTableView::dropEvent(QDropEvent *event)
{
    event->ignore();
}
