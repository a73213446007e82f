/*
 * Drives one codec-layer player for a preview: it is made at the first open, the file opens
 * asynchronously, and the player's thread reports the open outcome and play failures through
 * queued calls to this object's thread. Three timers share the work. While playing, the position
 * timer moves the time and progress and notices the end of playback. While stopped or paused, the
 * screen timer redraws the current frame. For sound-only files, the wave timer sends wave data.
 * Decoded frames arrive on the player's thread, are copied and posted to be drawn on the window,
 * while m_opening, m_playOnOpen and m_openPath tie play and cover requests to the file being
 * opened.
 */
#include "media/jxqplayobject.h"

#include "media/medialog.h"

#include "common/qconverteroperate.h"
#include "media/jxinfoclass.h"
#include "media/jxplayerclass.h"
#include "media/jxplaytimetext.h"
#include "media/videoframewindow.h"
#include "rzcodec/frame.h"
#include "rzcodec/player.h"

#include <QFutureWatcher>
#include <QMetaMethod>
#include <QTimer>
#include <QtConcurrent>
#include <QtEndian>

#include <cmath>
#include <utility>

namespace {

// Timer intervals in milliseconds for the position, screen and wave timers.
constexpr int kPositionMs = 100;
constexpr int kScreenMs = 50;
constexpr int kWaveMs = 50;

// Packed RGB goes through one plane and stride; planar YUV passes three planes and strides. Any
// other format draws nothing.
void draw(const JXFrameCopy &frame, VideoFrameWindow *window)
{
    const auto *p0 = reinterpret_cast<const unsigned char *>(frame.planes[0].constData());
    if (frame.format == JXFramePackedRGB) {
        window->showImage(p0, frame.width, frame.height, frame.strides[0]);
    } else if (frame.format == JXFramePlanarYUV) {
        const unsigned char *const planes[3] = {
            p0, reinterpret_cast<const unsigned char *>(frame.planes[1].constData()),
            reinterpret_cast<const unsigned char *>(frame.planes[2].constData())};
        const int strides[3] = {int(frame.strides[0]), int(frame.strides[1]), int(frame.strides[2])};
        window->showYUVImage(planes, int(frame.width), int(frame.height), strides);
    }
}

// Called on the player's thread: the GUI thread hears of it through its queue.
void playEventLoop(int32_t event, void *context)
{
    // The context is the engine registered in createPlayer; events other than these three are
    // ignored.
    auto *engine = static_cast<JXQPlayObject *>(context);
    if (!engine)
        return;
    if (event == RZ_PLAYER_EVENT_PLAY_FAILED)
        QMetaObject::invokeMethod(engine, &JXQPlayObject::onPlayFailed, Qt::QueuedConnection);
    else if (event == RZ_PLAYER_EVENT_OPENED || event == RZ_PLAYER_EVENT_OPEN_FAILED)
        QMetaObject::invokeMethod(engine, &JXQPlayObject::onOpenOutcome, Qt::QueuedConnection);
}

// Runs on a worker thread from readCover, so it opens the file with its own info object. An
// embedded cover is preferred, otherwise the first video picture is used as a BMP, whose size
// comes from its header's file-size field at offset 2. It returns a null image when nothing could
// be read.
QImage coverOf(const QString &filePath)
{
    QImage picture;
    JXInfoClass info;
    info.Create_Info();
    if (!info.IsCreateInfo() || !info.Open_Info(filePath.toUtf8().constData()))
        return picture;
    if (const auto cover = info.GetMetaData_Info("cover_image")) {
        picture.loadFromData(reinterpret_cast<const uchar *>(cover->data()), int(cover->size()));
    } else if (info.HasVideo_Info()) {
        if (unsigned char *bmp = info.GetVideoImage_Info(0, 1, 0, 0, 0)) {
            picture.loadFromData(bmp, int(qFromLittleEndian<quint32>(bmp + 2)));
            info.FreeVideoImage_Info(bmp);
        }
    }
    return picture;
}

} // namespace

