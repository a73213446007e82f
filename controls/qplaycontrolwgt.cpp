/*
 * Builds the playback bar's buttons, sliders and labels, lays them out, and turns their signals
 * into calls on a JXQPlayObject it owns, while it keeps the current file and a shared play order.
 * A file is loaded through OnSetPlayFile, which also adds it to the order. The engine's finish
 * signal leads to moveNext(). A file that cannot open may be reported finished during its own
 * load, so callers compare m_strCurrentFile afterwards to see whether the bar moved on. Removing,
 * renaming or editing files adjusts the order and the current file, and closing for an edit keeps
 * the position so that OnContinuePlayAfterEdit can reopen there.
 */
#include "controls/qplaycontrolwgt.h"

#include "common/qianyutil.h"
#include "common/qvideosettingxml.h"
#include "controls/qvolumewidget.h"
#include "media/jxqplayobject.h"
#include "widgetkit/qinitctrlstyle.h"
#include "widgetkit/qjxbasebutton.h"
#include "widgetkit/qjxbaseslider.h"
#include "widgetkit/qjxmessagebox.h"
#include "widgetkit/qjxpicturecache.h"

#include <QFile>
#include <QLabel>

#include <atomic>

namespace {

// Picture names are given relative to the resource folder.
QString resource(const QString &relative)
{
    return QIAnyUtil::getResourcePath() + relative;
}

// Shown while no position or length is known.
const QString kZeroTime = QStringLiteral("00:00:00");

} // namespace

QPlayControlWgt::QPlayControlWgt(QWidget *parent)
    : QJXWidget(parent, DlgPane)
    , m_order(std::make_shared<QPlayListOrder>())
{
    setBackgroundImage(resource(QStringLiteral("/image/common/bg_gradual.png")), true);
    InitCtrl();
}

void QPlayControlWgt::preparePictures()
{
    // exchange() lets only the first call go on, even when two threads call at once.
    static std::atomic<bool> started{false};
    if (started.exchange(true))
        return;
    // Every picture the bar and its volume popup draw, at the ratio they
    // draw at; those the window's start decoded already are left out.
    QVector<QJXPictureCache::Wanted> pictures;
    for (const char *name : {"/image/common/bg_gradual.png", "/image/BottomWidget/btn_play.png",
                             "/image/BottomWidget/btn_pause.png", "/image/BottomWidget/btn_previous.png",
                             "/image/BottomWidget/btn_next.png", "/image/BottomWidget/slider_play_bottom.png",
                             "/image/BottomWidget/slider_play_top.png", "/image/slider_btn.png",
                             "/image/slider_bottom.png", "/image/slider_top.png"})
        pictures.append({resource(QLatin1String(name)), 2});
    // The volume button's pictures for silence, half, three quarters and full volume.
    for (double volume : {0.0, 0.5, 0.75, 1.0})
        pictures.append({resource(QVolumeWidget::buttonImageFor(volume)), 2});
    QJXPictureCache::prefetch(pictures, 1);
}

// The play object and the volume popup are made without a parent, so only these deletes free them.
// The other widgets are children of the bar, and deleting one here takes it out of the bar's
// children, so it is not deleted twice.
QPlayControlWgt::~QPlayControlWgt()
{
    delete m_btnNext;
    delete m_btnPlay;
    delete m_btnPause;
    delete m_btnPrevious;
    delete m_btnVolume;
    delete m_sliderPlay;
    delete m_labCurTime;
    delete m_labTotalTime;
    delete m_labFileName;
    delete m_playObject;
    delete m_volumeWidget;
}

QJXBaseButton *QPlayControlWgt::makeButton(const QString &image, const QString &toolTip)
{
    auto *button = new QJXBaseButton(this);
    button->setButtonImage(resource(image), true);
    button->setToolTip(toolTip);
    return button;
}

