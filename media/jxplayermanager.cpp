/*
 * Runs one preview player for an editor and keeps two windows, the edited preview and the
 * original, fed with its frames while emitting time, progress, play state, error and wave signals.
 * Every way of opening (a file, a shared handle, adopted media) ends in afterOpen, which seeks to
 * the trim start, installs the frame callbacks and the failure handler. Frames and failure events
 * arrive on the player's thread through static callbacks and reach the GUI thread only through
 * queued calls. Three timers split the polling: redraws while not playing, position and end checks
 * while playing, and wave data for files without video. Teardown happens in the destructor or off
 * the GUI thread in releaseInBackground.
 */
#include "media/jxplayermanager.h"

#include "media/imediaelementwindow.h"
#include "media/jxinfoclass.h"
#include "media/jxplayerclass.h"
#include "media/jxplaytimetext.h"
#include "media/medialog.h"
#include "rzcodec/player.h"

#include <QImage>
#include <QMetaObject>
#include <QTimer>

#include <cstring>

namespace {

// Milliseconds between updateTime polls while playing: 100 gives ten position updates a second.
constexpr int kPositionInterval = 100;
// How far short of its stop a player that paused itself may say it stands.
constexpr uint64_t kHeldSlack = 50000;
// Milliseconds between redraws of the current frame while paused, stopped or just opened.
constexpr int kScreenInterval = 50;
constexpr int kWaveInterval = 50;
// Handed to SetTimeInterval_Player, which counts microseconds, so 50000 is 50 ms.
constexpr uint64_t kFrameInterval = 50000;
// Handed to BeginAsyncSeek_Player as its time; in the header's microseconds this is two seconds.
constexpr uint64_t kAsyncSeekTolerance = 2000000;

// Width half of a packed size: for 1920x1080 stored as 1080 << 32 | 1920 this gives 1920, and
// high32 gives 1080.
uint32_t low32(uint64_t v)
{
    return uint32_t(v & 0xFFFFFFFFu);
}

uint32_t high32(uint64_t v)
{
    return uint32_t(v >> 32);
}

// Little-endian read: bytes 0x10 0x00 0x00 0x00 give 16. Used for the BMP file size and the wave
// block's header fields.
uint32_t readLe32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

namespace {

// Called on the player's thread: the GUI thread hears of it through its queue.
void previewEventLoop(int32_t event, void *context)
{
    // The context is the manager registered in afterOpen. Only play failures are forwarded, and
    // the queued call makes onPlayFailed run on the manager's own thread.
    auto *manager = static_cast<JXPlayerManager *>(context);
    if (manager && event == RZ_PLAYER_EVENT_PLAY_FAILED)
        QMetaObject::invokeMethod(manager, &JXPlayerManager::onPlayFailed, Qt::QueuedConnection);
}

} // namespace

JXPlayerManager::JXPlayerManager(QObject *parent) : QObject(parent)
{
    // Lets uint64_t values travel in queued signals between threads.
    qRegisterMetaType<uint64_t>("uint64_t");
    VEEditConfig::registerMetaTypes();
    initData();
    initPlayerManager();
}

JXPlayerManager::~JXPlayerManager()
{
    // A release under way ends first: the player's thread may call back here until then.
    if (m_release.joinable())
        m_release.join();
    // The player goes first: its thread calls back into this object.
    if (m_eventHandleId != 0 && hasPlayer() && m_player->handleId() == m_eventHandleId)
        rz_player_set_event_handle(m_player->getPlayer(), nullptr, nullptr);
    // Player and info were made with this as parent; deleting them here also drops them from the
    // children QObject would delete later.
    delete m_player;
    m_player = nullptr;
    delete m_info;
    m_info = nullptr;
    m_screenTimer->stop();
    delete m_screenTimer;
    m_positionTimer->stop();
    delete m_positionTimer;
    m_waveTimer->stop();
    delete m_waveTimer;
}

void JXPlayerManager::releaseInBackground()
{
    // A release runs at most once: while its thread is joinable, or after it has finished, further
    // calls return at once.
    if (m_release.joinable() || m_released)
        return;
    // The timers stop first so no poll reaches the player once its handle is handed away.
    m_screenTimer->stop();
    m_positionTimer->stop();
    m_waveTimer->stop();
    m_trim.isTrimPlaying = false;
    // Frames still coming find no window; those posted find empty boxes.
    m_previewWindow = nullptr;
    m_originalWindow = nullptr;
    m_previewShown = false;
    m_originalShown = false;
    m_previewBox.clear();
    m_originalBox.clear();
    // Take_Player leaves m_player without a handle, so hasPlayer() turns false and every later
    // call here returns early.
    void *player = m_player ? m_player->Take_Player() : nullptr;
    void *info = m_info ? m_info->Take_Info() : nullptr;
    // Cleared so the destructor and setOpenedMedia no longer unhook a handle this object has given
    // away.
    m_eventHandleId = 0;
    // Stopping and closing the player ends its thread and its sound output,
    // which waits for the sound server: never on the GUI thread.
    m_release = std::thread([this, player, info] {
        JXPlayerClass::releaseHandle(player);
        JXInfoClass::releaseHandle(info);
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Runs on this object's thread after the worker has posted, so the join only waits
                // for the worker to return.
                m_release.join();
                m_released = true;
                emit released();
            },
            Qt::QueuedConnection);
    });
}

