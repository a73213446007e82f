/*
 * C entry points of the player. Each call turns the opaque handle into a PlayerHandle with
 * handleCast, forwards to the handle's PlayerEngine and maps its bool answer to RZ_OK or
 * RZ_FAILED. A handle made by rz_player_create_reference holds the same engine as the one it came
 * from, so calls through either act on one playback. The speed, loop, volume, rate and equalizer
 * setters also record their values in the engine's settings store under fixed names, where
 * rz_player_get_values reads them back. Returned strings are kept in the handle and last until the
 * next call of the same kind on it.
 */
#include "rzcodec/player.h"

#include "internal/error.h"
#include "internal/picture.h"
#include "internal/waveblock.h"
#include "player/playerhandle.h"

#include <sys/stat.h>

#include <string>
#include <vector>

using rz::PlayerEngine;
using rz::PlayerHandle;

namespace {

// Null when handleCast refuses the handle; every entry below then fails without touching an
// engine.
PlayerEngine *engineOf(void *player, const char *call)
{
    auto *p = rz::handleCast<PlayerHandle>(player, call);
    return p ? p->engine.get() : nullptr;
}

RZResult result(bool ok)
{
    return ok ? RZ_OK : RZ_FAILED;
}

// Not playing: nothing open, nothing asked to play yet, or stopped.
bool isStopped(PlayerEngine::State state)
{
    // Opening counts as stopped here, but PlayerEngine::state() reports an opening with a play
    // already asked as Running, so rz_player_is_stop answers no then.
    return state == PlayerEngine::State::Stopped || state == PlayerEngine::State::Closed
           || state == PlayerEngine::State::Opening;
}

// A path that stat cannot read is not a folder: the open goes on and the engine reports the
// failure.
bool isFolder(const char *path)
{
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// The checks run before PlayerEngine::open because that closes the current media first. A path
// rejected here leaves what is open untouched; one that reaches open() closes it even when the new
// file then fails.
RZResult openFile(void *player, const char *path, uint32_t width, uint32_t height,
                  const char *call)
{
    PlayerEngine *e = engineOf(player, call);
    if (!e)
        return RZ_FAILED;
    if (!path || !*path) {
        rz::logError(std::string(call) + ": no path");
        return RZ_FAILED;
    }
    if (isFolder(path)) {
        rz::logError(std::string(call) + ": " + path + " is a folder, not a media file");
        return RZ_FAILED;
    }
    return result(e->open(path, width, height));
}

} // namespace

extern "C" {

void *rz_player_create(int32_t kind)
{
    return rz::toHandle(new PlayerHandle(kind, std::make_shared<PlayerEngine>()));
}

// The new handle copies the kind and holds the same engine, so it plays, seeks and reports exactly
// as the original.
void *rz_player_create_reference(void *other)
{
    auto *p = rz::handleCast<PlayerHandle>(other, "rz_player_create_reference");
    if (!p)
        return nullptr;
    return rz::toHandle(new PlayerHandle(p->kind, p->engine));
}

// Deletes only this handle; an engine shared with a reference handle goes on serving that one.
RZResult rz_player_release(void *player)
{
    auto *p = rz::handleCast<PlayerHandle>(player, "rz_player_release");
    if (!p)
        return RZ_FAILED;
    delete p;
    return RZ_OK;
}

// The two trailing arguments are ignored; the DVD variant below takes the same path.
RZResult rz_player_open_ex(void *player, const char *path, uint32_t width, uint32_t height,
                           uint32_t, uint32_t)
{
    return openFile(player, path, width, height, "rz_player_open_ex");
}

RZResult rz_player_open_dvd_ex(void *player, const char *path, uint32_t width, uint32_t height,
                               uint32_t, uint32_t)
{
    return openFile(player, path, width, height, "rz_player_open_dvd_ex");
}

// Unlike openFile there is no folder check. RZ_OK only means the request is queued; the player's
// thread reports RZ_PLAYER_EVENT_OPENED or RZ_PLAYER_EVENT_OPEN_FAILED through the event callback,
// and a play or seek asked meanwhile is kept for when the open ends.
RZResult rz_player_open_async(void *player, const char *path, uint32_t width, uint32_t height)
{
    PlayerEngine *e = engineOf(player, "rz_player_open_async");
    if (!e)
        return RZ_FAILED;
    if (!path || !*path) {
        rz::logError("rz_player_open_async: no path");
        return RZ_FAILED;
    }
    e->openAsync(path, width, height);
    return RZ_OK;
}

RZResult rz_player_close(void *player)
{
    PlayerEngine *e = engineOf(player, "rz_player_close");
    if (!e)
        return RZ_FAILED;
    e->close();
    return RZ_OK;
}

// A null device is stored as an empty name. The play thread reads the name only when it opens an
// output, so a change reaches the next play or seek, not the output sounding now.
RZResult rz_player_set_audio_device(void *player, const char *device)
{
    PlayerEngine *e = engineOf(player, "rz_player_set_audio_device");
    if (!e)
        return RZ_FAILED;
    e->setOutputDevice(device ? device : "");
    return RZ_OK;
}

// The callback runs on the player's thread with the engine's lock released; results of an open
// that a newer open or a close has overtaken are not passed to it.
RZResult rz_player_set_event_handle(void *player, RZPlayerEventCallback callback, void *context)
{
    PlayerEngine *e = engineOf(player, "rz_player_set_event_handle");
    if (!e)
        return RZ_FAILED;
    e->setEventCallback(callback, context);
    return RZ_OK;
}

// #fn gives the engine the function's own name as the call name. For the queries RZ_FAILED means
// "no" as well as "bad handle", and a caller cannot tell the two apart.
#define RZ_STATE_QUERY(fn, expr)                                                                  \
    RZResult fn(void *player)                                                                     \
    {                                                                                             \
        PlayerEngine *e = engineOf(player, #fn);                                                  \
        return e ? result(expr) : RZ_FAILED;                                                      \
    }

// Play, pause and stop while an open is pending only change whether playback starts when it ends.
// The three picture calls each hand the last picture to the frame callbacks again, or, with none
// yet, ask the thread to decode one.
RZ_STATE_QUERY(rz_player_is_completed, e->state() == PlayerEngine::State::Completed)
RZ_STATE_QUERY(rz_player_is_stop, isStopped(e->state()))
RZ_STATE_QUERY(rz_player_is_opening, e->isOpening())
RZ_STATE_QUERY(rz_player_is_pause, e->state() == PlayerEngine::State::Paused)
RZ_STATE_QUERY(rz_player_is_running, e->state() == PlayerEngine::State::Running)
RZ_STATE_QUERY(rz_player_has_video, e->hasVideo())
RZ_STATE_QUERY(rz_player_has_audio, e->hasAudio())
RZ_STATE_QUERY(rz_player_can_seek, e->canSeek())
RZ_STATE_QUERY(rz_player_play, e->play())
RZ_STATE_QUERY(rz_player_pause, e->pause())
RZ_STATE_QUERY(rz_player_stop, e->stop())
RZ_STATE_QUERY(rz_player_end_async_seek, e->endAsyncSeek())
RZ_STATE_QUERY(rz_player_show_video_frame, e->showVideoFrame())
RZ_STATE_QUERY(rz_player_update_video_frame, e->showVideoFrame())
RZ_STATE_QUERY(rz_player_refresh_video_frame, e->showVideoFrame())
#undef RZ_STATE_QUERY

const char *rz_player_get_error_text(void *player)
{
    // Copied into the handle so the pointer outlives the engine's lock; the next call on this
    // handle overwrites it.
    auto *p = rz::handleCast<PlayerHandle>(player, "rz_player_get_error_text");
    if (!p)
        return "no player";
    p->errorReadBack = p->engine->playbackError();
    return p->errorReadBack.c_str();
}

// Microseconds; 0 both for a bad handle and for nothing open.
uint64_t rz_player_get_duration(void *player)
{
    PlayerEngine *e = engineOf(player, "rz_player_get_duration");
    return e ? e->duration() : 0;
}

// Read from the counts the output published last, so the GUI never waits for the sound server.
uint64_t rz_player_get_play_time(void *player)
{
    PlayerEngine *e = engineOf(player, "rz_player_get_play_time");
    return e ? e->playTime() : 0;
}

// The time of the picture shown last when there is one, otherwise the play time.
uint64_t rz_player_get_video_time(void *player)
{
    PlayerEngine *e = engineOf(player, "rz_player_get_video_time");
    return e ? e->videoTime() : 0;
}

uint32_t rz_player_get_video_width(void *player)
{
    PlayerEngine *e = engineOf(player, "rz_player_get_video_width");
    return e ? e->videoWidth() : 0;
}

uint32_t rz_player_get_video_height(void *player)
{
    PlayerEngine *e = engineOf(player, "rz_player_get_video_height");
    return e ? e->videoHeight() : 0;
}

uint32_t rz_player_get_video_aspect_x(void *player)
{
    PlayerEngine *e = engineOf(player, "rz_player_get_video_aspect_x");
    return e ? uint32_t(e->displayAspect().num) : 0;
}

// The height part is given only when the width part is positive, so an unknown aspect reads as 0
// for both. Example: 720x576 with a 16:15 pixel aspect is reduced from 11520:8640 to 4:3.
uint32_t rz_player_get_video_aspect_y(void *player)
{
    PlayerEngine *e = engineOf(player, "rz_player_get_video_aspect_y");
    return e && e->displayAspect().num > 0 ? uint32_t(e->displayAspect().den) : 0;
}

// Exact: decoded sound and pictures before the target are skipped. The fast seek below passes
// false and ignores its last argument; during an async seek both become inexact and the target is
// kept for rz_player_end_async_seek.
RZResult rz_player_seek(void *player, uint64_t timeUs)
{
    PlayerEngine *e = engineOf(player, "rz_player_seek");
    return e ? result(e->seek(timeUs, true)) : RZ_FAILED;
}

RZResult rz_player_fast_seek(void *player, uint64_t timeUs, int32_t)
{
    PlayerEngine *e = engineOf(player, "rz_player_fast_seek");
    return e ? result(e->seek(timeUs, false)) : RZ_FAILED;
}

// The tolerance is not used by the engine.
RZResult rz_player_begin_async_seek(void *player, uint64_t toleranceUs)
{
    PlayerEngine *e = engineOf(player, "rz_player_begin_async_seek");
    return e ? result(e->beginAsyncSeek(toleranceUs)) : RZ_FAILED;
}

// Steps at the video's average frame rate (1/25 s when unknown) and pauses a running player.
// Example: at 30 fps, -2 frames lands 66667 µs before the picture shown, never below 0.
RZResult rz_player_frame_step(void *player, int32_t frames)
{
    PlayerEngine *e = engineOf(player, "rz_player_frame_step");
    return e ? result(e->frameStep(frames)) : RZ_FAILED;
}

// One second forward or back, landing where the decoder's inexact seek lands; only the sign of
// direction counts.
RZResult rz_player_key_frame_step(void *player, int32_t direction)
{
    PlayerEngine *e = engineOf(player, "rz_player_key_frame_step");
    return e ? result(e->keyFrameStep(direction)) : RZ_FAILED;
}

// The engine clamps the speed to 1..10000, but the store keeps the percent as given: 20000 is
// recorded while 10000 is used.
RZResult rz_player_change_speed(void *player, int32_t percent)
{
    PlayerEngine *e = engineOf(player, "rz_player_change_speed");
    if (!e)
        return RZ_FAILED;
    if (percent <= 0) {
        rz::logError("rz_player_change_speed: speed must be above 0");
        return RZ_FAILED;
    }
    e->setSpeed(percent);
    e->settings().setNumbers("ChangeSpeed", {double(percent)});
    return RZ_OK;
}

RZResult rz_player_enable_loop(void *player, int32_t on)
{
    PlayerEngine *e = engineOf(player, "rz_player_enable_loop");
    if (!e)
        return RZ_FAILED;
    e->enableLoop(on != 0);
    e->settings().setNumbers("EnableLoop", {double(on != 0)});
    return RZ_OK;
}

// 0 means no end. Reaching a set end pauses the player there instead of completing or looping.
RZResult rz_player_set_play_end(void *player, uint64_t timeUs)
{
    PlayerEngine *e = engineOf(player, "rz_player_set_play_end");
    if (!e)
        return RZ_FAILED;
    e->setPlayEnd(timeUs);
    return RZ_OK;
}

// Clamped before both the engine and the store see it, so the recorded value is the one in effect;
// 0 is accepted.
RZResult rz_player_set_audio_volume(void *player, uint64_t percent)
{
    PlayerEngine *e = engineOf(player, "rz_player_set_audio_volume");
    if (!e)
        return RZ_FAILED;
    const int value = percent > 10000 ? 10000 : int(percent);
    e->setVolume(value);
    e->settings().setNumbers("SetAudioVolume", {double(value)});
    return RZ_OK;
}

// Unlike volume, 0 is refused; values above 10000 are clamped before both the engine and the store
// see them.
RZResult rz_player_set_audio_rate(void *player, uint64_t percent)
{
    PlayerEngine *e = engineOf(player, "rz_player_set_audio_rate");
    if (!e)
        return RZ_FAILED;
    if (percent == 0) {
        rz::logError("rz_player_set_audio_rate: rate must be above 0");
        return RZ_FAILED;
    }
    const int value = percent > 10000 ? 10000 : int(percent);
    e->setRate(value);
    e->settings().setNumbers("SetAudioRate", {double(value)});
    return RZ_OK;
}

// Stored as all band values followed by all gains: bands {100, 1000} with gains {3, -2} become
// {100, 1000, 3, -2}. A count of 0 hands the engine an empty list.
RZResult rz_player_set_audio_equalize(void *player, const double *bands, const double *gains,
                                      uint32_t count)
{
    PlayerEngine *e = engineOf(player, "rz_player_set_audio_equalize");
    if (!e)
        return RZ_FAILED;
    if (count > 0 && (!bands || !gains)) {
        rz::logError("rz_player_set_audio_equalize: no bands given");
        return RZ_FAILED;
    }
    std::vector<rz::EqualizerBand> list;
    std::vector<double> stored;
    for (uint32_t i = 0; i < count; ++i) {
        list.push_back({bands[i], gains[i]});
        stored.push_back(bands[i]);
    }
    for (uint32_t i = 0; i < count; ++i)
        stored.push_back(gains[i]);
    e->setEqualizer(std::move(list));
    e->settings().setNumbers("SetAudioEqualize", std::move(stored));
    return RZ_OK;
}

// Takes the first callback slot; the original-frame setter below takes the second. When a picture
// is already shown, setting a callback has it delivered again.
RZResult rz_player_set_video_frame_handle(void *player, RZFrameCallback callback, void *context)
{
    PlayerEngine *e = engineOf(player, "rz_player_set_video_frame_handle");
    if (!e)
        return RZ_FAILED;
    e->setFrameCallback(false, callback, context);
    return RZ_OK;
}

RZResult rz_player_set_original_video_frame_handle(void *player, RZFrameCallback callback,
                                                   void *context)
{
    PlayerEngine *e = engineOf(player, "rz_player_set_original_video_frame_handle");
    if (!e)
        return RZ_FAILED;
    e->setFrameCallback(true, callback, context);
    return RZ_OK;
}

// The engine keeps at least 1000 µs and uses it as the step length of rz_player_frame_step when
// there is no video.
RZResult rz_player_set_time_interval(void *player, uint64_t microseconds)
{
    PlayerEngine *e = engineOf(player, "rz_player_set_time_interval");
    if (!e)
        return RZ_FAILED;
    e->setTimeInterval(microseconds);
    return RZ_OK;
}

// Converts the picture shown last; null when none has been shown. The last argument is ignored.
uint8_t *rz_player_capture_video_image(void *player, uint32_t width, uint32_t height, uint32_t)
{
    PlayerEngine *e = engineOf(player, "rz_player_capture_video_image");
    return e ? e->captureImage(width, height) : nullptr;
}

// Without a valid player handle the image is not freed.
RZResult rz_player_free_video_image(void *player, uint8_t *image)
{
    if (!engineOf(player, "rz_player_free_video_image") || !image)
        return RZ_FAILED;
    rz::freeBmp(image);
    return RZ_OK;
}

RZResult rz_player_enable_audio_wave_data(void *player, uint32_t on)
{
    PlayerEngine *e = engineOf(player, "rz_player_enable_audio_wave_data");
    if (!e)
        return RZ_FAILED;
    e->enableWaveData(on != 0);
    return RZ_OK;
}

// The last 1/20 s heard (2400 frames at 48000 Hz), cut from a two-second ring; null while
// disabled, without audio or with nothing new.
uint8_t *rz_player_get_audio_wave_data(void *player, uint32_t)
{
    PlayerEngine *e = engineOf(player, "rz_player_get_audio_wave_data");
    return e ? e->waveData() : nullptr;
}

RZResult rz_player_free_audio_wave_data(void *player, uint8_t *data)
{
    if (!engineOf(player, "rz_player_free_audio_wave_data") || !data)
        return RZ_FAILED;
    rz::freeWaveBlock(data);
    return RZ_OK;
}

RZResult rz_player_begin_settings(void *player)
{
    PlayerEngine *e = engineOf(player, "rz_player_begin_settings");
    if (!e)
        return RZ_FAILED;
    e->settings().beginBatch();
    return RZ_OK;
}

RZResult rz_player_end_settings(void *player)
{
    PlayerEngine *e = engineOf(player, "rz_player_end_settings");
    if (!e)
        return RZ_FAILED;
    e->settings().endBatch();
    return RZ_OK;
}

// Goes only to the settings store, not through the engine setters above; a count of 0 with no
// values stores an empty list.
RZResult rz_player_set_values(void *player, const char *name, const double *values,
                              uint32_t count)
{
    PlayerEngine *e = engineOf(player, "rz_player_set_values");
    if (!e || !name || (count > 0 && !values))
        return RZ_FAILED;
    e->settings().setNumbers(name, std::vector<double>(values, values + count));
    return RZ_OK;
}

RZResult rz_player_set_text(void *player, const char *name, const char *text,
                            const double *values, uint32_t count)
{
    PlayerEngine *e = engineOf(player, "rz_player_set_text");
    if (!e || !name || (count > 0 && !values))
        return RZ_FAILED;
    e->settings().setTextAndNumbers(name, text ? text : "",
                                    count ? std::vector<double>(values, values + count)
                                          : std::vector<double>());
    return RZ_OK;
}

// Returns the stored count even when it exceeds capacity, so a call with no buffer sizes one. An
// unknown name and a bad handle both give 0.
uint32_t rz_player_get_values(void *player, const char *name, double *values, uint32_t capacity)
{
    PlayerEngine *e = engineOf(player, "rz_player_get_values");
    std::vector<double> stored;
    if (!e || !name || !e->settings().numbers(name, &stored))
        return 0;
    for (uint32_t i = 0; values && i < capacity && i < stored.size(); ++i)
        values[i] = stored[i];
    return uint32_t(stored.size());
}

// Empty for an unknown name; the text lives in the handle until the next call on it.
const char *rz_player_get_text(void *player, const char *name)
{
    auto *p = rz::handleCast<PlayerHandle>(player, "rz_player_get_text");
    if (!p || !name)
        return "";
    if (!p->engine->settings().text(name, &p->textReadBack))
        p->textReadBack.clear();
    return p->textReadBack.c_str();
}

} // extern "C"