void QPlayControlWgt::InitCtrl()
{
    m_btnPlay = makeButton(QStringLiteral("/image/BottomWidget/btn_play.png"), tr("Play"));
    m_btnPlay->setObjectName(QStringLiteral("m_btnPlay"));
    connect(m_btnPlay, &QJXBaseButton::clicked, this, &QPlayControlWgt::OnBtnPlay);
    m_btnPause = makeButton(QStringLiteral("/image/BottomWidget/btn_pause.png"), tr("Pause"));
    m_btnPause->setObjectName(QStringLiteral("m_btnPause"));
    // Only Play shows at the start; showPlayingLook() swaps the two later.
    m_btnPause->hide();
    connect(m_btnPause, &QJXBaseButton::clicked, this, &QPlayControlWgt::OnBtnPause);
    m_btnPrevious = makeButton(QStringLiteral("/image/BottomWidget/btn_previous.png"), tr("Previous"));
    connect(m_btnPrevious, &QJXBaseButton::clicked, this, &QPlayControlWgt::OnPrevious);
    m_btnNext = makeButton(QStringLiteral("/image/BottomWidget/btn_next.png"), tr("Next"));
    connect(m_btnNext, &QJXBaseButton::clicked, this, &QPlayControlWgt::OnNext);
    m_volumeImage = QStringLiteral("/image/BottomWidget/btn_volume_little.png");
    m_btnVolume = makeButton(m_volumeImage, tr("Volume"));
    connect(m_btnVolume, &QJXBaseButton::clicked, this, &QPlayControlWgt::OnBtnVolume);

    // Without a parent the popup is a window of its own, which is why OnBtnVolume maps its
    // position to screen coordinates.
    m_volumeWidget = new QVolumeWidget(nullptr);
    m_volumeWidget->resize(16, 64);
    m_volumeWidget->hide();
    m_volumeSlider = m_volumeWidget->GetSlider();
    m_volumeSlider->setMaximum(100.0);
    // The starting volume is half the maximum: 50 of 100. The engine is given it as it is made
    // further down.
    m_nVolume = int(m_volumeSlider->maximum() * 0.5);
    m_volumeSlider->setValue(m_nVolume);
    connect(m_volumeSlider, &QJXBaseSlider::sendProgressValue, this, &QPlayControlWgt::OnVolumeChange);

    const QColor light(250, 237, 237);
    m_labCurTime = new QLabel(kZeroTime, this);
    m_labTotalTime = new QLabel(kZeroTime, this);
    // Each label is sized to its zero text, so resetControlLocation can right-align the length by
    // its width.
    for (QLabel *label : {m_labCurTime, m_labTotalTime}) {
        QInitCtrlStyle::InitFont(label, 11);
        QInitCtrlStyle::InitPalette(label, QPalette::WindowText, light);
        label->adjustSize();
    }
    m_labFileName = new QLabel(this);
    m_labCurTime->setObjectName(QStringLiteral("m_labCurTime"));
    m_labTotalTime->setObjectName(QStringLiteral("m_labTotalTime"));
    m_labFileName->setObjectName(QStringLiteral("m_labFileName"));
    QInitCtrlStyle::InitFont(m_labFileName, 12);
    QInitCtrlStyle::InitPalette(m_labFileName, QPalette::WindowText, light);
    m_labFileName->adjustSize();
    m_labFileName->hide();

    // Made before the position slider below, whose value changes are connected straight to it.
    m_playObject = new JXQPlayObject(nullptr);
    m_playObject->setSoundVolume(m_nVolume);
    connect(m_playObject, &JXQPlayObject::emitPlayPro, this, &QPlayControlWgt::OnSetPlayProgress);
    connect(m_playObject, &JXQPlayObject::emitCurPlayTime, m_labCurTime, &QLabel::setText);
    connect(m_playObject, &JXQPlayObject::emitPlayFinish, this, &QPlayControlWgt::OnPlayFinished);
    // Queued: the message box must not open inside the engine's own call.
    connect(m_playObject, &JXQPlayObject::emitPlayError, this, &QPlayControlWgt::OnPlayError,
            Qt::QueuedConnection);

    m_sliderPlay = new QJXBaseSlider(this);
    m_sliderPlay->setBottomImage(resource(QStringLiteral("/image/BottomWidget/slider_play_bottom.png")));
    m_sliderPlay->setTopImage(resource(QStringLiteral("/image/BottomWidget/slider_play_top.png")));
    m_sliderPlay->setBtnImage(resource(QStringLiteral("/image/slider_btn.png")));
    m_sliderPlay->setOffset(6, -3);
    m_sliderPlay->setFormat(QString());
    m_sliderPlay->setValue(0);
    m_sliderPlay->setCircle(true);
    m_sliderPlay->setCircleLenght(1);
    // A press mutes and starts a seek, the values while dragging go straight to the engine, and
    // the release ends the seek.
    connect(m_sliderPlay, &QJXBaseSlider::sendPressEvent, this, &QPlayControlWgt::OnPressPlayProgressSlider);
    connect(m_sliderPlay, &QJXBaseSlider::sendReleseEvent, this,
            &QPlayControlWgt::OnReleasePlayProgressSlider);
    connect(m_sliderPlay, &QJXBaseSlider::sendProgressValue, m_playObject,
            &JXQPlayObject::ProgressValueChange);
}