void JXPlayerManager::initData()
{
    m_crop = VECropSettings();
    m_panScanMode = PanScanNone;
    m_watermark = VEWatermarkSettings();
    m_watermarkIndex = -1;
    m_sentWatermarkIndex = -1;
}

// All three timers are children of this object; each is started and stopped by the transport
// methods below.
void JXPlayerManager::initPlayerManager()
{
    m_positionTimer = new QTimer(this);
    m_positionTimer->setInterval(kPositionInterval);
    connect(m_positionTimer, &QTimer::timeout, this, &JXPlayerManager::updateTime);
    m_screenTimer = new QTimer(this);
    m_screenTimer->setInterval(kScreenInterval);
    connect(m_screenTimer, &QTimer::timeout, this, &JXPlayerManager::updataScreen);
    m_waveTimer = new QTimer(this);
    m_waveTimer->setInterval(kWaveInterval);
    connect(m_waveTimer, &QTimer::timeout, this, &JXPlayerManager::audioDataChanged);
}

bool JXPlayerManager::hasPlayer() const
{
    // False both when no player object exists and when it holds no handle (after Take_Player or a
    // failed create).
    return m_player && m_player->IsCreatePlayer();
}

// ---------------------------------------------------------------- opening

bool JXPlayerManager::createrPlayer(bool flag)
{
    // A handle that already exists is kept and reported as created; no second one is made.
    if (hasPlayer())
        return m_player->IsCreatePlayer();
    // An object without a handle is replaced rather than reused.
    delete m_player;
    m_player = new JXPlayerClass(this);
    return m_player->Create_Player(flag) != nullptr;
}

bool JXPlayerManager::setPlayFile(const QString &path, unsigned width, unsigned height,
                                  unsigned maxWatermarks)
{
    // The output size drives the preview window's size and getResolutionSize.
    m_outputWidth = int32_t(width);
    m_outputHeight = int32_t(height);
    // The codec layer receives the path as UTF-8 bytes.
    const QByteArray utf8 = path.toUtf8();
    const bool opened = openOwnPlayer(utf8, width, height);
    if (opened)
        m_player->SetVideoWatermarkMaxCount_Player(maxWatermarks);
    return afterOpen(opened, utf8, false, nullptr);
}

bool JXPlayerManager::setPlayFile(const QString &path, const VEEditConfig &config,
                                  unsigned maxWatermarks)
{
    // The record carries no DVD choice of its own; its program index is used.
    m_outputWidth = config.resolutionWidth;
    m_outputHeight = config.resolutionHeight;
    const QByteArray utf8 = path.toUtf8();
    // Negative resolution values from the record are clamped to 0 before the open.
    const bool opened = openOwnPlayer(utf8, unsigned(qMax(0, m_outputWidth)),
                                      unsigned(qMax(0, m_outputHeight)));
    m_player->SetProgrIndex_Player(unsigned(config.programValueInfo.ProgramIndex));
    if (opened)
        m_player->SetVideoWatermarkMaxCount_Player(maxWatermarks);
    return afterOpen(opened, utf8, false, nullptr);
}

