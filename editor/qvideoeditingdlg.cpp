/*
 * Runs the edit dialog for one recording. The constructor makes the preview engine, the edit
 * settings, the buttons and the tag bar; the Trim, Effect, Tag and trim-operation pages are made
 * on first request by their accessors, which wire each to the engine and to one another. The first
 * show builds the trim page one part per event-loop turn through finishOpening, then InitSettings
 * starts an asynchronous read whose result applyFile spreads over the settings and pages before
 * playing. m_loaded and m_fileError decide through enablePages whether the pages are usable.
 * closeInParts cuts what signals into the dialog, and releaseNextPart deletes one part per turn,
 * waiting for the engine's released signal, before the dialog deletes itself.
 */
#include "editor/qvideoeditingdlg.h"

#include "common/qianyutil.h"
#include "editor/editorlog.h"

#include "editor/qaudiotagform.h"
#include "editor/qcapturesettingdlg.h"
#include "editor/qeditorfileload.h"
#include "editor/qeffectform.h"
#include "editor/qtrimoperationform.h"
#include "editor/qtrimwidget.h"
#include "editor/qvedioeditsettingxml.h"
#include "editor/qveinitctrlstyle.h"
#include "editor/qvideoedittag.h"
#include "media/jxaudiorecognizer.h"
#include "media/jxmediafileread.h"
#include "media/jxplayerclass.h"
#include "media/jxplayermanager.h"
#include "media/jxtagfileaccess.h"
#include "media/qvideoeditingsettings.h"
#include "widgetkit/qjxbasebutton.h"
#include "widgetkit/qjxmenu.h"
#include "widgetkit/qjxmessagebox.h"
#include "widgetkit/qjxpicturecache.h"
#include "widgetkit/views/qmediaform.h"
#include "widgetkit/views/qmessageopacityform.h"
#include "widgetkit/storebands.h"
#include "widgetkit/views/vecommonclass.h"

#include <QAction>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QtConcurrent>

#include <atomic>
#include <utility>

namespace {

// Starts on first use and is shared by every dialog; OnBtnRecognize stores a reading and
// OnGetIsRecognizedCompelete subtracts it from a later one, so both ends of the timeout come from
// the same clock.
QElapsedTimer &recognitionClock()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock;
}

} // namespace