// Installed as the frame handler by InitPlayViewParameter; returns 0 when it has no engine.
uint32_t VideoFrameLoop(void *frame, void *context)
{
    auto *engine = static_cast<JXQPlayObject *>(context);
    return engine ? engine->DrawVideoFrame(frame) : 0;
}

JXQPlayObject::JXQPlayObject(QObject *parent) : QObject(parent)
{
    InitPlay();
}

JXQPlayObject::~JXQPlayObject()
{
    if (m_player) {
        // The event handler is cleared before stopping, so no queued call is posted to an object
        // being destroyed.
        rz_player_set_event_handle(m_player, nullptr, nullptr);
        rz_player_stop(m_player);
        rz_player_close(m_player);
        rz_player_release(m_player);
        m_player = nullptr;
    }
    for (QTimer *timer : {m_screenTimer, m_positionTimer, m_waveTimer}) {
        timer->stop();
        delete timer;
    }
}

void JXQPlayObject::InitPlay()
{
    m_volume = 100.0f;
    m_keepScale = true;
    m_audioOnly = false;
    m_window = nullptr;
    m_hasWindow = false;
    m_positionTimer = new QTimer(this);
    m_screenTimer = new QTimer(this);
    m_waveTimer = new QTimer(this);
    connect(m_positionTimer, &QTimer::timeout, this, &JXQPlayObject::UpdateTime);
    connect(m_screenTimer, &QTimer::timeout, this, &JXQPlayObject::UpdataScreen);
    connect(m_waveTimer, &QTimer::timeout, this, &JXQPlayObject::OnAudioDataTime);
}

// The codec layer's player is made at the first opening, not with the
// engine: the engines are built with the window, before the codec layer is
// loaded.
bool JXQPlayObject::createPlayer()
{
    if (m_player)
        return true;
    m_player = rz_player_create(int32_t(0xFFFFFFFFu));
    if (!m_player)
        return false;
    // This object is the context handed back to playEventLoop.
    rz_player_set_event_handle(m_player, playEventLoop, this);
    const QString device = QConverterOperate::getAudioDeviceName();
    // An empty device name leaves the player's own choice of audio device.
    if (!device.isEmpty())
        rz_player_set_audio_device(m_player, device.toUtf8().constData());
    return true;
}

// Called from showOpened, so frames reach DrawVideoFrame only after a file has opened.
void JXQPlayObject::InitPlayViewParameter()
{
    if (m_player)
        rz_player_set_video_frame_handle(m_player, VideoFrameLoop, this);
}

void JXQPlayObject::setPlayWindows(VideoFrameWindow *window)
{
    m_window = window;
    m_hasWindow = window != nullptr;
}

// ---- opening -------------------------------------------------------------------

void JXQPlayObject::SetPlayFile(const QString &path, unsigned int width, unsigned int height)
{
    // Stops anything still playing and every timer, records the new path and drops any pending
    // play before the open starts. m_opening is true only when the asynchronous open was accepted;
    // otherwise the not-opened state is shown at once.
    if (!createPlayer())
        return;
    if (!rz_player_is_completed(m_player))
        rz_player_stop(m_player);
    m_screenTimer->stop();
    m_positionTimer->stop();
    m_waveTimer->stop();
    emit emitRefreshPlayView();
    m_openPath = path;
    m_playOnOpen = false;
    // Before the open: a play asked meanwhile starts on the player's thread
    // as soon as the file is open, before its outcome reaches this thread,
    // and a volume set only then would drop the sound already written
    // (heard at the old volume until then) and make it again.
    rz_player_set_audio_volume(m_player, uint64_t(std::max(0.0f, m_volume)));
    m_opening = rz_player_open_async(m_player, path.toUtf8().constData(), width, height) != 0;
    if (!m_opening)
        showNotOpened();
}

