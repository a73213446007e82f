/*
 * A trim page that previews a recording through a player, either one borrowed or one it creates,
 * and lets the user mark a start and an end in microseconds. An m_trimEnd of 0 means the
 * recording's end. The slider, time editors and segment list all set m_trimStart and m_trimEnd.
 * OnBtnAdd writes them into the settings' edit config and emits emitConvertFile, and OnSetSaveFile
 * lists the file that results. Two timers poll the player: the position every 100 ms and the wave
 * every 50 ms. The page may be built in parts, and it is laid out only once whole.
 */
#include "editor/qtrimwidget.h"

#include "editor/editorlog.h"

#include "editor/qtrimitemlist.h"
#include "common/qianyutil.h"
#include "media/jxplaytimetext.h"
#include "media/qvideoeditingsettings.h"
#include "rzcodec/player.h"
#include "widgetkit/qinitctrlstyle.h"
#include "widgetkit/qjxbasebutton.h"
#include "widgetkit/qjxmessagebox.h"
#include "widgetkit/qjxpicturecache.h"
#include "widgetkit/qjxscrollbar.h"
#include "widgetkit/views/qaudiowavewidget.h"
#include "widgetkit/views/qcheckheaderview.h"
#include "widgetkit/views/qchunkcontrol.h"
#include "widgetkit/views/qdelegatecontrol.h"
#include "widgetkit/views/qedittimeex.h"
#include "widgetkit/views/qjxitemroles.h"
#include "widgetkit/views/qjxstylebutton.h"
#include "widgetkit/views/qjxtableview.h"
#include "widgetkit/views/qvedualslider.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

namespace {

// Every picture is looked up under the application's resource path.
QString res(const char *relative)
{
    return QIAnyUtil::getResourcePath() + QLatin1String(relative);
}

QJXBaseButton *imageButton(QWidget *parent, const char *image, const QString &tip)
{
    auto *b = new QJXBaseButton(parent);
    b->setButtonImage(res(image), true);
    b->setToolTip(tip);
    return b;
}

// The colour is set in all three palette groups, so the label keeps it when the window is inactive
// or the label disabled.
void styleLabel(QLabel *label, int pixelSize, const QColor &colour)
{
    QFont font = label->font();
    font.setFamily(QStringLiteral("helvetica neue"));
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette p = label->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::WindowText, colour);
    label->setPalette(p);
}

const QColor kLabelText(251, 251, 251);
const QColor kLight(250, 237, 237);
const QColor kPanel(44, 44, 44);

} // namespace

// With Build::Whole every part is built here. Otherwise the caller calls buildNextPart until it
// returns true, and the page is laid out only then.
QTrimWidget::QTrimWidget(QWidget *parent, Build build)
    : QWidget(parent)
{
    resize(584, 412);
    InitDlg();
    if (build == Build::Whole)
        while (!buildNextPart()) {
        }
}

// Builds one part per call and returns true once all are built; later calls return true at once.
// The order matters: initHeader uses the table view that InitView made, and layout needs every
// control.
bool QTrimWidget::buildNextPart()
{
    // Parts of about equal cost: the first use of a font, a picture or a
    // time editor is what each part pays for.
    switch (m_partsBuilt) {
    case 0:
        initTransport();
        break;
    case 1:
        initTimeEdits();
        break;
    case 2:
        InitView();
        break;
    case 3:
        initHeader();
        break;
    default:
        return true;
    }
    if (++m_partsBuilt < kParts)
        return false;
    // A page resized while in parts was not placed then.
    resetControlPosition();
    return true;
}

// A segment being played is stopped only while a player is set.
QTrimWidget::~QTrimWidget()
{
    if (m_player)
        onTrimStop();
    // The borrowed player belongs to the preview engine, which closes it.
    m_player = nullptr;
    if (m_ownPlayer) {
        rz_player_stop(m_ownPlayer);
        rz_player_close(m_ownPlayer);
        rz_player_release(m_ownPlayer);
        m_ownPlayer = nullptr;
    }
    m_positionTimer->stop();
    m_waveTimer->stop();
    ReleaseData();
    // The view goes with its children (sort model, delegate, header, scroll
    // bars) before the parts it draws with.
    delete m_tableView;
    // The model, the shared delete button and its control have no parent, so they are deleted
    // here.
    delete m_model;
    delete m_btnDelete;
    delete m_deleteControl;
}

// ------------------------------------------------------------------ set-up

void QTrimWidget::InitDlg()
{
    // The own player is created at once. setVideoPlay with a path returns false if it could not be
    // made.
    m_ownPlayer = rz_player_create(RZ_PLAYER_DEFAULT);
    m_positionTimer = new QTimer(this);
    connect(m_positionTimer, &QTimer::timeout, this, &QTrimWidget::updateTime);
    m_waveTimer = new QTimer(this);
    connect(m_waveTimer, &QTimer::timeout, this, &QTrimWidget::onAudioDataTime);
}