// Runs once per process: exchange returns the flag's previous value, so every call after the first
// returns here. The paths are gathered on the calling thread; the presets are listed and
// everything is decoded on a worker from Qt's global thread pool, and nothing waits for it.
void QVideoEditingDlg::preparePictures()
{
    static std::atomic<bool> started{false};
    if (started.exchange(true))
        return;
    // What the first dialog and its pages ask the cache for, at the ratio
    // they draw at; a name missing here is decoded when it is drawn, as before.
    QVector<QJXPictureCache::Wanted> pictures;
    // Names resolved through the style's image lookup; ratio 2, like most entries, except the two
    // ratio-1 entries below and the effect thumbnails.
    for (const char *name : {"background.png", "btn_close.png", "btn_min.png", "btn_max.png",
                             "btn_common.png", "btn_previous.png", "btn_next.png", "tab_btn_bg_image.png"})
        pictures.append({QVEInitCtrlStyle::image(QLatin1String(name)), 2});
    const QString resources = QIAnyUtil::getResourcePath();
    for (const char *name :
         {"btn_play.png", "btn_Pause.png", "btn_trimstartset.png", "btn_trimendset.png", "btn_trimplay.png",
          "btn_trimstop.png", "time_rect.png", "btn_time_rect_up.png", "btn_time_rect_bottom.png",
          "slider_bottom.png", "slider_top.png", "slider_btn.png", "btn_left.png", "btn_right.png",
          "slider_background_bottom.png", "slider_background_up.png"})
        pictures.append({resources + QStringLiteral("/image/EditDlg/") + QLatin1String(name), 2});
    pictures.append({resources + QStringLiteral("/image/EditDlg/mask.png"), 1});
    pictures.append({resources + QStringLiteral("/image/common/bg_gradual.png"), 1});
    pictures.append({resources + QStringLiteral("/image/common/btn_common.png"), 2});
    // The progress dialog a cut shows.
    for (const char *name :
         {"/image/common/bg_2.png", "/image/btn_close.png", "/image/btn_min.png", "/image/btn_max.png",
          "/image/BottomWidget/slider_play_bottom.png", "/image/BottomWidget/slider_play_top.png"})
        pictures.append({resources + QLatin1String(name), 2});
    // The list is captured by value and the lambda is mutable so the worker can append each preset
    // folder's thumbnail to its own copy; the returned future is discarded.
    QtConcurrent::run([pictures, effects = resources + QStringLiteral("/AudioEffects/")]() mutable {
        // The effect page's preset pictures.
        for (const QFileInfo &preset :
             QDir(effects).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            pictures.append({preset.filePath() + QStringLiteral("/thumbnail.png"), 1});
        QJXPictureCache::decodeAhead(pictures);
    });
}

QVideoEditingDlg::QVideoEditingDlg(QWidget *parent)
    : QJXDialog(parent)
{
    m_editConfig.reset();
    m_btnMin = new QJXBaseButton(this);
    m_btnClose = new QJXBaseButton(this);
    m_btnCancel = new QJXBaseButton(this);
    m_btnOK = new QJXBaseButton(this);
    m_btnMax = new QJXBaseButton(this);
    m_btnNextFile = new QJXBaseButton(this);
    m_btnPreviousFile = new QJXBaseButton(this);
    m_btnRecognize = new QJXBaseButton(this);

    // A frameless, translucent dialog of fixed size 499 by 451; resetControlLocation and
    // placePages derive their positions from this width and height.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setBackgroundImage(QVEInitCtrlStyle::image("background.png"), true);
    setGridViewInfo({70, 70}, {70, 70}, {70, 70}, {70, 70});
    setStretchPolicy(StretchNone);
    setFixedSize(499, 451);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Edit"));
    setDlgTitle(QStringLiteral("Edit"));
    setTitleRect(QRect(0, 8, 0, 0));
    setAlignment(Qt::AlignCenter);
    QVEInitCtrlStyle::SetPalette(this, QPalette::WindowText, QVEInitCtrlStyle::lightText());
    QVEInitCtrlStyle::SetFont(this, 12);
    // Replaces the window title set above; InitSettings sets it again with the file name.
    setWindowTitle(tr("Video Edit"));

    // Registered by name so the two settings types can travel through queued signal connections.
    qRegisterMetaType<VECropSettings>("VECropSettings");
    qRegisterMetaType<VEWatermarkSettings>("VEWatermarkSettings");

    // initControls comes first: it creates the engine and the settings that every page accessor
    // passes on, and the error label.
    initControls();
    initEditTag();
    // The Tag page starts disabled; isHaveVideo later sets the same flag to whether the file has
    // video.
    m_editTag->setDisableTag(2, true);
    // A cut's file may come back before the trim page is whole: it is
    // built at once then, so that no segment is left out of its list.
    connect(this, &QVideoEditingDlg::emitConvertFilePath, this, [this](const QString &path) {
        // Once closing has begun the trim page may already be deleted, so a late path is dropped
        // rather than handed to it.
        if (!m_closing)
            trimPage()->OnSetSaveFile(path);
    });
}

QVideoEditingDlg::~QVideoEditingDlg()
{
    // A read still running is dropped; it releases what it opened itself.
    delete m_load;
    m_load = nullptr;
    delete m_effectForm;
    m_effectForm = nullptr;
    delete m_trimWidget;
    m_trimWidget = nullptr;
    delete m_recognizer;
    m_recognizer = nullptr;
    delete m_recognitionPoll;
    m_recognitionPoll = nullptr;
    delete m_editTag;
    m_editTag = nullptr;
    delete m_playerManager;
    m_playerManager = nullptr;
    delete m_mediaForm;
    m_mediaForm = nullptr;
    delete m_trimOperationForm;
    m_trimOperationForm = nullptr;
    delete m_editSettings;
    m_editSettings = nullptr;
    delete m_audioTagForm;
    m_audioTagForm = nullptr;
    delete m_snapshotMenu;
    m_snapshotMenu = nullptr;
    delete m_openFolderAction;
    m_openFolderAction = nullptr;
    delete m_settingsAction;
    m_settingsAction = nullptr;
    delete m_opacityMsg;
    m_opacityMsg = nullptr;
}

// ------------------------------------------------------------------ closing

QStringList QVideoEditingDlg::segmentFiles() const
{
    // A page still being built in parts has no finished list, so this yields an empty one.
    return m_trimWidget && m_trimWidget->isWhole() ? m_trimWidget->savedFiles() : QStringList();
}

void QVideoEditingDlg::done(int result)
{
    // The owner deletes the segments or keeps them as soon as the dialog is
    // closed, before it is torn down.
    emit emitSaveConvertFileList(segmentFiles());
    QJXDialog::done(result);
}

void QVideoEditingDlg::closeInParts()
{
    // A second call returns at once, so the release sequence starts only once.
    if (m_closing)
        return;
    m_closing = true;
    // Hidden at once; the parts are released over later turns while nothing is on screen.
    hide();
    if (m_opacityMsg)
        m_opacityMsg->hide();
    // Nothing fires into the dialog from here on: the read under way is
    // dropped (its worker releases what it opened), recognition is no longer
    // polled, the trim page lets go of the preview's player, and the preview
    // engine tells no page anything more while its player is released.
    delete m_load;
    m_load = nullptr;
    if (m_recognitionPoll)
        m_recognitionPoll->stop();
    // Set only after trimPage has wired the page, so a page still in parts, which was never handed
    // a player, is left alone.
    if (m_trimPageReady)
        m_trimWidget->setVideoPlay(nullptr);
    if (m_playerManager) {
        // Removes every connection whose sender is the engine, whatever the receiver, so no page
        // hears from it while releaseInBackground runs.
        disconnect(m_playerManager, nullptr, nullptr, nullptr);
        m_playerManager->releaseInBackground();
    }
    // Queued so the first deletion happens on a later turn, after the call that started the close
    // has returned.
    QMetaObject::invokeMethod(this, &QVideoEditingDlg::releaseNextPart, Qt::QueuedConnection);
}

namespace {

// Deletes the part when there is one; false when there is none.
template<class Part>
bool deleteOne(Part *&part)
{
    if (!part)
        return false;
    // The member is nulled before the delete runs, so code reached from the part's destructor
    // already sees it gone.
    delete std::exchange(part, nullptr);
    return true;
}

} // namespace

void QVideoEditingDlg::releaseNextPart()
{
    // The pages first, then what points at the preview engine (the media
    // form, the settings), the engine once its player is gone, the rest
    // with the dialog.
    if (deleteOne(m_effectForm) || deleteOne(m_audioTagForm) || deleteOne(m_trimOperationForm)
        || deleteOne(m_trimWidget) || deleteOne(m_mediaForm) || deleteOne(m_recognizer)
        || deleteOne(m_editSettings)) {
        QMetaObject::invokeMethod(this, &QVideoEditingDlg::releaseNextPart, Qt::QueuedConnection);
        return;
    }
    // The engine is still releasing: this returns and its released signal calls back in;
    // UniqueConnection keeps a repeated visit from adding a second connection.
    if (m_playerManager && !m_playerManager->isReleased()) {
        connect(m_playerManager, &JXPlayerManager::released, this, &QVideoEditingDlg::releaseNextPart,
                Qt::UniqueConnection);
        return;
    }
    // The engine is deleted in a turn of its own; one more turn then finds nothing left.
    if (deleteOne(m_playerManager)) {
        QMetaObject::invokeMethod(this, &QVideoEditingDlg::releaseNextPart, Qt::QueuedConnection);
        return;
    }
    // The dialog deletes itself from the event loop; its destructor frees what this sequence does
    // not touch.
    deleteLater();
}

// ------------------------------------------------------------------ set-up

void QVideoEditingDlg::initControls()
{
    // Created without a parent: the destructor, releaseNextPart or hideMediaForm deletes it
    // explicitly.
    m_playerManager = new JXPlayerManager;
    connect(m_playerManager, &JXPlayerManager::emitIsHaveVideo, this, &QVideoEditingDlg::isHaveVideo);
    // A preview cut short by its sound output is said without stopping the editing.
    connect(m_playerManager, &JXPlayerManager::emitPlayError, this, &QVideoEditingDlg::showOpacityMsgDlg);
    // The settings are given the engine; every page accessor hands the settings on.
    m_editSettings = new QVideoEditingSettings(this);
    m_editSettings->setPlayerManager(m_playerManager);

    m_btnClose->setButtonImage(QVEInitCtrlStyle::image("btn_close.png"), true);
    m_btnMin->setButtonImage(QVEInitCtrlStyle::image("btn_min.png"), true);
    // Minimise and maximise are drawn but disabled; maximise has no click handler.
    m_btnMin->setEnabled(false);
    m_btnMax->setButtonImage(QVEInitCtrlStyle::image("btn_max.png"), true);
    m_btnMax->setEnabled(false);
    // Close and Cancel both go through QWidget::close; OK goes through onOK, which ends in accept.
    connect(m_btnClose, &QAbstractButton::clicked, this, &QWidget::close);
    connect(m_btnMin, &QAbstractButton::clicked, this, &QWidget::showMinimized);

    QVEInitCtrlStyle::SetJXButton(m_btnOK, 70, 28);
    QVEInitCtrlStyle::SetJXButton(m_btnCancel, 70, 28);
    m_btnOK->setText(tr("OK"));
    m_btnCancel->setText(tr("Cancel"));
    connect(m_btnOK, &QAbstractButton::clicked, this, &QVideoEditingDlg::onOK);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QWidget::close);

    m_btnPreviousFile->setButtonImage(QVEInitCtrlStyle::image("btn_previous.png"), true);
    m_btnNextFile->setButtonImage(QVEInitCtrlStyle::image("btn_next.png"), true);
    connect(m_btnPreviousFile, &QAbstractButton::clicked, this, &QVideoEditingDlg::emitPreviousFile);
    connect(m_btnNextFile, &QAbstractButton::clicked, this, &QVideoEditingDlg::emitNextFile);
    m_btnPreviousFile->hide();
    m_btnNextFile->hide();

    // Hidden until the Effect tab shows it.
    m_mediaForm = new QMediaForm(m_playerManager, this);
    m_mediaForm->hide();
    m_playerManager->setWaveFreq(0);

    m_btnRecognize->setButtonImage(QVEInitCtrlStyle::image("btn_common.png"), true);
    QVEInitCtrlStyle::SetJXButton(m_btnRecognize, 70, 28);
    m_btnRecognize->setText(tr("Recognize"));
    connect(m_btnRecognize, &QAbstractButton::clicked, this, &QVideoEditingDlg::OnBtnRecognize);
    m_btnPreviousFile->setToolTip(tr("Previous File"));
    m_btnNextFile->setToolTip(tr("Next File"));

    // Hidden until applyFile finds that the read reported an error; placePages puts it over the
    // trim page's segment list.
    m_labError = new QLabel(this);
    m_labError->setObjectName(QStringLiteral("m_labError"));
    m_labError->setAccessibleName(tr("File error"));
    m_labError->setWordWrap(true);
    m_labError->setAlignment(Qt::AlignCenter);
    QVEInitCtrlStyle::SetFont(m_labError, 12);
    QVEInitCtrlStyle::SetPalette(m_labError, QPalette::WindowText, QVEInitCtrlStyle::lightText());
    m_labError->hide();

    m_btnRecognize->hide();
}