void JXQPlayObject::onOpenOutcome()
{
    // An outcome that came after a newer file was asked for is that file's
    // opening under way: its own outcome follows.
    if (!m_player || !m_opening || rz_player_is_opening(m_player))
        return;
    m_opening = false;
    const QString path = m_openPath;
    // A file counts as opened only when it has sound or video.
    const bool opened = rz_player_has_audio(m_player) || rz_player_has_video(m_player);
    // Listeners hear of every outcome, success or failure, before the view changes.
    emit emitFileOpened(path, opened);
    if (!opened) {
        m_playOnOpen = false;
        showNotOpened();
        return;
    }
    showOpened();
    // Reading the cover opens the file a second time: only for a listener.
    if (isSignalConnected(QMetaMethod::fromSignal(&JXQPlayObject::emitCoverImage)))
        readCover(path);
}

void JXQPlayObject::showOpened()
{
    rz_player_set_time_interval(m_player, 50000);
    ResizeVideoWindow(m_keepScale);
    // Where a seek asked while it opened went.
    const uint64_t at = rz_player_get_play_time(m_player);
    const uint64_t length = rz_player_get_duration(m_player);
    ShowTime(at);
    // Progress is the play time over the duration, for example 30 over 120 gives 0.25; an unknown
    // length gives 0.
    emit emitPlayPro(length > 0 ? double(at) / double(length) : 0.0);
    m_screenTimer->start(kScreenMs);
    InitPlayViewParameter();
    IsNoVideoSet();
    // A play that could not start comes as its own failure.
    if (std::exchange(m_playOnOpen, false) && rz_player_is_running(m_player))
        showPlaying();
}

void JXQPlayObject::showNotOpened()
{
    m_screenTimer->stop();
    m_positionTimer->stop();
    m_waveTimer->stop();
    ShowTime(0);
    emit emitPlayPro(0.0);
    emit emitPlayFinish();
    if (m_window)
        m_window->setHidden(true);
}

// The cover is read off this thread; the watcher deletes itself once finished, and the result is
// dropped if another open has begun or the path has changed.
void JXQPlayObject::readCover(const QString &path)
{
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        // Not for a file asked for since.
        if (!m_opening && path == m_openPath)
            emit emitCoverImage(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([path] { return coverOf(path); }));
}

// A file with neither video nor sound emits nothing and leaves m_audioOnly as it was.
void JXQPlayObject::IsNoVideoSet()
{
    if (!m_player)
        return;
    if (rz_player_has_video(m_player)) {
        emit emitIsHaveVideo(true);
        m_audioOnly = false;
    } else if (rz_player_has_audio(m_player)) {
        emit emitIsHaveVideo(false);
        m_audioOnly = true;
    }
}

// Reads the cover synchronously on the calling thread.
QImage JXQPlayObject::getCoverImage(QString filePath)
{
    return coverOf(filePath);
}

// ---- transport -----------------------------------------------------------------

void JXQPlayObject::OnPlayVideo()
{
    if (!m_player)
        return;
    // While opening, the request goes to the player, and m_playOnOpen records whether it was
    // accepted, for showOpened.
    if (m_opening) {
        // Plays once the file is open; the bar shows it starting meanwhile.
        m_playOnOpen = rz_player_play(m_player) != 0;
        return;
    }
    // Nothing playable: the bar is reset and told playback finished.
    if (!rz_player_has_video(m_player) && !rz_player_has_audio(m_player)) {
        ShowTime(0);
        emit emitPlayPro(0.0);
        emit emitPlayFinish();
        return;
    }
    if (rz_player_is_completed(m_player))
        rz_player_stop(m_player);
    if (!rz_player_play(m_player)) {
        // Said when the sound output cannot be had or the file cannot go
        // back to where the play starts, rather than nothing happening; the
        // bar shows it not playing.
        const QString why = QString::fromUtf8(rz_player_get_error_text(m_player));
        showStopped();
        if (!why.isEmpty())
            emit emitPlayError(JXPlayerClass::playbackFailedMessage(why));
        return;
    }
    showPlaying();
}

// A video file shows the window, and a sound-only file starts the wave timer. The screen timer
// stops because the playing player sends frames itself.
void JXQPlayObject::showPlaying()
{
    if (rz_player_has_video(m_player)) {
        if (m_window)
            m_window->setHidden(false);
    } else {
        m_waveTimer->start(kWaveMs);
    }
    m_screenTimer->stop();
    m_positionTimer->start(kPositionMs);
}