bool JXPlayerManager::openOwnPlayer(const QByteArray &utf8Path, unsigned width, unsigned height)
{
    // A handle is created only when none exists; an open player is reused for the new file.
    if (!hasPlayer()) {
        delete m_player;
        m_player = new JXPlayerClass(this);
        m_player->Create_Player(true);
    }
    // A player that has not run to its end is stopped before another file is opened on it.
    if (!m_player->IsCompleted_Player())
        m_player->Stop_Player();
    return m_player->OpenEx_Player(utf8Path.constData(), width, height, 0, 0);
}

bool JXPlayerManager::setPlayer(void *handle, unsigned width, unsigned height,
                                unsigned maxWatermarks)
{
    // An existing object is kept; Reference_Player binds it to the shared handle.
    if (!m_player)
        m_player = new JXPlayerClass(this);
    m_outputWidth = int32_t(width);
    m_outputHeight = int32_t(height);
    const bool bound = m_player->Reference_Player(handle);
    if (bound)
        m_player->SetVideoWatermarkMaxCount_Player(maxWatermarks);
    // The handle goes to afterOpen so info is read from this same player and its event handler is
    // left as it is.
    return afterOpen(bound, QByteArray(), false, handle);
}

bool JXPlayerManager::setOpenedMedia(JXOpenedMedia media, unsigned width, unsigned height,
                                     unsigned maxWatermarks)
{
    m_outputWidth = int32_t(width);
    m_outputHeight = int32_t(height);
    // The file open before goes with its player, whose thread calls back here.
    if (m_eventHandleId != 0 && hasPlayer() && m_player->handleId() == m_eventHandleId)
        rz_player_set_event_handle(m_player->getPlayer(), nullptr, nullptr);
    m_eventHandleId = 0;
    delete m_player;
    m_player = new JXPlayerClass(this);
    // Read before takePlayer, which moves the handle out of the media.
    const bool opened = media.hasPlayer();
    m_player->Adopt_Player(media.takePlayer(), opened);
    // Info from the previous file is dropped; the media's own info, when it has one, takes its
    // place.
    delete m_info;
    m_info = nullptr;
    if (void *info = media.takeInfo()) {
        m_info = new JXInfoClass(this);
        m_info->Adopt_Info(info);
    }
    // Frames of the previous file still waiting in the boxes are thrown away.
    m_previewBox.clear();
    m_originalBox.clear();
    if (opened)
        m_player->SetVideoWatermarkMaxCount_Player(maxWatermarks);
    return afterOpen(opened, QByteArray(), false, nullptr);
}

bool JXPlayerManager::afterOpen(bool opened, const QByteArray &path, bool dvd, void *handle)
{
    // On failure the timers stop, the displayed time and progress go to zero and both windows are
    // unhidden.
    if (!opened) {
        m_screenTimer->stop();
        m_positionTimer->stop();
        m_waveTimer->stop();
        showTime(0);
        showTime2(0);
        emit emitPlayProgress(0.0);
        emit emitPlayFinish();
        if (m_previewWindow)
            m_previewWindow->setElementHidden(false);
        if (m_originalWindow)
            m_originalWindow->setElementHidden(false);
        return false;
    }
    // Info is created only when none is held, so info adopted with the media is kept.
    if (!m_info || !m_info->IsCreateInfo()) {
        delete m_info;
        m_info = new JXInfoClass(this);
        m_info->Create_Info();
        if (handle)
            m_info->OpenWithPlayer_Info(handle);
        else if (dvd)
            m_info->OpenDVD_Info(path.constData());
        else if (!path.isEmpty()) // an adopted file comes with its own
            m_info->Open_Info(path.constData());
    }
    m_player->SetTimeInterval_Player(kFrameInterval);
    // Opening lands on the trim start, so the first frame shown is the segment's first.
    m_player->Seek_Player(m_trim.playStart);
    startScreenTimer();
    m_player->SetVideoFrameHandle_Player(&JXPlayerManager::VideoEditFrameLoop, this);
    m_player->SetOriginalVideoFrameHandle_Player(&JXPlayerManager::OrignalVideEditoFrameLoop, this);
    // A player shared with another owner keeps that owner's handler.
    if (!handle) {
        // The handler's handle is recorded so it is unhooked later only while that same handle is
        // held.
        m_eventHandleId = m_player->handleId();
        rz_player_set_event_handle(m_player->getPlayer(), previewEventLoop, this);
    }
    checkStreams();
    emit emitPlayerChange();
    return true;
}