void QPlayControlWgt::resetControlLocation()
{
    const int W = width();
    const int H = height();
    // For example, with W 400, a play button 40 wide and a volume button 24 wide: play sits at x
    // 180, volume at x 366, and the slider runs from x 10 to x 355, 12 pixels tall (both corners
    // count).
    m_btnPlay->move((W - m_btnPlay->width()) / 2, 10);
    m_btnPause->move(m_btnPlay->pos());
    const QRect play = m_btnPlay->geometry();
    // Previous and Next stand 30 pixels out from the play button, centred on its height.
    m_btnPrevious->move(play.left() - 30 - m_btnPrevious->width(),
                        play.top() + (play.height() - m_btnPrevious->height()) / 2);
    m_btnNext->move(play.right() + 30, play.top() + (play.height() - m_btnNext->height()) / 2);
    m_btnVolume->move(W - 10 - m_btnVolume->width(), (H - m_btnVolume->height()) / 2);
    m_sliderPlay->setGeometry(QRect(QPoint(10, play.bottom() + 10),
                                    QPoint(W - 21 - m_btnVolume->width(), play.bottom() + 21)));
    const QRect slider = m_sliderPlay->geometry();
    m_labCurTime->move(slider.left(), slider.bottom());
    m_labTotalTime->move(slider.right() - m_labTotalTime->width(), m_labCurTime->y());
}

// ---- state -------------------------------------------------------------------------

bool QPlayControlWgt::isPlaying() const
{
    // A file that is loaded but paused or stopped counts as not playing.
    return !m_strCurrentFile.isEmpty() && !m_playObject->isStopPlay() && !m_playObject->isPausePlay();
}

void QPlayControlWgt::showPlayingLook(bool playing)
{
    // Exactly one of the two buttons is visible.
    m_btnPlay->setVisible(!playing);
    m_btnPause->setVisible(playing);
}

void QPlayControlWgt::clearFileTexts()
{
    m_labFileName->clear();
    m_labTotalTime->setText(kZeroTime);
}

// ---- loading and playing -------------------------------------------------------------