QTrimWidget *QVideoEditingDlg::trimPage()
{
    // The flag marks a page built whole and wired; it is set before the work so a call made during
    // the wiring returns the page instead of wiring it twice.
    if (m_trimPageReady)
        return m_trimWidget;
    m_trimPageReady = true;
    // Asked for before the opening's turns finished it: the rest now.
    if (!m_trimWidget)
        m_trimWidget = new QTrimWidget(this);
    // Finishes whatever parts are left in this one call, so the caller gets a whole page.
    while (!m_trimWidget->buildNextPart()) {
    }
    m_trimWidget->SetEditSettings(m_editSettings);
    // Usable only after a read finished without error; InitSettings and applyFile change this
    // later through enablePages.
    m_trimWidget->setEnabled(m_loaded && m_fileError.isEmpty());
    // Shown only while the Trim tab is current.
    m_trimWidget->setVisible(m_currentTag == 0);
    QTrimWidget *T = m_trimWidget;
    // The page's Cut asks OnEmitConvertFile for the conversion, and the engine's end of play stops
    // the page.
    connect(T, &QTrimWidget::emitConvertFile, this, &QVideoEditingDlg::OnEmitConvertFile);
    if (m_playerManager)
        connect(m_playerManager, &JXPlayerManager::emitPlayFinish, T, &QTrimWidget::OnStop);
    placePages();
    // Under the error text, which sits in its empty segment list.
    m_labError->raise();
    return m_trimWidget;
}