void JXPlayerManager::checkStreams()
{
    // With video, wave data is turned off; with sound only, it is turned on and the wave timer is
    // used while playing. With neither, the previous state stays.
    if (m_player->HasVideo_Player()) {
        m_player->EnableAudioWaveData_Player(0);
        emit emitIsHaveVideo(true);
        m_audioOnly = 0;
    } else if (m_player->HasAudio_Player()) {
        m_player->EnableAudioWaveData_Player(1);
        emit emitIsHaveVideo(false);
        m_audioOnly = 1;
    }
}

// ---------------------------------------------------------------- transport

void JXPlayerManager::onPlay()
{
    if (!hasPlayer())
        return;
    // When this check fails the display is reset to zero instead of playing.
    if (!m_player->HasVideoAndAudio_Player()) {
        reportZero();
        return;
    }
    if (m_player->IsCompleted_Player())
        m_player->Stop_Player();
    // Hands the trim stop to the player, which then pauses itself there (checked in updateTime).
    keepPlayEnd();
    // A refused play reports a stopped state and, when the sound output gave a reason, an error.
    if (!m_player->Play_Player()) {
        emit emitPlayState(false);
        const QString why = m_player->GetErrorText_Player();
        if (!why.isEmpty())
            emit emitPlayError(JXPlayerClass::playbackFailedMessage(why));
        return;
    }
    emit emitPlayState(true);
    if (m_audioOnly)
        m_waveTimer->start();
    // Redraw polling is only for the resting state; the position timer takes over while playing.
    m_screenTimer->stop();
    m_positionTimer->start();
}

void JXPlayerManager::onPlayFailed()
{
    // A play is accepted at once and its sound output opened by the player's
    // thread; this is that output failing. Stale when playing on since.
    if (!hasPlayer() || m_player->IsRunning_Player())
        return;
    const QString why = m_player->GetErrorText_Player();
    comeToRest();
    emit emitPlayState(false);
    if (!why.isEmpty())
        emit emitPlayError(JXPlayerClass::playbackFailedMessage(why));
}

void JXPlayerManager::startPlay()
{
    onPlay();
    emit emitPlayState(true);
}

void JXPlayerManager::basePause()
{
    // A refused pause leaves the timers and the play state untouched.
    if (!hasPlayer() || !m_player->Pause_Player())
        return;
    startScreenTimer();
    m_positionTimer->stop();
    m_waveTimer->stop();
    // An empty block clears the shown wave.
    emit emitAudioData(QByteArray(), 0);
}

void JXPlayerManager::onPause()
{
    // Unlike pausePlay, a user pause also ends trim playback.
    m_trim.isTrimPlaying = false;
    basePause();
    emit emitPlayState(false);
}

void JXPlayerManager::pausePlay()
{
    basePause();
    emit emitPlayState(false);
}

void JXPlayerManager::onStop()
{
    m_trim.isTrimPlaying = false;
    // Nothing happens when the player is missing, fails this check or refuses to stop.
    if (!hasPlayer() || !m_player->HasVideoAndAudio_Player() || !m_player->Stop_Player())
        return;
    // After a stop the player rests on the trim start, not on the media's start.
    m_player->Seek_Player(m_trim.playStart);
    reportZero();
    startScreenTimer();
    stopPlayTimers();
}