void QTrimWidget::initTransport()
{
    m_btnPlay = imageButton(this, "/image/EditDlg/btn_play.png", tr("Play"));
    connect(m_btnPlay, &QAbstractButton::clicked, this, &QTrimWidget::onPlay);
    m_btnPause = imageButton(this, "/image/EditDlg/btn_Pause.png", tr("Pause"));
    m_btnPause->hide();
    connect(m_btnPause, &QAbstractButton::clicked, this, &QTrimWidget::onPause);

    m_slider = new QVEDualSlider(this);
    m_slider->setBottomImage(res("/image/EditDlg/slider_background_bottom.png"));
    m_slider->setTopImage(res("/image/EditDlg/slider_background_up.png"));
    m_slider->setStartBtnImage(res("/image/EditDlg/slider_btn.png"), -5);
    m_slider->setEndBtnImage(res("/image/EditDlg/slider_btn.png"));
    m_slider->setProgressBtnImage(res("/image/EditDlg/btn_slider_proess.png"), 10);
    m_slider->setCircle(true);
    m_slider->setCircleLenght(1);
    m_slider->setStartValue(0);
    m_slider->setEndValue(100);
    m_slider->setPlayValue(0, false);
    m_slider->setEnabled(false);
    m_slider->showPlayBtn(false);
    m_slider->resize(m_slider->width(), 24);
    // The slider is set in percents (see percentOf) but reports and returns fractions of 1, which
    // are multiplied by the duration directly.
    connect(m_slider, &QVEDualSlider::sendProgressValue, this, &QTrimWidget::sliderStartValueChange);
    connect(m_slider, &QVEDualSlider::sendEndProgressValue, this, &QTrimWidget::sliderEndValueChange);
    connect(m_slider, &QVEDualSlider::sendPlayProValue, this, &QTrimWidget::sliderSendPlayProToPlay);

    m_labCurrent = new QLabel(QStringLiteral("00:00:00:000"), this);
    m_labCurrent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_labSeparator = new QLabel(QStringLiteral("/"), this);
    m_labSeparator->setAlignment(Qt::AlignCenter);
    m_labTotal = new QLabel(QStringLiteral("00:00:00:000"), this);
    for (QLabel *l : {m_labCurrent, m_labSeparator, m_labTotal})
        styleLabel(l, 10, kLabelText);

    m_btnStartSet = imageButton(this, "/image/EditDlg/btn_trimstartset.png", tr("Start Set"));
    connect(m_btnStartSet, &QAbstractButton::clicked, this, &QTrimWidget::onStartSet);
    m_btnEndSet = imageButton(this, "/image/EditDlg/btn_trimendset.png", tr("End Set"));
    connect(m_btnEndSet, &QAbstractButton::clicked, this, &QTrimWidget::onEndSet);
    m_btnTrimPlay = imageButton(this, "/image/EditDlg/btn_trimplay.png", tr("Play Segment"));
    connect(m_btnTrimPlay, &QAbstractButton::clicked, this, &QTrimWidget::onTrimPlay);
    m_btnTrimStop = imageButton(this, "/image/EditDlg/btn_trimstop.png", tr("Stop Segment"));
    connect(m_btnTrimStop, &QAbstractButton::clicked, this, &QTrimWidget::onTrimStop);
    m_btnTrimPause = imageButton(this, "/image/EditDlg/btn_Pause.png", tr("Pause Segment"));
    m_btnTrimPause->hide();
    connect(m_btnTrimPause, &QAbstractButton::clicked, this, &QTrimWidget::onTrimPause);
}

void QTrimWidget::initTimeEdits()
{
    m_labStart = new QLabel(tr("Start Time:"), this);
    m_labEnd = new QLabel(tr("End Time:"), this);
    m_editStart = new QEditTimeEx(this);
    m_editEnd = new QEditTimeEx(this);
    for (QLabel *l : {m_labStart, m_labEnd}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        styleLabel(l, 11, kLight);
        l->adjustSize();
    }
    for (QEditTimeEx *e : {m_editStart, m_editEnd}) {
        e->setDisplayFormat(QStringLiteral("HH:mm:ss.zzz"));
        e->setBackgroundImage(res("/image/EditDlg/time_rect.png"));
        e->setUpAndDownBtnImage(res("/image/EditDlg/btn_time_rect_up.png"),
                                res("/image/EditDlg/btn_time_rect_bottom.png"), true);
        e->setBtnMargins(87, 3, 4, 2);
        e->resize(100, 24);
        QFont font = e->font();
        font.setFamily(QStringLiteral("helvetica neue"));
        font.setPixelSize(11);
        e->setFont(font);
        QPalette p = e->palette();
        p.setColor(QPalette::Text, kLabelText);
        e->setPalette(p);
    }
    // The editors report microseconds. An edit seeks the player, unlike a time taken from the
    // list.
    connect(m_editStart, &QEditTimeEx::emitTextEdited, this,
            [this](uint64_t t) { startTimeChanged(t, true); });
    connect(m_editEnd, &QEditTimeEx::emitTextEdited, this,
            [this](uint64_t t) { endTimeChanged(t, true); });

    m_btnAdd = new QJXBaseButton(this);
    m_btnAdd->setButtonImage(res("/image/common/btn_common.png"), true);
    m_btnAdd->setText(tr("Cut"));
    const QColor accent(255, 132, 65);
    m_btnAdd->setTextColor(accent, accent, accent, QColor(119, 115, 115));
    // Enabled only by SetBtnAddState, once a usable range is set.
    m_btnAdd->setEnabled(false);
    connect(m_btnAdd, &QAbstractButton::clicked, this, &QTrimWidget::OnBtnAdd);
}