void JXQPlayObject::onPlayFailed()
{
    // A play is accepted at once and its sound output opened by the player's
    // thread; this is that output failing. Stale when playing on since.
    if (!m_player || rz_player_is_running(m_player))
        return;
    const QString why = QString::fromUtf8(rz_player_get_error_text(m_player));
    showStopped();
    if (!why.isEmpty())
        emit emitPlayError(JXPlayerClass::playbackFailedMessage(why));
}

void JXQPlayObject::showStopped()
{
    m_positionTimer->stop();
    m_waveTimer->stop();
    m_screenTimer->start(kScreenMs);
    // An empty block with count 0 clears the wave display.
    emit emitAudioData(QByteArray(), 0);
    const uint64_t length = rz_player_get_duration(m_player);
    const uint64_t time = rz_player_get_play_time(m_player);
    ShowTime(time);
    emit emitPlayPro(length > 0 ? double(time) / double(length) : 0.0);
    emit emitPlayState(false);
}

void JXQPlayObject::StartPlay()
{
    // The state goes out before the attempt; a failed play sends false afterwards through
    // showStopped.
    emit emitPlayState(true);
    OnPlayVideo();
}

void JXQPlayObject::OnPauseVideo()
{
    // A refused pause changes nothing here.
    if (!m_player || !rz_player_pause(m_player))
        return;
    m_playOnOpen = false;
    m_screenTimer->start(kScreenMs);
    m_positionTimer->stop();
    m_waveTimer->stop();
    emit emitAudioData(QByteArray(), 0);
}

void JXQPlayObject::pausePlay()
{
    emit emitPlayState(false);
    OnPauseVideo();
}

bool JXQPlayObject::canStop() const
{
    // The last test carries out the stop itself, so a true result means the player has just been
    // stopped. It is tried only when a file is open or opening and playback has not completed.
    return m_player && (m_opening || rz_player_has_video(m_player) || rz_player_has_audio(m_player))
           && !rz_player_is_completed(m_player) && rz_player_stop(m_player);
}

// Stops playback, resets the bar, signals finish and hides the window.
void JXQPlayObject::OnBtnStop()
{
    if (!canStop())
        return;
    ShowTime(0);
    emit emitPlayPro(0.0);
    emit emitPlayFinish();
    m_screenTimer->stop();
    m_positionTimer->stop();
    m_waveTimer->stop();
    emit emitAudioData(QByteArray(), 0);
    if (m_window)
        m_window->setHidden(true);
}

// Like OnBtnStop, but no finish signal and the window stays as it is.
void JXQPlayObject::StopWithoutFinishSignal()
{
    if (!canStop())
        return;
    ShowTime(0);
    emit emitPlayPro(0.0);
    m_screenTimer->stop();
    m_positionTimer->stop();
    m_waveTimer->stop();
    emit emitAudioData(QByteArray(), 0);
}

void JXQPlayObject::CloseWithoutFinishSignal()
{
    // Only when canStop has just stopped the player does the file get closed.
    if (!canStop())
        return;
    m_screenTimer->stop();
    m_positionTimer->stop();
    m_waveTimer->stop();
    // A file still opening is called off.
    m_opening = m_playOnOpen = false;
    rz_player_close(m_player);
    ShowTime(0);
    emit emitPlayPro(0.0);
    emit emitClosePlay();
    emit emitAudioData(QByteArray(), 0);
}

// Closes even when OnBtnStop did nothing, and sends all reset signals even without a player.
void JXQPlayObject::closePlay()
{
    if (m_player) {
        OnBtnStop();
        m_opening = m_playOnOpen = false;
        rz_player_close(m_player);
    }
    ShowTime(0);
    emit emitPlayPro(0.0);
    emit emitPlayFinish();
    emit emitClosePlay();
    emit emitAudioData(QByteArray(), 0);
}

void JXQPlayObject::VideoFinished()
{
    ShowTime(0);
    emit emitPlayPro(0.0);
    emit emitPlayFinish();
}

// ---- timers --------------------------------------------------------------------