void JXPlayerManager::closePlay()
{
    if (!hasPlayer())
        return;
    onStop();
    m_player->Close_Player();
    m_previewBox.clear();
    m_originalBox.clear();
    showTime(0);
    showTime2(0);
    emit emitPlayProgress(0.0);
    emit emitPlayFinish();
    emit emitClosePlay();
    emit emitAudioData(QByteArray(), 0);
}

void JXPlayerManager::playFinished()
{
    reportZero();
}

void JXPlayerManager::reportZero()
{
    showTime(0);
    showTime2(0);
    emit emitPlayProgress(0.0);
    emit emitPlayFinish();
}

void JXPlayerManager::startScreenTimer()
{
    m_screenTimer->start();
}

void JXPlayerManager::stopPlayTimers()
{
    m_positionTimer->stop();
    m_waveTimer->stop();
    emit emitAudioData(QByteArray(), 0);
}

void JXPlayerManager::progressValueChange(double value)
{
    if (!hasPlayer())
        return;
    // value is a fraction of the play length: length 10,000,000 µs at 0.25 gives offset 2,500,000,
    // sought at playStart + 2,500,000.
    const auto offset = uint64_t(double(getPlaylength()) * value);
    if (!m_player->Seek_Player(m_trim.playStart + offset)) {
        reportFailedSeek();
        return;
    }
    showTime(offset);
    showTime2(offset);
}

void JXPlayerManager::beginAsyncSeek()
{
    // Starts a seek carried out in the background; endAsyncSeek finishes it and reports a failure.
    if (hasPlayer())
        m_player->BeginAsyncSeek_Player(kAsyncSeekTolerance);
}

void JXPlayerManager::endAsyncSeek()
{
    if (hasPlayer() && !m_player->EndAsyncSeek_Player())
        reportFailedSeek();
}

void JXPlayerManager::reportFailedSeek()
{
    // An empty reason means nothing to report, so failures without one stay silent.
    const QString why = m_player->GetErrorText_Player();
    if (why.isEmpty())
        return; // nothing open, or nothing changed
    qCWarning(lcMedia).noquote() << "preview seek failed:" << why;
    // When the failed seek left the player at rest, the timers, time texts and play state follow
    // its real position.
    if (!m_player->IsRunning_Player()) {
        comeToRest();
        const uint64_t position = m_trim.relative(m_player->GetPlayTime_Player());
        emit emitPlayProgress(JXTrimRange::fraction(position, getPlaylength()));
        showTime(position);
        showTime2(position);
        emit emitPlayState(false);
    }
    emit emitPlayError(JXPlayerClass::seekFailedMessage(why));
}

void JXPlayerManager::comeToRest()
{
    m_trim.isTrimPlaying = false;
    stopPlayTimers();
    startScreenTimer();
}

void JXPlayerManager::setSoundVolume(int volume)
{
    // Negative volumes become 0; the value is kept even while no player exists.
    m_volume = float(qMax(volume, 0));
    if (hasPlayer())
        m_player->SetAudioVolume_Player(uint64_t(qMax(volume, 0)));
}

// ---------------------------------------------------------------- timers