// The name column keeps its width while the list has room, and gives up
// what the other columns need (down to its title) rather than scrolling:
// a name is cut in its middle and keeps its copy suffix.
void QTrimWidget::fitNameColumn()
{
    // The last column (the delete button) stretches; it needs its minimum.
    int others = m_header->minimumSectionSize();
    for (int c = 1; c < 4; ++c)
        others += m_tableView->columnWidth(c);
    // The list's own width: its viewport follows a resize only later.
    const int room = m_tableView->width() - 2 * m_tableView->frameWidth() - others;
    m_tableView->setColumnWidth(0, std::max(std::min(135, room), m_header->sectionTextWidth(0)));
}

void QTrimWidget::InitView()
{
    m_tableView = new QJXTableView(this);
    QFont listFont(QStringLiteral("Tahoma"));
    listFont.setPointSize(10);
    m_tableView->setFont(listFont);

    // The model reads the widget's own vector through a pointer, so each change to m_items is
    // followed by refresh().
    m_model = new QTrimItemModel(nullptr);
    m_model->setHeaderList({tr("File Name"), tr("Start Time"), tr("End Time"), tr("Duration"), QString()});
    m_model->setDatas(&m_items);

    m_sortModel = new QTrimItemSortModel(m_tableView);
    m_sortModel->setSourceModel(m_model);
    m_sortModel->setDynamicSortFilter(true);
    // A key column of -1 filters on every column.
    m_sortModel->setFilterKeyColumn(-1);
    m_sortModel->setItemBgColor(kPanel, kPanel);
    m_sortModel->setHoverBgColor(QColor(52, 52, 52), kLight);
    m_sortModel->setItemTextColor(kLight, kLight);

    m_tableView->setModel(m_sortModel);
    m_tableView->setSortModel(m_sortModel);

    m_delegate = new QTrimItemDelegate(m_tableView);
    m_delegate->setSelectedBackgroundColor(QColor(72, 68, 67));
    m_delegate->setNameColumn(0);
    m_delegate->setSelectedTextColor(kLight);
    m_delegate->setBottomLineColor(QColor(20, 20, 20));
    m_tableView->setStyleDelegate(m_delegate);
    m_tableView->setItemDelegate(m_delegate);

    m_deleteControl = new QDelegateControl(QTrimItemModel::DeleteColumn);
    // One button serves every row. OnSetSaveFile adds it to each row's control, and its click
    // carries the row's index.
    m_btnDelete = new QJXStyleButton(nullptr);
    m_btnDelete->setToolTip(tr("Delete"));
    m_btnDelete->setButtonImage(res("/image/FileList/btn_delete.png"));
    connect(m_btnDelete, &QJXStyleButton::emitClickIndex, this, &QTrimWidget::OnDeleteItem);
    m_deleteControl->addButton(m_btnDelete);
    m_deleteControl->setDrawAlignment(Qt::AlignVCenter);
    m_deleteControl->setDrawWidth(m_btnDelete->width());
    m_deleteControl->setDrawHeight(m_btnDelete->height());
    m_delegate->addButtonWidget(m_deleteControl);
}

