/*
 * Builds the recordings table pane and wires its parts together. The constructor makes the view,
 * label and search field, styles them, chains the source model through the sort model into the
 * view, and then creates the parts, each handed the shared rows and controls. connectParts joins
 * the parts' signals, and the loader reads the history on a worker while the view stays marked
 * incomplete until every history row has been joined and told to the model. The destructor works
 * in reverse order: parts first, then the view's and rows' links to the models, then the models.
 * resetControlLocation places the table above a 25-pixel band and refits the columns.
 */
#include "library/qfilelistwgt.h"

#include "common/qianyutil.h"
#include "editor/qvideoeditingdlg.h"
#include "library/librarymetatypes.h"
#include "library/qaudiofiledelegate.h"
#include "library/qaudiofilemodel.h"
#include "library/qaudiofilesortmodel.h"
#include "library/qaudiofiletableview.h"
#include "library/qaudiolistheader.h"
#include "library/qlibrarydeletion.h"
#include "library/qlibraryediting.h"
#include "library/qlibraryloader.h"
#include "library/qlibraryplayback.h"
#include "library/qlibraryrenaming.h"
#include "library/qlibrarytablecontroller.h"
#include "library/qlibrarytablemenu.h"
#include "library/qplaylistmembership.h"
#include "library/qrecordingrows.h"
#include "media/jxrecognizeraudiotaginfo.h"
#include "media/veaudiotaginfo.h"
#include "widgetkit/qinitctrlstyle.h"
#include "widgetkit/qjxlineedit.h"
#include "widgetkit/qjxscrollbar.h"
#include "widgetkit/views/qjxstylebutton.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace {
QString resource(const char *name)
{
    return QIAnyUtil::getResourcePath() + QLatin1String(name);
}
} // namespace

QFileListWgt::QFileListWgt(QWidget *parent)
    : QJXWidget(parent, DlgPane)
{
    // The types are registered before any part exists, so signals that carry them can be queued
    // across threads from the first one sent.
    LibraryMetaTypes::registerAll();
    JXRecognizerAudioTagInfo::registerMetaType();
    qRegisterMetaType<VEAudioTagInfo>("VEAudioTagInfo");
    setObjectName(QStringLiteral("QFileListWgt"));
    resize(532, 390);
    setWindowTitle(QStringLiteral("Form"));
    m_tbViewFile = new QAudioFileTableView(this);
    m_tbViewFile->setDragEnabled(true);
    m_tbViewFile->setDragDropMode(QAbstractItemView::DragOnly);
    m_tbViewFile->setLibraryMembership(&m_rows);
    m_lblListInfo = new QLabel(QStringLiteral("TextLabel"), this);
    m_leSearch = new QJXLineEdit(this);
    // Order matters: InitHeader hands the view the scroll bars made in InitCtrl and sorts through
    // the sort model made in InitView.
    InitCtrl();
    InitView();
    InitHeader();

    // The parts come after the widgets and models, which they receive as pointers; deletion is
    // made before renaming, which is given it.
    m_controller = new QLibraryTableController(m_rows, m_controls, m_tbViewFile, m_pSortModel, m_lblListInfo,
                                               m_leSearch, this);
    m_menu = new QLibraryTableMenu(m_rows, m_tbViewFile, this, this);
    m_loader = new QLibraryLoader(m_rows, m_controls, this, this);
    m_recordings = new QRecordingRows(m_rows, m_controls, this, this);
    m_deletion = new QLibraryDeletion(m_rows, m_tbViewFile, this, this);
    m_membership = new QPlaylistMembership(m_rows, m_tbViewFile, this);
    m_playback = new QLibraryPlayback(m_rows, m_tbViewFile, m_pSortModel, this);
    m_editing = new QLibraryEditing(m_rows, m_controls, m_tbViewFile, m_pSortModel, this, this);
    m_renaming = new QLibraryRenaming(m_rows, m_deletion, this);
    // Connected before the loader starts, so its historyJoined cannot be sent with no receiver.
    connectParts();

    // The history is read on a worker: the window shows at once, and the
    // rows join in one go when read.
    m_tbViewFile->setRowsComplete(false);
    m_loader->start();
    // The info line is filled before the history has joined; OnHistoryJoined later updates it.
    m_controller->DisplayListInfo();
    setMouseTracking(true);
}