void JXPlayerManager::updateTime()
{
    if (!hasPlayer())
        return;
    const uint64_t t = m_player->GetPlayTime_Player();
    const uint64_t length = getPlaylength();
    // The player pauses itself where it was told to stop (keepPlayEnd).
    const uint64_t stopAt = m_trim.stopAt();
    // Held: with stopAt 8,000,000 and a paused t of 7,960,000, 7,960,000 + 50,000 >= 8,000,000, so
    // the player counts as having reached its stop.
    const bool held = stopAt != 0 && m_player->IsPause_Player() && t + kHeldSlack >= stopAt;
    // Trim playback ends on the segment's end: the player is put there, paused, and trim play
    // reported as over.
    if (m_trim.isTrimPlaying && (held || t > m_trim.segmentEnd)) {
        m_player->Seek_Player(m_trim.segmentEnd);
        const uint64_t shown = m_trim.relative(m_trim.segmentEnd);
        emit emitPlayProgress(JXTrimRange::fraction(shown, length));
        showTime(shown);
        showTime2(shown);
        m_trim.isTrimPlaying = false;
        basePause();
        emit emitPlayState(false);
        emit emitTrimPlayState(false);
        return;
    }
    if (held || m_trim.pastEnd(t)) {
        onStop();
        return;
    }
    if (m_player->IsCompleted_Player()) {
        // The reason is read first; onStop then rewinds to the trim start.
        const QString why = m_player->GetErrorText_Player();
        onStop();
        if (!why.isEmpty())
            emit emitPlayError(JXPlayerClass::playbackStoppedMessage(why));
        return;
    }
    // A zero time emits nothing, so the display keeps its last position.
    if (t == 0)
        return;
    // Shown times are measured from the trim start, not from the media's start.
    const uint64_t position = m_trim.relative(t);
    emit emitPlayProgress(JXTrimRange::fraction(position, length));
    showTime(position);
    showTime2(position);
}

void JXPlayerManager::updataScreen()
{
    // Only files with video and a player that has not reached its end are redrawn.
    if (hasPlayer() && m_player->HasVideo_Player() && !m_player->IsCompleted_Player())
        m_player->ShowVideoFrame_Player();
}

void JXPlayerManager::audioDataChanged()
{
    if (!hasPlayer())
        return;
    // Ownership of the block passes here until FreeAudioWaveData_Player.
    unsigned char *block = m_player->GetAudioWaveData_Player(m_waveFreq);
    if (block) {
        // A 44-byte header plus the byte count stored at offset 40: 4096 there gives 4140 bytes
        // copied. The second argument is half the value at offset 24.
        const int bytes = 44 + int(readLe32(block + 40));
        // Receivers get their own copy: the block is freed right after this.
        emit emitAudioData(QByteArray(reinterpret_cast<const char *>(block), bytes),
                           int(readLe32(block + 24) >> 1));
        m_player->FreeAudioWaveData_Player(block);
    }
}

// ---------------------------------------------------------------- texts

void JXPlayerManager::showTime(uint64_t position)
{
    // Both texts pair the position with the play length; showTime2 uses the millisecond form.
    emit emitPlayTime(JXPlayTimeText::span(position, getPlaylength()));
}

void JXPlayerManager::showTime2(uint64_t position)
{
    emit emitPlayTime2(JXPlayTimeText::spanMs(position, getPlaylength()));
}

// ---------------------------------------------------------------- state

uint64_t JXPlayerManager::getDuration() const
{
    return hasPlayer() ? m_player->GetDuration_Player() : 0;
}

uint64_t JXPlayerManager::getPlaylength() const
{
    return hasPlayer() ? m_trim.playLength(m_player->GetDuration_Player()) : 0;
}

uint64_t JXPlayerManager::getVideoSize() const
{
    return hasPlayer() ? m_player->GetVideoSize_Player() : 0;
}

uint64_t JXPlayerManager::getResolutionSize() const
{
    // Packed like the player's sizes: 1280x720 gives 720 << 32 | 1280.
    return uint64_t(uint32_t(m_outputWidth)) | uint64_t(uint32_t(m_outputHeight)) << 32;
}

// ---------------------------------------------------------------- windows

void JXPlayerManager::setMediaPreviewWindow(IMediaElementWindow *window)
{
    m_previewWindow = window;
    // Read from the player's thread in DrawVideo, which drops frames while it is false.
    m_previewShown = window != nullptr;
    m_previewBox.clear();
    if (!hasPlayer())
        return;
    // A null window also removes the frame callback, so the player stops handing preview frames
    // here.
    m_player->SetVideoFrameHandle_Player(window ? &JXPlayerManager::VideoEditFrameLoop : nullptr,
                                         window ? this : nullptr);
    resizeVideoWindow();
}