void QTrimWidget::initHeader()
{
    m_header = new QCheckHeaderView(Qt::Horizontal, this);
    m_header->setMouseTracking(true);
    m_header->setBackgroundImage(res("/image/FileList/header_bg.png"));
    m_header->setSlipImage(res("/image/FileList/header_slip.png"));
    m_header->setSelBackgroundImage(res("/image/FileList/header_select_bg.png"));
    m_header->setOrderFlagsImage(res("/image/FileList/order_flag_up.png"));
    m_header->setFixedHeight(23);
    m_header->setTextColor(kLight);
    m_header->setSectionsClickable(true);
    m_header->setCheckVisable(false);
    m_header->setStretchLastSection(true);
    m_header->setFont(m_tableView->font());
    m_tableView->setHorizontalHeader(m_header);

    m_header->setDefaultSectionSize(25);
    // Initial widths of the name, start, end, duration and delete columns.
    const int widths[] = {135, 90, 90, 90, 45};
    // A title, or a time, wider than its column at this font widens the
    // column (the cell's text has a 3 px margin each side).
    const int timeWidth = m_tableView->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000")) + 8;
    for (int c = 1; c < 5; ++c) {
        // Only the three time columns must fit a time; the delete column only its title.
        const int time = c <= 3 ? timeWidth : 0;
        m_tableView->setColumnWidth(c, std::max({widths[c], m_header->sectionTextWidth(c), time}));
    }
    // The name column is set last, because fitNameColumn measures the other columns.
    m_tableView->setColumnWidth(0, widths[0]);
    fitNameColumn();
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setMinimumSectionSize(45);
    m_tableView->verticalHeader()->setDefaultSectionSize(26);
    m_tableView->verticalHeader()->hide();

    // The scroll bars pass to the view when set on it, which is why the destructor lets the view
    // delete them.
    m_hScrollBar = new QJXScrollBar(Qt::Horizontal, nullptr);
    m_vScrollBar = new QJXScrollBar(Qt::Vertical, nullptr);
    QInitCtrlStyle::InitJxScrollBar(m_hScrollBar);
    QInitCtrlStyle::InitJxScrollBar(m_vScrollBar);
    m_tableView->setHorizontalScrollBar(m_hScrollBar);
    m_tableView->setVerticalScrollBar(m_vScrollBar);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tableView->setStyleSheet(QStringLiteral("QTableView{border:none;background:%1;}").arg(kPanel.name()));

    // A press shows a segment's times, and a double click also plays the segment.
    connect(m_tableView, &QAbstractItemView::pressed, this, &QTrimWidget::OnShowItemTrimTime);
    connect(m_tableView, &QAbstractItemView::doubleClicked, this, &QTrimWidget::OnPlayTrimItem);
}

// Each new player gets a fresh wave. It is hidden until playback shows it, lets mouse events
// through, and covers the 65 px band that paintEvent fills, less 6 px each side.
void QTrimWidget::recreateWave()
{
    delete m_wave;
    AudioDataAttribute attribute = waveLineAttribute();
    m_wave = new QAudioWaveWidget(this, &attribute);
    m_wave->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_wave->setGeometry(6, 0, width() - 12, 65);
    m_wave->hide();
}

// ------------------------------------------------------------------ loading

void QTrimWidget::LoadingSetting()
{
    // Without settings nothing is shown. An end time of 0 shows the recording's duration.
    if (!m_settings)
        return;
    VEEditConfig config;
    m_settings->getEditConfig(config);
    const QString start = IntTimeToString(config.startTime);
    const QString end = IntTimeToString(config.endTime ? config.endTime : m_settings->getDuration());
    m_slider->setStartBtnToolTip(start);
    m_slider->setEndBtnToolTip(end);
    m_labCurrent->setText(start);
    m_labTotal->setText(end);
}

// A null player detaches the page and stops using the borrowed one.
bool QTrimWidget::setVideoPlay(void *player)
{
    if (!player) {
        detach();
        // Its owner may release it from now on.
        m_player = nullptr;
        return false;
    }
    m_player = player;
    recreateWave();
    return attach(player);
}

// The own player is stopped only if it has not completed before the path is opened. On failure the
// page is detached.
bool QTrimWidget::setVideoPlay(const QString &path, unsigned int width, unsigned int height)
{
    if (!m_ownPlayer)
        return false;
    recreateWave();
    if (!rz_player_is_completed(m_ownPlayer))
        rz_player_stop(m_ownPlayer);
    trimDSliderEnable(true);
    const QByteArray utf8 = path.toUtf8();
    if (!rz_player_open_ex(m_ownPlayer, utf8.constData(), width, height, 0, 0)) {
        detach();
        return false;
    }
    m_player = m_ownPlayer;
    return attach(m_ownPlayer);
}

// The trim range is kept from before. Playback starts at once, and the return is true whenever
// this is reached.
bool QTrimWidget::attach(void *player)
{
    trimDSliderEnable(true);
    InitControlEnabled(true);
    m_duration = rz_player_get_duration(player);
    setTextEditTrimTime(m_trimStart, m_trimEnd); // the end shows the duration
    rz_player_set_time_interval(player, 50000);
    showTime(0);
    showAudioDataDlg(true);
    onPlayAudio();
    return true;
}

void QTrimWidget::detach()
{
    m_positionTimer->stop();
    m_waveTimer->stop();
    audioFinished();
    m_waveShown = false;
    InitControlEnabled(false);
}

// Resets the slider, editors and labels to zero and ends segment play, but leaves m_trimStart and
// m_trimEnd as they are. The trim stop button gets the opposite state to the others.
void QTrimWidget::InitControlEnabled(bool enable)
{
    m_segmentPlay = false;
    m_slider->setStartValue(0);
    m_slider->setEndValue(100);
    m_slider->setPlayValue(0, false);
    m_editStart->setCurrentTime(0);
    m_editEnd->setCurrentTime(0);
    m_labCurrent->setText(QStringLiteral("00:00:00.000"));
    m_labTotal->setText(QStringLiteral("00:00:00.000"));
    for (QWidget *w : {static_cast<QWidget *>(m_btnEndSet), static_cast<QWidget *>(m_btnPause),
                       static_cast<QWidget *>(m_btnPlay), static_cast<QWidget *>(m_btnStartSet),
                       static_cast<QWidget *>(m_btnTrimPause), static_cast<QWidget *>(m_btnTrimPlay),
                       static_cast<QWidget *>(m_editStart), static_cast<QWidget *>(m_editEnd),
                       static_cast<QWidget *>(m_slider)})
        w->setEnabled(enable);
    m_btnTrimPause->show();
    m_btnTrimPlay->hide();
    m_btnTrimStop->setEnabled(!enable);
}