QFileListWgt::~QFileListWgt()
{
    // The parts go while the rows they act on are still here; the view lets
    // go of the model before the model goes.
    delete m_loader;
    // The loader goes first, before any part its signals reach.
    delete m_editing;
    delete m_menu;
    for (QObject *part : std::initializer_list<QObject *>{m_controller, m_recordings, m_deletion,
                                                          m_membership, m_playback, m_renaming})
        delete part;
    // The view drops the sort model before the delegate and the sort model are deleted, although
    // both are the view's children.
    m_tbViewFile->setModel(nullptr);
    delete m_pDelegate;
    delete m_pSortModel;
    // The rows forget the model before the unique_ptr frees it; m_rows itself outlives this body
    // as a member.
    m_rows.setModel(nullptr);
    m_pAudioModel.reset();
}

void QFileListWgt::InitCtrl()
{
    QInitCtrlStyle::InitFont(m_lblListInfo, 12);
    QInitCtrlStyle::InitPalette(m_lblListInfo, QPalette::WindowText, QColor(91, 91, 91));
    m_lblListInfo->setText(tr("0 Audios, 0 B, 0 Seconds"));
    m_lblListInfo->adjustSize();
    QInitCtrlStyle::InitSearchEdit(m_leSearch);
    m_leSearch->setPlaceholderText(tr("Search"));
    m_pHScrollBar = new QJXScrollBar(Qt::Horizontal, this);
    m_pVScrollBar = new QJXScrollBar(Qt::Vertical, this);
    // Both bars get the same style, with a 12-pixel extent.
    for (QJXScrollBar *bar : {m_pHScrollBar, m_pVScrollBar}) {
        QInitCtrlStyle::InitJxScrollBar(bar);
        QJXScrollBarStyleAttribute attribute = bar->styleAttribute();
        attribute.extent = 12;
        bar->setStyleAttribute(attribute);
    }
}

void QFileListWgt::InitView()
{
    // The model is owned here, not by a Qt parent; the rows, the sort model and the view only hold
    // its raw pointer.
    m_pAudioModel = std::make_unique<QAudioFileModel>();
    m_pAudioModel->setHeaderList({QString(), QStringLiteral("File Name"), QStringLiteral("Format"),
                                  QStringLiteral("Artist"), QStringLiteral("Album"),
                                  QStringLiteral("Duration"), QStringLiteral("Created Time"), QString()});
    m_rows.setModel(m_pAudioModel.get());

    m_pSortModel = new QAudioFileSortModel(m_tbViewFile);
    m_pSortModel->setSourceModel(m_pAudioModel.get());
    m_pSortModel->setDynamicSortFilter(true);
    // A key column of -1 makes the search filter match against every column.
    m_pSortModel->setFilterKeyColumn(-1);
    m_pSortModel->setItemBgColor(QColor(44, 44, 44), QColor(44, 44, 44));
    m_pSortModel->setHoverBgColor(QColor(52, 52, 52), QColor(250, 237, 237));
    m_pSortModel->setItemTextColor(QColor(250, 237, 237), QColor(250, 237, 237));
    m_tbViewFile->setModel(m_pSortModel);
    m_tbViewFile->setSourceModel(m_pAudioModel.get());
    m_tbViewFile->setSortModel(m_pSortModel);

    m_pDelegate = new QAudioFileDelegate(m_tbViewFile);
    m_pDelegate->setSelectedTextColor(QColor(250, 237, 237));
    m_pDelegate->setSelectedBackgroundColor(QColor(72, 68, 67));
    m_pDelegate->setBottomLineColor(QColor(20, 20, 20));
    // The delegate paints the row buttons that m_controls supplies; their clicks are connected in
    // connectParts.
    m_pDelegate->addButtonWidget(m_controls.operateControl());
    m_tbViewFile->setStyleDelegate(m_pDelegate);
    // One delegate both paints the rows and edits them.
    m_tbViewFile->setItemDelegate(m_pDelegate);
}