void JXQPlayObject::UpdateTime()
{
    if (!m_player)
        return;
    if (rz_player_is_completed(m_player)) {
        // A playback cut short by its sound output is not at its end: the
        // bar stays on the file instead of moving on to the next one.
        const QString why = QString::fromUtf8(rz_player_get_error_text(m_player));
        rz_player_stop(m_player);
        m_waveTimer->stop();
        emit emitAudioData(QByteArray(), 0);
        m_positionTimer->stop();
        ShowTime(0);
        emit emitPlayPro(0.0);
        if (why.isEmpty())
            emit emitPlayFinish();
        m_screenTimer->start(kScreenMs);
        emit emitPlayPro(0.0);
        if (!why.isEmpty())
            emit emitPlayError(JXPlayerClass::playbackStoppedMessage(why));
        return;
    }
    const uint64_t length = rz_player_get_duration(m_player);
    const uint64_t time = rz_player_get_play_time(m_player);
    // A zero time leaves time and progress as they are.
    if (time == 0)
        return;
    // A file whose length is unknown reports no progress rather than a division by zero.
    emit emitPlayPro(length > 0 ? double(time) / double(length) : 0.0);
    ShowTime(time);
    if (m_window)
        m_window->update();
}

void JXQPlayObject::UpdataScreen()
{
    if (m_player && rz_player_has_video(m_player))
        rz_player_show_video_frame(m_player);
}

void JXQPlayObject::OnAudioDataTime()
{
    if (!m_player)
        return;
    // The block is freed whether or not one came back.
    unsigned char *block = rz_player_get_audio_wave_data(m_player, 1);
    if (block) {
        // Count is the header value at offset 24 halved, and the size is 44 bytes plus the length
        // read at offset 40.
        const int count = int(qFromLittleEndian<quint32>(block + 24) >> 1);
        const int bytes = 44 + int(qFromLittleEndian<quint32>(block + 40));
        // Receivers get their own copy: the block is freed right after this.
        emit emitAudioData(QByteArray(reinterpret_cast<const char *>(block), bytes), count);
    }
    rz_player_free_audio_wave_data(m_player, block);
}

// ---- time texts ----------------------------------------------------------------

void JXQPlayObject::ShowTime(uint64_t time)
{
    // Without a player the length is taken as 0.
    const uint64_t length = m_player ? rz_player_get_duration(m_player) : 0;
    emit emitCurPlayTime(JXPlayTimeText::clock(time));
    emit emitPlayTime(JXPlayTimeText::span(time, length));
}

// ---- seeking -------------------------------------------------------------------

void JXQPlayObject::ProgressValueChange(double ratio)
{
    if (!m_player)
        return;
    uint64_t target = 0;
    // Ratios below 1e-8, negatives included, seek to 0. Otherwise, for example, a duration of
    // 60000000 at 0.25 seeks to 15000000.
    if (ratio >= 1e-8)
        target = uint64_t(double(rz_player_get_duration(m_player)) * ratio);
    // A completed playback is stopped first so that the seek applies to it.
    if (rz_player_is_completed(m_player))
        rz_player_stop(m_player);
    if (!rz_player_seek(m_player, target)) {
        reportFailedSeek();
        return;
    }
    // The time text shows the asked target rather than the player's reported time.
    ShowTime(target);
}

void JXQPlayObject::setPlayerSeek(uint64_t time)
{
    if (!m_player)
        return;
    if (rz_player_is_completed(m_player))
        rz_player_stop(m_player);
    if (!rz_player_seek(m_player, time)) {
        reportFailedSeek();
        return;
    }
    ShowTime(time);
}

// Logs and reports a failed seek. A player no longer running is shown as stopped before the error
// is sent.
void JXQPlayObject::reportFailedSeek()
{
    const QString why = QString::fromUtf8(rz_player_get_error_text(m_player));
    if (why.isEmpty())
        return; // nothing open, or nothing changed
    qCWarning(lcMedia).noquote() << "seek failed:" << why;
    if (!rz_player_is_running(m_player)) {
        showStopped();
    }
    emit emitPlayError(JXPlayerClass::seekFailedMessage(why));
}