// The widget owns the listed items and deletes each one.
void QTrimWidget::ReleaseData()
{
    qDeleteAll(m_items);
    m_items.clear();
}

// Returns 1 when there is nothing to keep or on Yes, 2 on No, and 0 for any other answer.
int QTrimWidget::ShowChangFileTip()
{
    if (m_items.empty())
        return 1;
    const int answer = QJXMessageBox::ShowMessage(this, QString(),
                                                  tr("Would you want to save the trim files?"),
                                                  QJXMessageBox::Warning, QJXMessageBox::YesNoButton);
    if (answer == QJXMessageBox::ResultYes)
        return 1;
    if (answer == QJXMessageBox::ResultNo)
        return 2;
    return 0;
}

void QTrimWidget::trimDSliderEnable(bool enable)
{
    m_slider->setEnabled(enable);
    m_slider->showPlayBtn(enable);
}

void QTrimWidget::audioFinished()
{
    m_btnPlay->show();
    m_btnPause->hide();
    if (m_wave)
        m_wave->hide();
}

void QTrimWidget::showAudioDataDlg(bool show)
{
    m_waveShown = show;
    if (m_wave)
        m_wave->setVisible(show);
}

// An end of 0 shows the duration.
void QTrimWidget::setTextEditTrimTime(uint64_t start, uint64_t end)
{
    m_editStart->setCurrentTime(start);
    m_editEnd->setCurrentTime(end ? end : m_duration);
}

// Example: a start and end of 0 select the whole recording, so the button stays disabled.
void QTrimWidget::SetBtnAddState()
{
    // A cut needs a part of the recording that is neither all of it nor empty.
    m_btnAdd->setEnabled((m_trimStart != 0 || m_trimEnd != 0) && m_trimStart < effectiveEnd());
}

// ------------------------------------------------------------------ texts

QString QTrimWidget::IntTimeToString(uint64_t microseconds)
{
    return JXPlayTimeText::clockMs(microseconds);
}

// Parses "H:M:S.ms" into microseconds and gives 0 for any other shape. Example: "00:01:02.500"
// gives 500 × 1000 + 62 × 1000000 = 62,500,000. The part after the dot is read as a whole number
// of milliseconds.
uint64_t QTrimWidget::StrTimeToInt(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return 0;
    const QStringList seconds = parts.at(2).split(QLatin1Char('.'));
    if (seconds.size() != 2)
        return 0;
    const uint64_t h = parts.at(0).toULongLong();
    const uint64_t m = parts.at(1).toULongLong();
    const uint64_t s = seconds.at(0).toULongLong();
    const uint64_t ms = seconds.at(1).toULongLong();
    return ms * 1000 + (h * 3600 + m * 60 + s) * 1000000;
}

void QTrimWidget::showTime(uint64_t time)
{
    m_labCurrent->setText(IntTimeToString(time));
    // Without a player the total reads zero.
    m_labTotal->setText(IntTimeToString(m_player ? m_duration : 0));
    placeTimeLabels();
}

// Gives a percent of the duration, or 0 when the duration is 0. Example: 30 s of 120 s gives 25.
float QTrimWidget::percentOf(uint64_t time) const
{
    return m_duration ? float(double(time) * 100.0 / double(m_duration)) : 0.0f;
}

void QTrimWidget::seek(uint64_t time)
{
    if (m_player)
        rz_player_seek(m_player, time);
}

// ------------------------------------------------------------------ playback

void QTrimWidget::onPlayAudio()
{
    if (!m_player)
        return;
    if (!rz_player_has_video(m_player) && !rz_player_has_audio(m_player)) {
        audioFinished();
        return;
    }
    if (!rz_player_play(m_player))
        return;
    if (m_waveShown)
        m_waveTimer->start(50);
    m_btnPlay->hide();
    m_btnPause->show();
    if (m_wave)
        m_wave->show();
    m_positionTimer->start(100);
    m_btnTrimPlay->setVisible(!m_segmentPlay);
    m_btnTrimPause->setVisible(m_segmentPlay);
    m_btnTrimStop->setEnabled(m_segmentPlay);
}

void QTrimWidget::onPauseAudio()
{
    if (!m_player)
        return;
    audioFinished();
    // The Play button is shown first, even when the player is already paused or the pause fails.
    if (rz_player_is_pause(m_player) || !rz_player_pause(m_player))
        return;
    m_positionTimer->stop();
    m_waveTimer->stop();
    if (m_wave)
        m_wave->setAudioData(nullptr, 0);
    m_btnTrimPlay->show();
    m_btnTrimPause->hide();
    m_btnTrimStop->setEnabled(m_segmentPlay);
}