QEffectForm *QVideoEditingDlg::effectForm()
{
    if (m_effectForm)
        return m_effectForm;
    // Made on first request, hidden and enabled like the other pages. It drives the engine's play,
    // pause and seek and shows its progress; trimPage is called so the effect and trim pages each
    // follow the other's play state.
    m_effectForm = new QEffectForm(this);
    m_effectForm->hide();
    m_effectForm->setEnabled(m_loaded && m_fileError.isEmpty());
    QEffectForm *E = m_effectForm;
    connect(E, &QEffectForm::emitSetAudioEffect, this, &QVideoEditingDlg::OnSetIsSetAudioEffect);
    m_effectForm->SetEditSettings(m_editSettings);
    if (JXPlayerManager *P = m_playerManager) {
        connect(E, &QEffectForm::emitPause, P, &JXPlayerManager::onPause);
        connect(E, &QEffectForm::emitPlay, P, &JXPlayerManager::onPlay);
        connect(E, &QEffectForm::emitSeekPlayProgress, P, &JXPlayerManager::progressValueChange);
        connect(P, &JXPlayerManager::emitPlayProgress, E, &QEffectForm::OnSetPlayPro);
        connect(P, &JXPlayerManager::emitPlayTime2, E, &QEffectForm::OnSetPlayTime);
    }
    QTrimWidget *T = trimPage();
    connect(T, &QTrimWidget::emitPlayState, E, &QEffectForm::OnSetPlayState);
    connect(E, &QEffectForm::emitPlayState, T, &QTrimWidget::OnSetPlayState);
    placePages();
    return m_effectForm;
}

QAudioTagForm *QVideoEditingDlg::audioTagForm()
{
    if (m_audioTagForm)
        return m_audioTagForm;
    m_audioTagForm = new QAudioTagForm(this);
    m_audioTagForm->hide();
    m_audioTagForm->setEditSettings(m_editSettings);
    m_audioTagForm->setEnabled(m_loaded && m_fileError.isEmpty());
    // A page made before the read finishes skips loadingSetting here; applyFile calls it for any
    // tag page that exists by then.
    if (m_loaded)
        m_audioTagForm->loadingSetting();
    placePages();
    return m_audioTagForm;
}

QTrimOperationForm *QVideoEditingDlg::trimOperationForm()
{
    if (m_trimOperationForm)
        return m_trimOperationForm;
    // Made on request; selectedTag only ever hides it. Without an engine it gets no connections,
    // and snapshots stay disabled until isHaveVideo reports video.
    m_trimOperationForm = new QTrimOperationForm(this);
    m_trimOperationForm->hide();
    m_trimOperationForm->setEditSettings(m_editSettings);
    if (m_playerManager)
        connectTrimOperationForm();
    m_trimOperationForm->setDisableSnapshot(!m_hasVideo);
    if (m_loaded)
        m_trimOperationForm->loadingSetting();
    placePages();
    return m_trimOperationForm;
}

void QVideoEditingDlg::connectTrimOperationForm()
{
    // Wires both ways: the engine's progress, time, play and trim states go to the form, and the
    // form's play, trim, step, seek, reset and chapter commands go to the engine, with slider
    // press and release bracketing an asynchronous seek. QOverload picks the bool overload of
    // emitPlayState.
    JXPlayerManager *P = m_playerManager;
    QTrimOperationForm *F = m_trimOperationForm;
    connect(P, &JXPlayerManager::emitPlayFinish, F, &QTrimOperationForm::playFinish);
    connect(P, &JXPlayerManager::emitPlayProgress, F, &QTrimOperationForm::setPlayProcess);
    connect(P, &JXPlayerManager::emitPlayTime2, F, &QTrimOperationForm::setTime);
    connect(P, QOverload<bool>::of(&JXPlayerManager::emitPlayState), F, &QTrimOperationForm::showPlayOrPause);
    connect(P, &JXPlayerManager::emitTrimPlayState, F, &QTrimOperationForm::showTrimPlayOrPause);
    connect(P, &JXPlayerManager::emitStartEndProgressValue, F, &QTrimOperationForm::setStartEndProgressValue);
    connect(P, &JXPlayerManager::emitTrimTimeChange, F, &QTrimOperationForm::trimTimeChange);
    connect(F, &QTrimOperationForm::emitTrimPlay, P, &JXPlayerManager::onTrimPlay);
    connect(F, &QTrimOperationForm::emitPause, P, &JXPlayerManager::onPause);
    connect(F, &QTrimOperationForm::emitTrimPause, P, &JXPlayerManager::onTrimPause);
    connect(F, &QTrimOperationForm::emitStop, P, &JXPlayerManager::onStop);
    connect(F, &QTrimOperationForm::emitPlay, P, &JXPlayerManager::onPlay);
    connect(F, &QTrimOperationForm::emitSliderSendPlayProToPlay, P, &JXPlayerManager::progressValueChange);
    connect(F, &QTrimOperationForm::emitSliderMousePress, P, &JXPlayerManager::beginAsyncSeek);
    connect(F, &QTrimOperationForm::emitSliderMouseRelease, P, &JXPlayerManager::endAsyncSeek);
    connect(F, &QTrimOperationForm::emitPreviousStep, P, &JXPlayerManager::onPreviousStep);
    connect(F, &QTrimOperationForm::emitNextStep, P, &JXPlayerManager::onNextStep);
    connect(F, &QTrimOperationForm::emitTrim, P, &JXPlayerManager::onTrim);
    connect(F, &QTrimOperationForm::emitTrimChapter, P, &JXPlayerManager::onTrimChapter);
    connect(F, &QTrimOperationForm::emitReset, P, &JXPlayerManager::onReset);
    connect(F, &QTrimOperationForm::emitSnapshot, this, &QVideoEditingDlg::onSnapshot);
    connect(F, &QTrimOperationForm::emitSnapshotMenu, this, &QVideoEditingDlg::onSnapshotMenu);
}