void QFileListWgt::InitHeader()
{
    m_pHeader = new QAudioListHeader(Qt::Horizontal, this);
    m_pHeader->setMouseTracking(true);
    m_pHeader->setBackgroundImage(resource("/image/FileList/header_bg.png"));
    m_pHeader->setSlipImage(resource("/image/FileList/header_slip.png"));
    m_pHeader->setSelBackgroundImage(resource("/image/FileList/header_select_bg.png"));
    m_pHeader->setOrderFlagsImage(resource("/image/FileList/order_flag_up.png"));
    m_pHeader->setFixedHeight(26);
    m_pHeader->setTextColor(QColor(250, 237, 237));
    m_pHeader->setSectionsClickable(true);
    m_pHeader->setCheckVisable(false);
    m_pHeader->setStretchLastSection(true);
    m_pHeader->setFont(m_tbViewFile->font());
    m_tbViewFile->setHorizontalHeader(m_pHeader);
    m_pHeader->setDefaultSectionSize(25);

    // One starting width per model column, eight in all; column 0 stays at 30 because it is fixed
    // and 30 is also the minimum.
    const int widths[8] = {30, 180, 60, 60, 60, 60, 120, 60};
    for (int c = 0; c < 8; ++c)
        m_tbViewFile->setColumnWidth(c, widths[c]);
    m_tbViewFile->setTextElideMode(Qt::ElideRight);
    // The rows are kept in this order from the start: the header only shows it.
    m_tbViewFile->setSortingEnabled(true);
    // Newest first: the created column is sorted in descending order.
    m_tbViewFile->sortByColumn(QAudioFileModel::ColumnCreated, Qt::DescendingOrder);
    m_pHeader->setSectionResizeMode(0, QHeaderView::Fixed);
    m_pHeader->setMinimumSectionSize(30);
    m_tbViewFile->verticalHeader()->setDefaultSectionSize(26);
    m_tbViewFile->verticalHeader()->hide();
    m_tbViewFile->setShowGrid(false);
    m_tbViewFile->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tbViewFile->setHorizontalScrollBar(m_pHScrollBar);
    m_tbViewFile->setVerticalScrollBar(m_pVScrollBar);
    m_tbViewFile->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tbViewFile->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A cell is edited only by clicking it once it is already selected.
    m_tbViewFile->setEditTriggers(QAbstractItemView::SelectedClicked);
    m_tbViewFile->setStyleSheet(
        QStringLiteral("QTableView{border:none;background:%1;}").arg(QColor(44, 44, 44).name()));
}

void QFileListWgt::connectParts()
{
    // The rows' own controls and the view.
    connect(m_controls.playButton(), &QJXStyleButton::emitClickIndex, m_playback,
            &QLibraryPlayback::OnPlayItem);
    connect(m_controls.pauseButton(), &QJXStyleButton::emitClickIndex, m_playback,
            &QLibraryPlayback::OnPauseItem);
    connect(m_controls.deleteButton(), &QJXStyleButton::emitClickIndex, m_deletion,
            &QLibraryDeletion::OnDeleteItem);
    connect(m_controls.editButton(), &QJXStyleButton::emitClickIndex, m_editing, &QLibraryEditing::OnEditItem);
    // A double-click plays the row through the same slot as its Play button.
    connect(m_tbViewFile, &QAbstractItemView::doubleClicked, m_playback, &QLibraryPlayback::OnPlayItem);
    connect(m_pDelegate, &QAudioFileDelegate::emitChangeName, m_renaming, &QLibraryRenaming::OnRenameFile);
    // The editor's pictures are decoded on a worker once a row is pointed
    // at, as its Edit button is before any edit: opening the editor then
    // builds its controls only, and a library only looked at or recorded
    // into never holds them (3 MB).
    connect(m_tbViewFile, &QAbstractItemView::entered, this, [] { QVideoEditingDlg::preparePictures(); });

    // The context menu.
    connect(m_menu, &QLibraryTableMenu::playRequested, m_playback, &QLibraryPlayback::OnPlayItem);
    connect(m_menu, &QLibraryTableMenu::addToListRequested, m_membership,
            &QPlaylistMembership::OnAddSelectedToList);
    connect(m_menu, &QLibraryTableMenu::deleteRequested, m_deletion, &QLibraryDeletion::OnActDeleteFile);
    connect(m_menu, &QLibraryTableMenu::deleteAllRequested, m_deletion, &QLibraryDeletion::OnActDeleteAllFiles);

    // What the edit dialog produced: its tags, the segments it kept (while
    // the dialog's row is still the edited one).
    connect(m_editing, &QLibraryEditing::emitAudioTagChange, m_renaming, &QLibraryRenaming::OnAudioTagChange,
            Qt::DirectConnection);
    // Direct, so the kept files are added within the emit itself, whatever threads the sender and
    // receiver are on.
    connect(m_editing, &QLibraryEditing::filesKept, m_recordings, &QRecordingRows::addFinishedFiles,
            Qt::DirectConnection);

    // The running recording's rows paint apart; the history joining.
    connect(m_recordings, &QRecordingRows::recordingChanged, this, [this](bool running) {
        m_pDelegate->SetIsRecording(running);
        // The playing row is painted apart while a recording runs.
        m_tbViewFile->viewport()->update();
    });
    // Qt calls slots in the order they were connected: the controller handles the joined rows
    // before the rowsComplete check made on the same signal.
    connect(m_loader, &QLibraryLoader::historyJoined, m_controller, &QLibraryTableController::OnHistoryJoined);
    // The start-up marker waits for the table painted with every row: the
    // history's rows joined and the model told them all (a part a turn).
    const auto rowsComplete = [this] {
        // Tested on both signals, since the model may be told the joined rows over several turns;
        // only the last rowsInserted, with untold at 0, completes the table.
        if (m_loader->historyLoaded() && m_rows.untold() == 0)
            m_tbViewFile->setRowsComplete(true);
    };
    connect(m_loader, &QLibraryLoader::historyJoined, this, rowsComplete);
    connect(m_pAudioModel.get(), &QAbstractItemModel::rowsInserted, this, rowsComplete);
    connect(m_loader, &QLibraryLoader::rowsJoined, m_controller, &QLibraryTableController::OnRowsJoined);
}