// emitPlayState is sent only when the Play button ended up hidden, that is, playback is shown as
// running.
void QTrimWidget::onPlay()
{
    m_segmentPlay = false;
    onPlayAudio();
    if (m_btnPlay->isHidden())
        emit emitPlayState(true);
}

// onPauseAudio hides the Pause button whenever a player is set, so this emits unless there is
// none.
void QTrimWidget::onPause()
{
    m_segmentPlay = false;
    onPauseAudio();
    if (m_btnPause->isHidden())
        emit emitPlayState(false);
}

// Unlike onPlay and onPause, this sends no emitPlayState.
void QTrimWidget::OnSetPlayState(bool play)
{
    if (play)
        onPlayAudio();
    else
        onPauseAudio();
    update();
}

// Callers check m_player before this is reached.
void QTrimWidget::stopPlayback()
{
    rz_player_stop(m_player);
    m_positionTimer->stop();
    m_waveTimer->stop();
    if (m_wave)
        m_wave->setAudioData(nullptr, 0);
    audioFinished();
    m_btnTrimStop->setEnabled(false);
}

void QTrimWidget::OnStop()
{
    if (!m_player)
        return;
    m_slider->setPlayValue(0, false);
    m_segmentPlay = false;
    seek(0);
    showTime(0);
    emit emitPlayState(false);
    stopPlayback();
}

// Three cases. In a segment with a set end, passing that end pauses. While playing, any position
// but 0 moves the slider and the labels. Once playback has completed, the player is stopped and
// the controls reset.
void QTrimWidget::updateTime()
{
    if (!m_player)
        return;
    if (m_segmentPlay && m_trimEnd != 0) {
        if (rz_player_get_play_time(m_player) > m_trimEnd) {
            m_segmentPlay = false;
            onPauseAudio();
            if (m_btnPause->isHidden())
                emit emitPlayState(false);
            return;
        }
    }
    if (!rz_player_is_completed(m_player)) {
        const uint64_t at = rz_player_get_play_time(m_player);
        if (at != 0) {
            m_slider->setPlayValue(percentOf(at), false);
            showTime(at);
        }
        return;
    }
    m_segmentPlay = false;
    rz_player_stop(m_player);
    m_positionTimer->stop();
    audioFinished();
    m_btnTrimPlay->show();
    m_btnTrimPause->hide();
    m_btnTrimStop->setEnabled(false);
    m_slider->setPlayValue(0, true);
    emit emitPlayState(false);
}

void QTrimWidget::onAudioDataTime()
{
    if (!m_player)
        return;
    // The block is given back to the player on every tick, also when it is null or there is no
    // wave.
    uint8_t *block = rz_player_get_audio_wave_data(m_player, 0);
    if (block && m_wave)
        m_wave->setAudioData(block, int(qFromLittleEndian<quint32>(block + 24) >> 1));
    rz_player_free_audio_wave_data(m_player, block);
}

// ------------------------------------------------------------------ segment

void QTrimWidget::onTrimPlay()
{
    if (!m_segmentPlay) {
        seek(m_trimStart);
        m_segmentPlay = true;
    }
    onPlayAudio();
    emit emitPlayState(true);
    qCDebug(lcEditor) << "segment from" << m_trimStart;
}

void QTrimWidget::onTrimPause()
{
    m_segmentPlay = true;
    onPauseAudio();
    emit emitPlayState(false);
}

// The slider, the player and the labels all go back to the segment's start.
void QTrimWidget::onTrimStop()
{
    m_segmentPlay = false;
    if (!m_player)
        return;
    m_slider->setPlayValue(percentOf(m_trimStart), false);
    seek(m_trimStart);
    showTime(m_trimStart);
    emit emitPlayState(false);
    stopPlayback();
    m_btnTrimPlay->show();
    m_btnTrimPause->hide();
}

// ------------------------------------------------------------------ range

void QTrimWidget::onStartSet()
{
    const float p = m_slider->getPlayValue();
    const float e = m_slider->getEndValue();
    m_trimStart = uint64_t(std::min(p, e) * float(m_duration));
    m_editStart->setCurrentTime(m_trimStart);
    m_editEnd->setCurrentTime(effectiveEnd());
    m_slider->setStartValue(percentOf(m_trimStart));
    SetBtnAddState();
}

// The end is the later of the slider's start and the play head. An end at the full duration is
// stored as 0. Example: play at 1.0 gives x equal to the duration, so m_trimEnd is 0.
void QTrimWidget::onEndSet()
{
    const float s = m_slider->getStartValue();
    const float p = m_slider->getPlayValue();
    const uint64_t x = uint64_t(std::max(s, p) * float(m_duration));
    m_trimEnd = x == m_duration ? 0 : x;
    m_editStart->setCurrentTime(m_trimStart);
    m_editEnd->setCurrentTime(x ? x : m_duration);
    m_slider->setEndValue(percentOf(x));
    SetBtnAddState();
}