void JXPlayerManager::setMediaOriginalWindow(IMediaElementWindow *window)
{
    m_originalWindow = window;
    m_originalShown = window != nullptr;
    m_originalBox.clear();
    if (!hasPlayer())
        return;
    m_player->SetOriginalVideoFrameHandle_Player(
        window ? &JXPlayerManager::OrignalVideEditoFrameLoop : nullptr, window ? this : nullptr);
    resizeVideoWindow();
}

void JXPlayerManager::resizeVideoWindow()
{
    if (!hasPlayer())
        return;
    const uint64_t size = m_player->GetVideoSize_Player();
    const uint64_t aspect = m_player->GetVideoAspectRatio_Player();
    // The aspect counts only when both halves are at least 1; for size 1440x1080 with aspect 16x9
    // the original window gets 16 by 9.
    const bool aspectKnown = low32(aspect) >= 1 && high32(aspect) >= 1;
    if (m_originalWindow) {
        const uint64_t s = aspectKnown ? aspect : size;
        m_originalWindow->setVideoElementSize(int(low32(s)), int(high32(s)));
    }
    if (m_previewWindow) {
        // A set output resolution wins over the source's shape for the preview.
        if (m_outputWidth > 0 && m_outputHeight > 0)
            m_previewWindow->setVideoElementSize(m_outputWidth, m_outputHeight);
        else {
            const uint64_t s = aspectKnown ? aspect : size;
            m_previewWindow->setVideoElementSize(int(low32(s)), int(high32(s)));
        }
    }
}

bool JXPlayerManager::captureImage(const QString &path, const QString &format)
{
    if (!hasPlayer())
        return false;
    // Zero width and height are passed for the snapshot; the block comes back as a BMP file in
    // memory.
    unsigned char *bmp = m_player->CaptureVideoImage_Player(0, 0, 0);
    if (!bmp)
        return false;
    QImage image;
    // Bytes 2 to 5 of a BMP file hold its total size, which bounds the read.
    image.loadFromData(bmp, int(readLe32(bmp + 2)));
    const bool saved = !image.isNull()
                       && image.save(path, format.toLower().toLatin1().constData(), -1);
    // The snapshot is freed whether or not saving worked.
    m_player->FreeVideoImage_Player(bmp);
    return saved;
}

// ---------------------------------------------------------------- pictures

uint32_t JXPlayerManager::VideoEditFrameLoop(void *frame, void *context)
{
    // context is the manager given with the callback in afterOpen or setMediaPreviewWindow.
    return static_cast<JXPlayerManager *>(context)->DrawVideoFrame(frame);
}

uint32_t JXPlayerManager::OrignalVideEditoFrameLoop(void *frame, void *context)
{
    return static_cast<JXPlayerManager *>(context)->DrawOrignalVideoFrame(frame);
}

uint32_t JXPlayerManager::DrawVideoFrame(void *frame)
{
    return DrawVideo(frame, m_previewShown, m_previewBox);
}

uint32_t JXPlayerManager::DrawOrignalVideoFrame(void *frame)
{
    return DrawVideo(frame, m_originalShown, m_originalBox);
}

uint32_t JXPlayerManager::DrawVideo(void *frame, const std::atomic<bool> &hasWindow,
                                    JXFrameMailbox &box)
{
    // Returns 0 when no window is set or the copy fails, 1 once a copy is posted.
    if (!hasWindow)
        return 0;
    // Runs on the library's thread: the frame dies when this returns, so it
    // is copied here and drawn on the GUI thread.
    std::optional<JXFrameCopy> copy = JXFrameCopy::fromFrame(frame);
    if (!copy)
        return 0;
    // Only a post that returns true queues a delivery; each delivery takes whatever both boxes
    // hold at that moment.
    if (box.post(std::move(*copy)))
        QMetaObject::invokeMethod(this, &JXPlayerManager::deliverFrames, Qt::QueuedConnection);
    return 1;
}

void JXPlayerManager::deliverFrames()
{
    // Runs on the GUI thread and draws at most one frame per window per call.
    if (std::optional<JXFrameCopy> f = m_previewBox.take())
        f->showIn(m_previewWindow);
    if (std::optional<JXFrameCopy> f = m_originalBox.take())
        f->showIn(m_originalWindow);
}