void QVideoEditingDlg::initEditTag()
{
    m_editTag = new QVideoEditTag(this);
    m_editTag->resize(width(), 40);
    m_editTag->setBackgroundColor(QColor(31, 31, 31));
    // The three tags, in order, are the indexes 0, 1 and 2 that selectedTag switches on.
    m_editTag->createTag({tr("Trim"), tr("Effect"), tr("Tag")});
    m_editTag->show();
    connect(m_editTag, &QVideoEditTag::emitSelectedTag, this, &QVideoEditingDlg::selectedTag);
}

// ------------------------------------------------------------------ the library's calls

void QVideoEditingDlg::setVideoFile(const QString &path, unsigned int width, unsigned int height)
{
    // Only stores the file; it is read when InitSettings runs, which finishOpening does on the
    // first show.
    m_filePath = path;
    m_width = width;
    m_height = height;
}

void QVideoEditingDlg::getEditConfig(VEEditConfig &config) const
{
    // No null check: valid only while the settings exist, which ends when a close in parts deletes
    // them.
    m_editSettings->getEditConfig(config);
}

QString QVideoEditingDlg::getTrimTimeLength() const
{
    if (!m_editSettings)
        return QStringLiteral("00:00:00");
    // The length divided by 1000 is cut into hours, minutes and seconds, each zero-padded to at
    // least two digits. Example: 3725000 gives 1, 62 % 60 = 2 and 3725 % 60 = 5, so "01:02:05";
    // 100 hours or more shows three hour digits.
    const uint64_t ms = m_editSettings->getTrimTimeLength() / 1000;
    auto two = [](uint64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1:%2:%3").arg(two(ms / 3600000), two(ms / 60000 % 60), two(ms / 1000 % 60));
}

void QVideoEditingDlg::setHiddenTag(int index)
{
    m_editTag->setHiddenTag(index);
}

void QVideoEditingDlg::setIsWatermarkAudioStartTime(bool on)
{
    if (m_editSettings)
        m_editSettings->setIsWatermarkAudioStartTime(on);
}

void QVideoEditingDlg::hideMediaForm()
{
    // The engine and its media form are deleted outright; afterwards every step that needs an
    // engine is skipped: no recognizer on the first show, no player for the trim page, and
    // snapshots report failure.
    delete m_playerManager;
    m_playerManager = nullptr;
    delete m_mediaForm;
    m_mediaForm = nullptr;
}

void QVideoEditingDlg::showEvent(QShowEvent *event)
{
    QJXDialog::showEvent(event);
    // The set-up below runs on the first show only.
    if (m_initialised)
        return;
    m_initialised = true;
    if (m_playerManager) {
        // Recognition exists only with an engine; without one OnBtnRecognize returns at once.
        if (!m_recognizer)
            m_recognizer = new JXAudioRecognizer(this);
        if (!m_recognitionPoll) {
            m_recognitionPoll = new QTimer(this);
            connect(m_recognitionPoll, &QTimer::timeout, this, &QVideoEditingDlg::OnGetIsRecognizedCompelete);
        }
    }
    // The trim page is built in parts, one a turn, after the dialog is
    // shown, so that opening it is several short turns rather than one long
    // one: a busy machine stretches each. The dialog is not drawn until the
    // page is in it.
    if (!m_trimWidget) {
        m_trimWidget = new QTrimWidget(this, QTrimWidget::Build::InParts);
        m_trimWidget->hide();
    }
    setUpdatesEnabled(false);
    // Queued so the first part is built on a later turn, after the show event has returned.
    QMetaObject::invokeMethod(this, &QVideoEditingDlg::finishOpening, Qt::QueuedConnection);
}

void QVideoEditingDlg::finishOpening()
{
    // Stops the chain once a close has begun.
    if (m_closing)
        return;
    // The page may have been asked for meanwhile and built whole.
    if (!m_trimWidget->isWhole()) {
        m_trimWidget->buildNextPart();
    } else if (m_storeBandsCleared < StoreBands::kBands) {
        StoreBands::clear(this, m_storeBandsCleared++);
    } else {
        trimPage();
        InitSettings();
        m_editTag->setSelectedTag(0);
        setUpdatesEnabled(true);
        return;
    }
    QMetaObject::invokeMethod(this, &QVideoEditingDlg::finishOpening, Qt::QueuedConnection);
}

void QVideoEditingDlg::InitSettings()
{
    // Backslashes become slashes so the name is what follows the last slash: "C:\music\a.mp3"
    // gives the title "Edit - a.mp3"; with no slash lastIndexOf gives -1 and mid starts at 0,
    // keeping the whole text.
    m_filePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString name = m_filePath.mid(m_filePath.lastIndexOf(QLatin1Char('/')) + 1);
    setWindowTitle(QStringLiteral("Edit - ") + name);
    setDlgTitle(QStringLiteral("Edit - ") + name);
    // The pages wait for the new file; the preview of the one before stops.
    m_loaded = false;
    m_fileError.clear();
    m_labError->hide();
    enablePages();
    // No picture until the read says so: a file that cannot be opened shows
    // the (empty) wave and makes no frame display.
    m_hasVideo = false;
    paneShowsPicture(false);
    if (m_playerManager) {
        // The trim page lets go of the engine's player before the engine pauses; applyFile hands
        // it the player for the new file.
        trimPage()->setVideoPlay(nullptr);
        m_playerManager->onPause();
    }
    // Deleting the previous loader drops a read still running; onFileLoaded also ignores a result
    // for another path.
    delete m_load;
    m_load = new QEditorFileLoad(this);
    connect(m_load, &QEditorFileLoad::loaded, this, &QVideoEditingDlg::onFileLoaded);
    JXMediaFileRead::Request request;
    request.path = m_filePath;
    request.width = m_width;
    request.height = m_height;
    // The engine opens the file only when there is an engine.
    request.openPlayer = m_playerManager != nullptr;
    request.playerWithAudio = m_noPlayerAudio;
    m_load->start(request);
}

void QVideoEditingDlg::onFileLoaded()
{
    JXMediaFileRead read = m_load->takeResult();
    // A result for a path other than the current one is ignored.
    if (read.path != m_filePath)
        return;
    applyFile(read);
    emit fileLoaded();
}

void QVideoEditingDlg::applyFile(JXMediaFileRead &read)
{
    // Order matters: the engine gets the opened media, and the config gets the new size, tags and
    // chapters and goes into the settings, before any page's loadingSetting reads it. Chapters
    // already in the config are kept; the file's own are used only when it has none.
    m_loaded = true;
    m_fileError = read.error;
    m_editConfig.resolutionWidth = int32_t(read.width);
    m_editConfig.resolutionHeight = int32_t(read.height);
    emit emitMediaCoverImage(read.thumbnail);
    if (m_playerManager)
        m_playerManager->setOpenedMedia(read.media, read.width, read.height, 3);
    m_editConfig.audioTagInfo = read.tags;
    if (m_editConfig.chapterList.isEmpty())
        m_editConfig.chapterList = read.chapters;
    if (m_editSettings)
        m_editSettings->setEditConfig(m_editConfig);
    if (m_trimOperationForm)
        m_trimOperationForm->loadingSetting();
    if (m_audioTagForm)
        m_audioTagForm->loadingSetting();
    trimPage()->LoadingSetting();
    // The effect page's first preset belongs to the edit record. A page not
    // made yet chooses the record's own when it is first shown (its presets
    // are read then); until then the record's flat equaliser sounds the same.
    if (m_effectForm)
        m_effectForm->InitSelect();
    if (read.tagFormat == -1)
        m_editTag->setHiddenTag(2);
    enablePages();
    // With an error the pages stay disabled, the message sits over the segment list and nothing
    // plays.
    if (!m_fileError.isEmpty()) {
        m_labError->setText(tr("This file cannot be edited.") + QLatin1Char('\n') + m_fileError);
        placePages();
        m_labError->show();
        m_labError->raise();
        return;
    }
    if (m_playerManager) {
        m_playerManager->onPlay();
        JXPlayerClass *player = m_playerManager->getPlayerClass();
        // A null player handle makes the trim page let go and play nothing.
        m_trimWidget->setVideoPlay(player ? player->getPlayer() : nullptr);
    }
}

void QVideoEditingDlg::enablePages()
{
    // Pages not made yet are skipped; the trim, effect and tag pages made later apply the same
    // condition themselves.
    const bool usable = m_loaded && m_fileError.isEmpty();
    for (QWidget *page : {static_cast<QWidget *>(m_trimWidget), static_cast<QWidget *>(m_effectForm),
                          static_cast<QWidget *>(m_audioTagForm), static_cast<QWidget *>(m_mediaForm)})
        if (page)
            page->setEnabled(usable);
    m_btnRecognize->setEnabled(usable);
}

int QVideoEditingDlg::GetAudioFormat(const QString &path)
{
    return JXMediaFileRead::tagFormatOf(path);
}

// ------------------------------------------------------------------ pages

void QVideoEditingDlg::selectedTag(int index)
{
    // Stored first: trimPage reads it for the trim page's visibility and paneShowsPicture to
    // switch the media form.
    m_currentTag = index;
    if (m_trimOperationForm)
        m_trimOperationForm->hide();
    // Pages not made yet are not there to hide.
    auto hide = [](QWidget *page) {
        if (page)
            page->hide();
    };
    switch (index) {
    case 0:
        // Asking for a page makes it when it does not exist yet, so each tab's page exists from
        // its first selection on.
        trimPage()->show();
        hide(m_audioTagForm);
        hide(m_mediaForm);
        hide(m_effectForm);
        m_btnRecognize->hide();
        break;
    case 1:
        effectForm()->show();
        if (m_mediaForm) {
            // The picture of a video, the playing wave of a sound file.
            m_mediaForm->setOperationType(QMediaForm::Preview);
            m_mediaForm->show();
        }
        hide(m_audioTagForm);
        m_btnRecognize->hide();
        hide(m_trimWidget);
        break;
    case 2:
        audioTagForm()->show();
        m_btnRecognize->show();
        hide(m_mediaForm);
        hide(m_effectForm);
        hide(m_trimWidget);
        placeMediaForm();
        break;
    // Any other index only records itself and hides the trim-operation form.
    default:
        break;
    }
}

void QVideoEditingDlg::isHaveVideo(bool flag)
{
    // A file with video disables the Tag page and enables snapshots; sound alone does the reverse.
    m_hasVideo = flag;
    m_editTag->setDisableTag(2, flag);
    if (m_trimOperationForm)
        m_trimOperationForm->setDisableSnapshot(!flag);
    paneShowsPicture(flag);
}

void QVideoEditingDlg::paneShowsPicture(bool hasVideo)
{
    if (!m_mediaForm)
        return;
    m_mediaForm->isHaveVideo(hasVideo);
    // A file opened while the pane shows switches it between picture and wave.
    if (m_currentTag == 1)
        m_mediaForm->setOperationType(QMediaForm::Preview);
}

void QVideoEditingDlg::OnSetIsSetAudioEffect(bool bEffect)
{
    m_isSetAudioEffect = bEffect;
}

void QVideoEditingDlg::OnEmitConvertFile()
{
    VEEditConfig config;
    m_editSettings->getEditConfig(config);
    // The second argument is true when the effect page last reported no effect set.
    emit emitConvertFile(config, !m_isSetAudioEffect);
}

void QVideoEditingDlg::onOK()
{
    VEEditConfig config;
    m_editSettings->getEditConfig(config);
    // Tags change only through the tag page.
    if (m_audioTagForm && m_audioTagForm->audioTagInfoChange()) {
        // A cover removed on the tag page is removed from the file too; otherwise the file's cover
        // is kept.
        const JXTagFileAccess::EmptyCover emptyCover = m_audioTagForm->coverRemoved()
                                                           ? JXTagFileAccess::RemoveFileCover
                                                           : JXTagFileAccess::KeepFileCover;
        if (JXTagFileAccess::write(m_filePath.toUtf8().toStdString(), config.audioTagInfo,
                                   JXTagFileAccess::AllFields, emptyCover, m_audioTagForm->removedTexts())) {
            emit emitAudioTagChange(config.audioTagInfo, m_audioTagForm->getThumbnailPath());
        } else {
            // The user must know the tags did not reach the file.
            QJXMessageBox::ShowMessage(this, tr("The tags could not be written into the file."),
                                       QString(), QJXMessageBox::Error, QJXMessageBox::OkButton);
        }
    }
    // A conversion is asked for only when start or end is set; both zero asks for none. accept
    // then reaches done, which reports the segment files.
    if (config.startTime != 0 || config.endTime != 0)
        emit emitConvertFile(config);
    accept();
}

void QVideoEditingDlg::OnBtnPrevNext()
{
    // Emits according to which button sent the signal; a call from anywhere else emits nothing.
    if (sender() == m_btnPreviousFile)
        emit emitPreviousFile();
    else if (sender() == m_btnNextFile)
        emit emitNextFile();
}

// ------------------------------------------------------------------ recognition

void QVideoEditingDlg::OnBtnRecognize()
{
    if (!m_recognizer)
        return;
    // A recognizer from an earlier run is released before a new one reads the file; the button
    // stays disabled until endRecognition.
    m_recognizer->ReleaseAudioRecognizer();
    m_recognizer->CreateAudioRecognizerFromFilepath(m_filePath);
    m_btnRecognize->setEnabled(false);
    m_recognitionStarted = recognitionClock().elapsed();
    // Polled every 500 ms by OnGetIsRecognizedCompelete.
    m_recognitionPoll->start(500);
}

void QVideoEditingDlg::endRecognition()
{
    m_recognizer->StopRecognizer();
    m_recognitionPoll->stop();
    m_btnRecognize->setEnabled(true);
}

void QVideoEditingDlg::OnGetIsRecognizedCompelete()
{
    if (!m_recognizer || !m_editSettings)
        return;
    // Unfinished: gives up once the time since OnBtnRecognize reaches m_recognitionTimeoutMs.
    // Example: started at clock 4000 with a limit of 20000, the polls at 4500, 5000 and so on keep
    // waiting until the one at 24000 ends it with a message.
    if (!m_recognizer->GetRecognizerCompleted()) {
        if (recognitionClock().elapsed() - m_recognitionStarted >= m_recognitionTimeoutMs) {
            endRecognition();
            showOpacityMsgDlg(tr("The track could not be recognized."));
        }
        return;
    }
    endRecognition();
    const JXRecognizerAudioTagInfo found = m_recognizer->GetAudioTagInfo();
    // A result with no title, artist or album leaves the record and the tag page as they are.
    if (found.title.isEmpty() && found.artist.isEmpty() && found.album.isEmpty())
        return;
    VEAudioTagInfo tags = found.tagInfo();
    m_editSettings->setAudioTagInfo(tags);
    // The tag page is made if needed so it shows the recognised tags.
    audioTagForm()->RefreshTagInfo(tags);
    qCDebug(lcEditor) << "==================== OnGetIsRecognizedCompelete ====================";
}

// ------------------------------------------------------------------ snapshots

void QVideoEditingDlg::ininScreenshotsInfo()
{
    // Read again before each snapshot and folder opening, and after the settings dialog, so a
    // changed setting applies at once.
    m_snapshotFormat = QVedioEditSettingXml::getCaptureImgSuffix();
    m_snapshotFolder = QVedioEditSettingXml::getCaptrueImaSavePath();
    m_snapshotFolder.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

void QVideoEditingDlg::initMenu()
{
    m_openFolderAction = new QAction(tr("Open Folder"), this);
    m_settingsAction = new QAction(tr("Settings"), this);
    m_snapshotMenu = new QJXMenu(this);
    m_snapshotMenu->setFrameWidth(1);
    m_snapshotMenu->setFrameColor(QColor(20, 20, 20));
    m_snapshotMenu->setAreaColor(QColor(50, 50, 50));
    m_snapshotMenu->setItemColor(QColor(50, 50, 50));
    m_snapshotMenu->setItemTextColor(QVEInitCtrlStyle::lightText());
    m_snapshotMenu->setItemSelectColor(QColor(255, 132, 65));
    m_snapshotMenu->setItemTextEabledColor(QColor(131, 127, 127));
    m_snapshotMenu->setItemEabledColor(QColor(65, 64, 64));
    m_snapshotMenu->setSeparatorColor(QColor(44, 44, 44));
    QVEInitCtrlStyle::SetFont(m_snapshotMenu, 12);
    m_snapshotMenu->addAction(m_openFolderAction);
    m_snapshotMenu->addAction(m_settingsAction);
    // Queued, so the folder is opened on a later turn, after the trigger's handling returns.
    connect(m_openFolderAction, &QAction::triggered, this, &QVideoEditingDlg::openImgPath, Qt::QueuedConnection);
    connect(m_settingsAction, &QAction::triggered, this, &QVideoEditingDlg::showPathSettingDlg);
}

void QVideoEditingDlg::onSnapshot()
{
    ininScreenshotsInfo();
    // A missing folder is reported and nothing is captured.
    if (!QDir(m_snapshotFolder).exists()) {
        showOpacityMsgDlg(QStringLiteral("\"%1\"%2").arg(m_snapshotFolder, tr("is not exists")));
        return;
    }
    // A timestamp down to milliseconds plus the lower-cased format as extension; a format "PNG"
    // gives a name ending ".png".
    const QString name = QStringLiteral("ScreenCapture_%1.%2")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")),
                                  m_snapshotFormat.toLower());
    const QString path = QStringLiteral("%1/%2").arg(m_snapshotFolder, name);
    // Without an engine nothing is captured and failure is reported.
    const bool saved = m_playerManager && m_playerManager->captureImage(path, m_snapshotFormat);
    showOpacityMsgDlg(saved ? tr("Snapshot successfully!") : tr("Snapshot failed!"));
}

void QVideoEditingDlg::onSnapshotMenu()
{
    // The menu is made on first use.
    if (!m_snapshotMenu)
        initMenu();
    m_snapshotMenu->popup(QCursor::pos() - QPoint(2, 0));
}

void QVideoEditingDlg::openImgPath()
{
    ininScreenshotsInfo();
    VECommonClass::setOpenFinder(m_snapshotFolder);
}

void QVideoEditingDlg::showPathSettingDlg()
{
    // Parentless but with the dialog's window flags; the snapshot settings are read again only
    // when the modal dialog is accepted.
    QCaptureSettingDlg dialog(nullptr);
    dialog.setWindowFlags(windowFlags());
    if (dialog.exec() == QDialog::Accepted)
        ininScreenshotsInfo();
}

void QVideoEditingDlg::showOpacityMsgDlg(const QString &text)
{
    // One message form, made on first use and reused for every message.
    if (!m_opacityMsg) {
        m_opacityMsg = new QMessageOpacityForm(this);
        m_opacityMsg->setBackgroundImage(QVEInitCtrlStyle::image("bg_3.png"), false);
    }
    m_opacityMsg->setMessageText(text);
    m_opacityMsg->startOpacity();
    m_opacityMsg->setShowlink(0, 0, false);
    m_opacityMsg->setCheckShow(false);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int desktopWidth = screen ? screen->geometry().width() : 0;
    // Top right of the primary screen, 30 px from its right edge and 10 px down: on a 1920 px wide
    // screen a 300 px form lands at x 1590. Without a screen the width is 0 and x is negative.
    m_opacityMsg->move(desktopWidth - 30 - m_opacityMsg->width(), 10);
    m_opacityMsg->show();
}

// ------------------------------------------------------------------ events and layout

void QVideoEditingDlg::mouseDoubleClickEvent(QMouseEvent *)
{
    // A double click never maximises the editor.
}

void QVideoEditingDlg::keyPressEvent(QKeyEvent *event)
{
    // Escape is swallowed so it cannot close the dialog; other keys go straight to QDialog's
    // handler.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void QVideoEditingDlg::placeMediaForm()
{
    // A 65 px strip just under the tag bar, inset 8 px on each side.
    if (m_mediaForm)
        m_mediaForm->setGeometry(8, m_editTag->geometry().bottom() + 1, width() - 16, 65);
}

void QVideoEditingDlg::updateMediaFormGeometry()
{
    // Only the Tag tab needs the strip placed here.
    if (m_currentTag == 2)
        placeMediaForm();
}

void QVideoEditingDlg::resetControlLocation()
{
    const int W = width();
    const int H = height();
    // Before the tag bar exists this does nothing.
    if (!m_editTag)
        return;
    m_btnClose->move(13, 13);
    m_btnMin->move(m_btnClose->x() + m_btnClose->width() + 8, m_btnClose->y());
    m_btnMax->move(m_btnMin->x() + m_btnMin->width() + 8, m_btnClose->y());
    // Centres a control in the 50 px band starting 58 px above the bottom: with H 451 a 28 px
    // button gets y 451 - 58 + 11 = 404.
    auto bandY = [H](QWidget *w) { return H - 58 + (50 - w->height()) / 2; };
    // Bottom buttons right to left, 15 px apart: with W 499 and 70 px buttons Cancel is at x 406,
    // OK at 321 and Recognize at 236.
    m_btnCancel->move(W - 23 - m_btnCancel->width(), bandY(m_btnCancel));
    m_btnOK->move(m_btnCancel->x() - 15 - m_btnOK->width(), bandY(m_btnOK));
    m_btnRecognize->move(m_btnOK->x() - 15 - m_btnRecognize->width(), bandY(m_btnRecognize));
    m_btnPreviousFile->move(23, bandY(m_btnPreviousFile));
    m_btnNextFile->move(m_btnPreviousFile->x() + m_btnPreviousFile->width(), bandY(m_btnNextFile));
    m_editTag->setGeometry(8, 30, W - 16, 40);
    placePages();
}

void QVideoEditingDlg::placePages()
{
    const int W = width();
    const int H = height();
    placeMediaForm();
    const int below = m_editTag->geometry().bottom() + 1;
    // A QRect from two points includes both corners, so W - 9 leaves an 8 px right margin. With
    // the tag bar at y 30 and 40 high, below is 70 and the media strip ends at 134, so the effect
    // page spans 135 to 392 for H 451, while the trim page starts at 70.
    const int mediaBottom = m_mediaForm ? m_mediaForm->geometry().bottom() + 1 : below;
    if (m_effectForm)
        m_effectForm->setGeometry(QRect(QPoint(8, mediaBottom), QPoint(W - 9, H - 59)));
    if (m_trimWidget)
        m_trimWidget->setGeometry(QRect(QPoint(8, below), QPoint(W - 9, H - 59)));
    if (m_audioTagForm)
        m_audioTagForm->setGeometry(QRect(QPoint(8, below), QPoint(W - 9, H - 58)));
    if (m_trimOperationForm)
        m_trimOperationForm->setGeometry(6, H - 56 - 86, W - 12, 86);
    // In the trim page's empty segment list.
    m_labError->setGeometry(QRect(QPoint(24, H - 59 - 110), QPoint(W - 25, H - 59 - 10)));
}