// The start is held at a set end, but the player still seeks to where the handle was dropped.
void QTrimWidget::sliderStartValueChange(double fraction)
{
    const auto x = uint64_t(fraction * double(m_duration));
    m_trimStart = (m_trimEnd != 0 && x > m_trimEnd) ? m_trimEnd : x;
    m_editStart->setCurrentTime(m_trimStart);
    m_editEnd->setCurrentTime(effectiveEnd());
    seek(x);
    showTime(x);
    refreshList();
    SetBtnAddState();
}

// Example: over 100 s, a fraction of 0.9995 stores 0, the recording's end; 0.5 stores 50 s. An end
// before the start is stored as the start.
void QTrimWidget::sliderEndValueChange(double fraction)
{
    const auto x = uint64_t(fraction * double(m_duration));
    if (x < m_trimStart)
        m_trimEnd = m_trimStart;
    else if (fraction >= 0.999)
        m_trimEnd = 0; // the very end of the groove means the end of the recording
    else
        m_trimEnd = x;
    m_editStart->setCurrentTime(m_trimStart);
    m_editEnd->setCurrentTime(x ? x : m_duration);
    seek(x);
    showTime(x);
    refreshList();
    SetBtnAddState();
}

// Moving the play head by hand ends segment play.
void QTrimWidget::sliderSendPlayProToPlay(double fraction)
{
    if (!m_player)
        return;
    m_segmentPlay = false;
    const auto x = uint64_t(fraction * double(m_duration));
    seek(x);
    showTime(x);
}

// seekPlayer is false when the times come from a listed segment.
void QTrimWidget::startTimeChanged(uint64_t time, bool seekPlayer)
{
    m_segmentPlay = false;
    // A start typed past the end of the recording is its end.
    if (m_duration && time > m_duration)
        time = m_duration;
    m_trimStart = (m_trimEnd != 0 && m_trimEnd < time) ? m_trimEnd : time;
    m_editStart->setCurrentTime(m_trimStart);
    m_editEnd->setCurrentTime(effectiveEnd());
    if (seekPlayer)
        seek(m_trimStart);
    m_slider->setStartValue(percentOf(m_trimStart));
    showTime(m_trimStart);
    SetBtnAddState();
}

// Example: over 60 s with a start of 10 s, typing 70 s stores 0 and shows 60 s, while typing 5 s
// stores and shows 10 s.
void QTrimWidget::endTimeChanged(uint64_t time, bool seekPlayer)
{
    m_segmentPlay = false;
    uint64_t x;
    if (time >= m_trimStart) {
        m_trimEnd = time >= m_duration ? 0 : time;
        x = (time >= m_duration || time == 0) ? m_duration : time;
    } else {
        m_trimEnd = m_trimStart;
        x = m_trimStart;
    }
    m_editStart->setCurrentTime(m_trimStart);
    m_editEnd->setCurrentTime(x);
    if (seekPlayer)
        seek(x);
    m_slider->setEndValue(percentOf(x));
    showTime(x);
    SetBtnAddState();
}

// ------------------------------------------------------------------ segments

void QTrimWidget::OnBtnAdd()
{
    // The same test as SetBtnAddState, repeated for a click that arrives while the state is out of
    // date.
    if ((m_trimStart == 0 && m_trimEnd == 0) || m_trimStart >= effectiveEnd() || !m_settings)
        return;
    VEEditConfig config;
    m_settings->getEditConfig(config);
    config.startTime = m_trimStart;
    config.endTime = m_trimEnd;
    // Kept for the cut only: the preview is not moved to the segment.
    m_settings->setConfigSettings(config);
    emit emitConvertFile();
}

// The new row takes the range current at this call. Backslashes become '/' so the name is split at
// the last '/'.
void QTrimWidget::OnSetSaveFile(const QString &path)
{
    QString file = path;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_savedFiles.append(file);
    auto *item = new QTrimItemChunk;
    item->SetFilePath(file.toStdString());
    item->SetFileName(file.mid(file.lastIndexOf(QLatin1Char('/')) + 1).toStdString());
    const uint64_t end = effectiveEnd();
    item->SetStartTime(IntTimeToString(m_trimStart).toStdString());
    item->SetEndTime(IntTimeToString(end).toStdString());
    item->SetDuartion(IntTimeToString(end > m_trimStart ? end - m_trimStart : 0).toStdString());
    // Each row gets the shared delete button, enabled.
    item->getChunkControl()->addControl(m_btnDelete, controlTypeButton);
    if (ControlAttribute *a = item->getChunkControl()->getControlAttribute(m_btnDelete))
        a->enabled = true;
    m_items.push_back(item);
    m_model->refresh();
}