void QFileListWgt::resetControlLocation()
{
    const int band = 25;
    // qMax stops a pane shorter than the band from getting a negative height.
    m_tbViewFile->setGeometry(0, 0, width(), qMax(0, height() - band));
    const int top = height() - band;
    // Centred in the band: at height 390 with a 15-pixel label, top is 365 and y is 365 + 5 = 370.
    m_lblListInfo->move(15, top + (band - m_lblListInfo->height()) / 2);
    // Right-aligned 15 pixels from the edge, two pixels below centre.
    m_leSearch->move(width() - 15 - m_leSearch->width(), top + (band - m_leSearch->height()) / 2 + 2);
    ResetColumesWidth();
}

void QFileListWgt::ResetColumesWidth()
{
    // A width of 532 gives u = 21 and widths 21, 126, 47, 42, 105, 63, 84. Only seven columns are
    // set; the eighth stretches as the last section.
    const int u = width() / 25;
    int widths[7] = {u, 6 * u, 2 * u + 5, 2 * u, 5 * u, 3 * u, 4 * u};
    // Every header shows its whole title; what that takes comes out of the
    // album column, then the name column, while their own titles still fit.
    int extra = 0;
    // Columns 0 and 1 are not grown to fit their titles.
    for (int c = 2; c < 7; ++c) {
        const int need = m_pHeader->sectionTextWidth(c);
        if (widths[c] < need) {
            extra += need - widths[c];
            widths[c] = need;
        }
    }
    // For example, if Format's title needed 55 pixels, 8 would be added to it, and Album would
    // give up those 8 if it is at least 8 wider than its own title. Whatever neither column can
    // give keeps the total wider than the pane.
    for (int c : {int(QAudioFileModel::ColumnAlbum), int(QAudioFileModel::ColumnName)}) {
        const int spare = qMax(0, widths[c] - m_pHeader->sectionTextWidth(c));
        const int taken = qMin(spare, extra);
        widths[c] -= taken;
        extra -= taken;
    }
    for (int c = 0; c < 7; ++c)
        m_tbViewFile->setColumnWidth(c, widths[c]);
}

void QFileListWgt::paintEvent(QPaintEvent *event)
{
    QJXWidget::paintEvent(event);
    // The loader is told of every paint.
    m_loader->afterPaint();
    if (!m_statePicturesAsked) {
        m_statePicturesAsked = true;
        // Asked once only, at the first paint.
        QAudioFileDelegate::prepareStatePictures();
    }
    QPainter painter(this);
    // The band starts one pixel below the table's bottom and runs to the right edge.
    painter.fillRect(
        QRect(m_tbViewFile->x(), m_tbViewFile->geometry().bottom() + 1, width() - m_tbViewFile->x(), 25),
        QColor(13, 13, 13));
}

void QFileListWgt::focusInEvent(QFocusEvent *event)
{
    QJXWidget::focusInEvent(event);
    // The cells are read from the rows as they are painted: a repaint shows
    // them as they are now.
    m_tbViewFile->viewport()->update();
}

void QFileListWgt::keyReleaseEvent(QKeyEvent *event)
{
    QJXWidget::keyReleaseEvent(event);
    // On release, after the base class has handled the key, Delete removes the selection through
    // the menu's Delete slot.
    if (event->key() == Qt::Key_Delete)
        m_deletion->OnActDeleteFile();
}