void JXQPlayObject::beginAsyncSeek()
{
    if (m_player)
        rz_player_begin_async_seek(m_player, 2000000);
}

void JXQPlayObject::endAsyncSeek()
{
    // A failure ending the asynchronous seek is reported like any failed seek.
    if (m_player && !rz_player_end_async_seek(m_player))
        reportFailedSeek();
}

// ---- sound, pictures -------------------------------------------------------------

void JXQPlayObject::setSoundVolume(int value)
{
    // Negative volumes become 0. The stored value is applied again at the next SetPlayFile.
    m_volume = value < 0 ? 0.0f : float(value);
    if (m_player)
        rz_player_set_audio_volume(m_player, uint64_t(std::max(0, value)));
}

void JXQPlayObject::frameStep(int direction)
{
    if (!m_player)
        return;
    // Stepping always pauses first, and UpdateTime then refreshes the time and progress for the
    // new frame.
    emit emitPlayState(false);
    OnPauseVideo();
    rz_player_frame_step(m_player, direction);
    UpdateTime();
}

void JXQPlayObject::videoFrameStepUp()
{
    frameStep(1);
}

void JXQPlayObject::videoFrameStepDown()
{
    frameStep(-1);
}

void JXQPlayObject::Screenshots(QString outPath)
{
    if (!m_player)
        return;
    unsigned char *bmp = rz_player_capture_video_image(m_player, 0, 0, 0);
    if (!bmp)
        return;
    QImage picture;
    // The captured BMP's size comes from its header's file-size field at offset 2; it is freed
    // before saving.
    picture.loadFromData(bmp, int(qFromLittleEndian<quint32>(bmp + 2)));
    rz_player_free_video_image(m_player, bmp);
    if (picture.isNull() || !picture.save(outPath, "PNG", -1))
        qCWarning(lcMedia, "Screenshots: the picture could not be saved to %s", qPrintable(outPath));
}

void JXQPlayObject::ResizeVideoWindow(bool keepScale)
{
    // The mode is stored even without a window or player, so showOpened applies it later.
    m_keepScale = keepScale;
    if (!m_player || !m_window)
        return;
    const int width = int(rz_player_get_video_width(m_player));
    const int height = int(rz_player_get_video_height(m_player));
    if (keepScale) {
        const int x = int(rz_player_get_video_aspect_x(m_player));
        const int y = int(rz_player_get_video_aspect_y(m_player));
        // Without an aspect from the file, the pixel size sets the scale.
        if (x != 0 && y != 0)
            m_window->setVideoScale(x, y);
        else
            m_window->setVideoScale(width, height);
    } else {
        m_window->setVideoSize(width, height);
    }
}

// Runs on the player's thread and returns 1 when a frame was copied. Drawing happens in the queued
// call on this object's thread.
uint32_t JXQPlayObject::DrawVideoFrame(void *frame)
{
    if (!m_hasWindow)
        return 0;
    std::optional<JXFrameCopy> copy = JXFrameCopy::fromFrame(frame);
    if (!copy)
        return 0;
    // Only the newest picture waits; one queued call per waiting picture.
    if (m_frames.post(std::move(*copy))) {
        QMetaObject::invokeMethod(this, [this] {
            std::optional<JXFrameCopy> next = m_frames.take();
            if (next && m_window)
                draw(*next, m_window);
        }, Qt::QueuedConnection);
    }
    return 1;
}

// ---- queries -------------------------------------------------------------------

uint64_t JXQPlayObject::getCurrentPlayerPos() const
{
    return m_player ? rz_player_get_play_time(m_player) : 0;
}

uint64_t JXQPlayObject::getDuration() const
{
    return m_player ? rz_player_get_duration(m_player) : 0;
}

bool JXQPlayObject::isStopPlay() const
{
    // Without a player, playback counts as stopped.
    return m_player ? rz_player_is_stop(m_player) != 0 : true;
}

bool JXQPlayObject::isPausePlay() const
{
    // Without a player, playback also counts as paused.
    return m_player ? rz_player_is_pause(m_player) != 0 : true;
}