void QPlayControlWgt::OnSetPlayFile(QString path)
{
    if (path.isEmpty())
        return;
    // Paths are taken as they are: on this system a backslash is part of a name.
    m_strCurrentFile = path;
    // A new file drops any pending reopen after an edit and its saved position.
    m_bClosedForEdit = false;
    m_savedPosition = 0;
    // The name after the last '/'; a path without one is shown whole.
    m_labFileName->setText(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    m_labFileName->adjustSize();
    if (const auto info = QVideoSettingXml::GetConvertedInfo(path)) {
        m_labTotalTime->setText(info->time);
        m_labTotalTime->adjustSize();
    } else {
        m_labTotalTime->setText(kZeroTime);
    }
    // Joining here keeps the current file in the order, which OnRenameAudioFile relies on.
    if (!m_order->contains(path))
        m_order->appended({path});
    m_playObject->SetPlayFile(path, 0, 0);
}

void QPlayControlWgt::Play()
{
    if (m_order->isEmpty())
        return;
    if (m_strCurrentFile.isEmpty()) {
        const QString first = m_order->first();
        OnSetPlayFile(first);
        if (m_strCurrentFile != first)
            return; // it could not be opened and the bar moved on already
        emit emitPlayingFilePath(first);
    }
    // Shown as playing before the engine call, then corrected from the engine's state, because a
    // file that cannot play is reported finished during the call.
    showPlayingLook(true);
    m_playObject->OnPlayVideo();
    // A file that cannot play has been reported finished meanwhile.
    showPlayingLook(isPlaying());
}

void QPlayControlWgt::Pause()
{
    // Without a current file there is nothing for the engine to pause.
    if (m_strCurrentFile.isEmpty() || m_order->isEmpty())
        return;
    showPlayingLook(false);
    m_playObject->OnPauseVideo();
}

void QPlayControlWgt::OnPlayOrPause(bool play)
{
    if (play)
        Play();
    else
        Pause();
}

void QPlayControlWgt::OnBtnPlay()
{
    Play();
    // The state that results is reported, not the one asked for.
    emit emitPlayOrPauseState(isPlaying());
}

void QPlayControlWgt::OnBtnPause()
{
    Pause();
    emit emitPlayOrPauseState(isPlaying());
}

// ---- moving in the list ----------------------------------------------------------------

void QPlayControlWgt::playEntry(const QString &path)
{
    OnSetPlayFile(path);
    // The file could not be opened and the bar has moved on; that move was already played and
    // reported.
    if (m_strCurrentFile != path)
        return;
    Play();
    if (m_strCurrentFile == path)
        emit emitPlayingFilePath(path);
}

void QPlayControlWgt::moveNext(bool fromEngine)
{
    if (m_order->isEmpty())
        return;
    // A current file outside the order goes on at its start.
    const bool listed = !m_strCurrentFile.isEmpty() && m_order->contains(m_strCurrentFile);
    // An empty result means the current file is the last entry.
    const QString next = listed ? m_order->after(m_strCurrentFile) : QString();
    // With order A, B and B current: the engine finishing B ends the list, and the cleared current
    // file makes the next Play start at A. The Next button on B goes to A instead.
    if (next.isEmpty() && listed && fromEngine) {
        emit emitFinishPlay();
        Pause();
        m_strCurrentFile.clear();
        return;
    }
    playEntry(next.isEmpty() ? m_order->first() : next);
}

void QPlayControlWgt::OnNext()
{
    moveNext(false);
}

void QPlayControlWgt::OnPlayFinished()
{
    moveNext(true);
}

void QPlayControlWgt::OnPlayError(const QString &message)
{
    // The file stays loaded; the buttons and the owner are brought in line with the engine before
    // the message shows.
    showPlayingLook(isPlaying());
    emit emitPlayOrPauseState(isPlaying());
    QJXMessageBox::ShowMessage(window(), message, QString(), QJXMessageBox::NoIcon,
                               QJXMessageBox::OkButton);
}

void QPlayControlWgt::OnPrevious()
{
    if (m_order->isEmpty())
        return;
    // The first entry, or no current file, wraps to the last entry.
    const QString previous = m_strCurrentFile.isEmpty() ? QString() : m_order->before(m_strCurrentFile);
    playEntry(previous.isEmpty() ? m_order->last() : previous);
}

// ---- the list --------------------------------------------------------------------------

void QPlayControlWgt::OnSetPlayList(const QPlayListPaths &list)
{
    // Only the order changes; the current file stays loaded even when the new list lacks it.
    m_order = std::make_shared<QPlayListOrder>(list);
}

void QPlayControlWgt::OnSetPlayOrder(std::shared_ptr<QPlayOrder> order)
{
    // A null order becomes an empty list of the bar's own, so m_order is never null.
    m_order = order ? std::move(order) : std::make_shared<QPlayListOrder>();
}

void QPlayControlWgt::OnAppendPlayList(QStringList list)
{
    m_order->appended(list);
}

void QPlayControlWgt::OnRenameAudioFile(QString oldPath, QString newPath)
{
    // Names that differ in letter case are different files here.
    if (!QFile::exists(newPath) || oldPath == newPath)
        return;
    // The current file is always in the order (it joins as it is set).
    m_order->renamed(oldPath, newPath);
    if (m_strCurrentFile == oldPath)
        m_strCurrentFile = newPath;
}

void QPlayControlWgt::OnRemoveFiles(QStringList files)
{
    if (!m_strCurrentFile.isEmpty() && files.contains(m_strCurrentFile)) {
        // The engine is closed without a finish signal, so the bar does not move to the next file
        // in the middle of the removal. The edit flag is cleared so a later continue does not
        // reopen a removed file.
        Pause();
        m_playObject->CloseWithoutFinishSignal();
        m_strCurrentFile.clear();
        m_bClosedForEdit = false;
    }
    m_order->removed(files);
    if (m_order->isEmpty()) {
        clearFileTexts();
        return;
    }
    // The first remaining entry is loaded but not played, and the owner is told it is paused.
    if (m_strCurrentFile.isEmpty()) {
        const QString first = m_order->first();
        OnSetPlayFile(first);
        if (m_strCurrentFile != first)
            return;
        emit emitPlayingFilePath(first);
        emit emitPlayOrPauseState(false);
    }
}

void QPlayControlWgt::OnRemoveAllFiles()
{
    // Pause comes first, while the current file and the order are still set; Pause returns at once
    // without them.
    Pause();
    clearFileTexts();
    m_playObject->CloseWithoutFinishSignal();
    m_strCurrentFile.clear();
    m_order = std::make_shared<QPlayListOrder>();
    m_bClosedForEdit = false;
    m_savedPosition = 0;
}

// ---- closing for an edit ---------------------------------------------------------------

void QPlayControlWgt::OnCloseFileIfIsPlaying(QString path)
{
    // The current file is closed whether it plays or is paused.
    if (path.isEmpty() || path != m_strCurrentFile)
        return;
    m_savedPosition = m_playObject->getCurrentPlayerPos();
    m_bClosedForEdit = true;
    m_playObject->CloseWithoutFinishSignal();
}

void QPlayControlWgt::OnContinuePlayAfterEdit(bool play)
{
    // A file closed at its very start is reopened too: the flag, not the
    // position, says whether a file waits.
    if (!m_bClosedForEdit)
        return;
    // Read and cleared here; OnSetPlayFile would clear them too, and the position would be lost.
    const uint64_t position = m_savedPosition;
    const QString path = m_strCurrentFile;
    m_bClosedForEdit = false;
    m_savedPosition = 0;
    if (path.isEmpty())
        return;
    OnSetPlayFile(path);
    if (m_strCurrentFile != path)
        return;
    // Carried out once the file is open; the slider follows then.
    m_playObject->setPlayerSeek(position);
    // Without play the file waits, loaded at the saved position.
    if (play)
        Play();
}

// ---- position and volume ---------------------------------------------------------------

void QPlayControlWgt::OnSetPlayProgress(double fraction)
{
    // The engine gives a fraction of the length: with a maximum of 1000, 0.25 sets 250.
    m_sliderPlay->setValue(m_sliderPlay->maximum() * fraction);
}

void QPlayControlWgt::OnBtnVolume()
{
    // The position is worked out in the bar's coordinates and then mapped to the screen, since the
    // popup is a window of its own.
    const QPoint local = QVolumeWidget::popupPosition(m_btnVolume->geometry(), m_volumeWidget->size());
    m_volumeWidget->move(mapToGlobal(local));
    m_volumeWidget->show();
    m_volumeWidget->activateWindow();
    m_volumeWidget->setFocus(Qt::OtherFocusReason);
}

void QPlayControlWgt::OnVolumeChange(double fraction)
{
    // Truncated: with a range of 100, a fraction of 0.375 gives 37.
    m_nVolume = int((m_volumeSlider->maximum() - m_volumeSlider->minimum()) * fraction);
    ChangeBtnVolImage(fraction);
    m_playObject->setSoundVolume(m_nVolume);
}

void QPlayControlWgt::ChangeBtnVolImage(double fraction)
{
    // The relative name is kept, as volumeImage() reports it.
    m_volumeImage = QVolumeWidget::buttonImageFor(fraction);
    m_btnVolume->setButtonImage(resource(m_volumeImage), true);
    m_btnVolume->update();
}

void QPlayControlWgt::OnPressPlayProgressSlider(QMouseEvent *)
{
    // Muted while the slider is held, so no sound plays while the position jumps.
    m_playObject->setSoundVolume(0);
    m_playObject->beginAsyncSeek();
}

void QPlayControlWgt::OnReleasePlayProgressSlider(QMouseEvent *)
{
    m_playObject->endAsyncSeek();
    // The stored volume comes back, so a change made during the drag still applies.
    m_playObject->setSoundVolume(m_nVolume);
}