// The ItemPointer role holds an IBaseChunk pointer. Chunks of another type give null.
QTrimItemChunk *QTrimWidget::itemAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    const QVariant pointer = index.data(QJXItemRole::ItemPointer);
    return dynamic_cast<QTrimItemChunk *>(static_cast<IBaseChunk *>(pointer.value<void *>()));
}

void QTrimWidget::OnShowItemTrimTime(const QModelIndex &index)
{
    QTrimItemChunk *item = itemAt(index);
    if (!item)
        return;
    // The times come back from the row's text, so they are exact only to the millisecond.
    startTimeChanged(StrTimeToInt(QString::fromStdString(item->GetStartTime())), false);
    endTimeChanged(StrTimeToInt(QString::fromStdString(item->GetEndTime())), false);
}

void QTrimWidget::OnPlayTrimItem(const QModelIndex &index)
{
    if (!itemAt(index))
        return;
    OnShowItemTrimTime(index);
    onTrimPlay();
}

void QTrimWidget::OnDeleteItem(const QModelIndex &index)
{
    QTrimItemChunk *item = itemAt(index);
    if (!item)
        return;
    const QString path = QString::fromStdString(item->GetFilePath());
    // A file that cannot be removed is logged, and its row is still taken out.
    if (QFile::exists(path) && !QFile::remove(path))
        qCWarning(lcEditor) << "Cannot delete the segment file" << path;
    m_savedFiles.removeOne(path);
    m_items.erase(std::find(m_items.begin(), m_items.end(), item));
    delete item;
    m_model->refresh();
}

void QTrimWidget::refreshList()
{
    // The selection is cleared before the rows are refreshed.
    m_tableView->clearSelection();
    m_model->refresh();
}

// ------------------------------------------------------------------ layout

void QTrimWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A page still in parts is placed when it is whole.
    if (isWhole())
        resetControlPosition();
}

// Right-aligned to the slider's right edge with their bottoms at y 105, placed right to left:
// total, separator, current.
void QTrimWidget::placeTimeLabels()
{
    for (QLabel *l : {m_labCurrent, m_labSeparator, m_labTotal})
        l->adjustSize();
    const int bottom = 105;
    m_labTotal->move(m_slider->geometry().right() - m_labTotal->width(),
                     bottom - m_labTotal->height() + 1);
    m_labSeparator->move(m_labTotal->x() - m_labSeparator->width(), bottom - m_labSeparator->height() + 1);
    m_labCurrent->move(m_labSeparator->x() - m_labCurrent->width(), bottom - m_labCurrent->height() + 1);
}

void QTrimWidget::resetControlPosition()
{
    const int W = width();
    const int H = height();
    m_btnPlay->move(15, 80);
    m_btnPause->move(15, 80);
    // The slider's values are kept across its new geometry, turned from fractions back to the
    // percents it is set in.
    const float start = m_slider->getStartValue() * 100.0f;
    const float end = m_slider->getEndValue() * 100.0f;
    const int sliderLeft = m_btnPlay->geometry().right() + 15;
    m_slider->setGeometry(sliderLeft, 67, W - 27 - sliderLeft + 1, m_slider->height());
    m_slider->setStartValue(start);
    m_slider->setEndValue(end);

    // The two set buttons sit left of the centre, 16 px from it and 32 px apart. The segment play
    // and pause buttons share one spot to its right.
    m_btnEndSet->move(W / 2 - 16 - m_btnEndSet->width(), 103);
    m_btnStartSet->move(m_btnEndSet->x() - 32 - m_btnStartSet->width(), 103);
    m_btnTrimPlay->move(W / 2 + 16, 103);
    m_btnTrimPause->move(W / 2 + 16, 103);
    m_btnTrimStop->move(m_btnTrimPause->x() + m_btnTrimPlay->width() + 32, 103);
    placeTimeLabels();

    // The time editors and the Cut button are centred in a 50 px band under the buttons, and the
    // list fills what is left.
    const int bandTop = 103 + m_btnTrimPlay->height();
    auto centre = [bandTop](QWidget *w, int x) { w->move(x, bandTop + (50 - w->height()) / 2); };
    centre(m_labStart, 15);
    centre(m_editStart, m_labStart->geometry().right() + 5);
    centre(m_labEnd, m_editStart->geometry().right() + 30);
    centre(m_editEnd, m_labEnd->geometry().right() + 5);
    m_btnAdd->resize(75, 23);
    centre(m_btnAdd, m_editEnd->geometry().right() + 30);

    const int listTop = m_btnAdd->geometry().bottom() + 10;
    m_tableView->setGeometry(0, listTop, W, std::max(0, H - listTop));
    fitNameColumn();
    if (m_wave)
        m_wave->setGeometry(6, 0, W - 12, 65);
}

void QTrimWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Decoded once per process (and ahead, by the dialog's picture preparation):
    // the band is painted again with each wave block while the preview plays.
    painter.drawImage(QRect(0, 0, width(), 65),
                      QJXPictureCache::picture(res("/image/common/bg_gradual.png"), 1));
    painter.fillRect(QRect(0, 65, width(), height() - 65), kPanel);
}
