/*
 * Wraps one handle of the codec layer's player in a QObject and forwards calls to it.
 * Create_Player, Reference_Player and Adopt_Player release any handle held before taking the new
 * one and give it a fresh id, while Take_Player hands the handle out with no cleanup. Most
 * forwarders and all setters return false, zero, null or an empty string when no handle is held,
 * and turn the layer's nonzero results into true. Settings are stored in the layer by name as
 * lists of doubles through keep and keepText. The watermark getters read those lists back.
 */
#include "media/jxplayerclass.h"

#include "media/watermarktextgeometry.h"

#include "rzcodec/player.h"

#include <atomic>
#include <cstdint>

namespace {
// One counter serves every instance and starts at 1, so 0 can stand for no handle and ids only
// rise across all objects.
quint64 nextHandleId()
{
    static std::atomic<quint64> last{0};
    return ++last;
}
} // namespace

JXPlayerClass::JXPlayerClass(QObject *parent) : QObject(parent) {}

JXPlayerClass::~JXPlayerClass()
{
    // A handle still held is stopped, closed and released here; one handed out by Take_Player is
    // not.
    Release_Player();
}

// ---- lifecycle -------------------------------------------------------------

void *JXPlayerClass::Create_Player(bool flag)
{
    // The old handle goes first, so a failed create leaves the object empty. The open flag stays
    // false from that release: a created player counts as opened only after OpenEx_Player or
    // OpenDVD_ExPlayer succeeds.
    Release_Player();
    m_player = rz_player_create(flag ? RZ_PLAYER_DEFAULT : RZ_PLAYER_PLAIN);
    m_handleId = m_player ? nextHandleId() : 0;
    return m_player;
}

void JXPlayerClass::Release_Player()
{
    releaseHandle(Take_Player());
}

void *JXPlayerClass::Take_Player()
{
    // Clears the id and the open flag along with the pointer, so the object looks empty. The
    // caller now owns the handle and must release it, for instance by passing it to Adopt_Player
    // on another object.
    void *handle = m_player;
    m_player = nullptr;
    m_handleId = 0;
    m_bOpenSuccess = false;
    return handle;
}

void JXPlayerClass::releaseHandle(void *player)
{
    if (!player)
        return;
    // Stop, then close, then release, on the same handle; a null handle does nothing.
    rz_player_stop(player);
    rz_player_close(player);
    rz_player_release(player);
}

bool JXPlayerClass::Reference_Player(void *other)
{
    Release_Player();
    // Unlike Create_Player, a referenced handle counts as opened as soon as the layer returns one.
    m_player = rz_player_create_reference(other);
    m_handleId = m_player ? nextHandleId() : 0;
    m_bOpenSuccess = m_player != nullptr;
    return m_bOpenSuccess;
}

void JXPlayerClass::Adopt_Player(void *handle, bool opened)
{
    Release_Player();
    // Ownership passes to this object, which later releases the handle. opened is honoured only
    // for a non-null handle.
    m_player = handle;
    m_handleId = m_player ? nextHandleId() : 0;
    m_bOpenSuccess = m_player && opened;
}

bool JXPlayerClass::OpenEx_Player(const char *path, unsigned int width, unsigned int height,
                                  unsigned int reserved1, unsigned int reserved2)
{
    // The layer refuses a null handle itself, so no create means a plain failure.
    m_bOpenSuccess = rz_player_open_ex(m_player, path, width, height, reserved1, reserved2) != 0;
    // Every open overwrites the flag, so a failed reopen leaves the player marked unopened.
    return m_bOpenSuccess;
}

bool JXPlayerClass::OpenDVD_ExPlayer(const char *path, unsigned int width, unsigned int height,
                                     unsigned int reserved1, unsigned int reserved2)
{
    // The DVD open follows the same flag rule, and also leaves a null handle for the layer to
    // refuse.
    m_bOpenSuccess = rz_player_open_dvd_ex(m_player, path, width, height, reserved1, reserved2) != 0;
    return m_bOpenSuccess;
}

// ---- forwarders --------------------------------------------------------------

#define JX_FORWARD_BOOL(member, call)                                                             \
    bool JXPlayerClass::member()                                                                   \
    {                                                                                              \
        return m_player && call(m_player) != 0;                                                    \
    }

// Each line defines a method that is false with no handle and otherwise true when the layer
// returns nonzero. Close_Player here closes without releasing: the handle stays held and the open
// flag is left as it was.
JX_FORWARD_BOOL(IsCompleted_Player, rz_player_is_completed)
JX_FORWARD_BOOL(IsStop_Player, rz_player_is_stop)
JX_FORWARD_BOOL(IsPause_Player, rz_player_is_pause)
JX_FORWARD_BOOL(IsRunning_Player, rz_player_is_running)
JX_FORWARD_BOOL(HasVideo_Player, rz_player_has_video)
JX_FORWARD_BOOL(HasAudio_Player, rz_player_has_audio)
JX_FORWARD_BOOL(CanSeek_Player, rz_player_can_seek)
JX_FORWARD_BOOL(Close_Player, rz_player_close)
QString JXPlayerClass::GetErrorText_Player()
{
    // Empty with no handle; otherwise the layer's text is decoded as UTF-8.
    return m_player ? QString::fromUtf8(rz_player_get_error_text(m_player)) : QString();
}

// These only format: the reason goes into a translatable sentence, so "no codec" gives "Playback
// failed: no codec." untranslated.
QString JXPlayerClass::playbackStoppedMessage(const QString &reason)
{
    return tr("Playback stopped: %1.").arg(reason);
}

QString JXPlayerClass::playbackFailedMessage(const QString &reason)
{
    return tr("Playback failed: %1.").arg(reason);
}

QString JXPlayerClass::seekFailedMessage(const QString &reason)
{
    return tr("Cannot move to that position: %1.").arg(reason);
}

// A false from these means either no handle or a refusal by the layer, and the two cannot be told
// apart.
JX_FORWARD_BOOL(Play_Player, rz_player_play)
JX_FORWARD_BOOL(Pause_Player, rz_player_pause)
JX_FORWARD_BOOL(Stop_Player, rz_player_stop)
JX_FORWARD_BOOL(EndAsyncSeek_Player, rz_player_end_async_seek)
JX_FORWARD_BOOL(BeginSettings_Player, rz_player_begin_settings)
JX_FORWARD_BOOL(EndSettings_Player, rz_player_end_settings)
JX_FORWARD_BOOL(ShowVideoFrame_Player, rz_player_show_video_frame)
JX_FORWARD_BOOL(UpdateVideoFrame_Player, rz_player_update_video_frame)
JX_FORWARD_BOOL(RefreshVideoFrame_Player, rz_player_refresh_video_frame)
#undef JX_FORWARD_BOOL

bool JXPlayerClass::HasVideoAndAudio_Player()
{
    if (!m_player)
        return false;
    // True when either kind is reported; the null check above only spares two calls that would
    // each return false.
    return HasAudio_Player() || HasVideo_Player();
}

uint64_t JXPlayerClass::GetDuration_Player()
{
    // Zero with no handle, the same as a zero from the layer; the units are the layer's.
    return m_player ? rz_player_get_duration(m_player) : 0;
}

uint64_t JXPlayerClass::GetPlayTime_Player()
{
    return m_player ? rz_player_get_play_time(m_player) : 0;
}

uint64_t JXPlayerClass::GetVideoTime_Player()
{
    return m_player ? rz_player_get_video_time(m_player) : 0;
}

uint64_t JXPlayerClass::GetVideoSize_Player()
{
    if (!m_player)
        return 0;
    // Width goes in the low 32 bits and height in the high 32, so 1920 by 1080 packs as 1080 << 32
    // | 1920; a caller splits it with a mask of 0xffffffff and a shift of 32. Zero means no handle
    // or no size.
    return uint64_t(rz_player_get_video_width(m_player))
        | uint64_t(rz_player_get_video_height(m_player)) << 32;
}

uint64_t JXPlayerClass::GetVideoAspectRatio_Player()
{
    if (!m_player)
        return 0;
    // The aspect uses the same packing, x low and y high, so 16:9 packs as 9 << 32 | 16.
    return uint64_t(rz_player_get_video_aspect_x(m_player))
        | uint64_t(rz_player_get_video_aspect_y(m_player)) << 32;
}

bool JXPlayerClass::Seek_Player(uint64_t time)
{
    // The seek, step, speed, loop and timing calls pass their arguments through unchanged. Their
    // meanings and ranges are the layer's, and false can also mean no handle.
    return m_player && rz_player_seek(m_player, time) != 0;
}

bool JXPlayerClass::FastSeek_Player(uint64_t time, int flags)
{
    return m_player && rz_player_fast_seek(m_player, time, flags) != 0;
}

bool JXPlayerClass::BeginAsyncSeek_Player(uint64_t time)
{
    return m_player && rz_player_begin_async_seek(m_player, time) != 0;
}

bool JXPlayerClass::FrameStep_Player(int frames)
{
    return m_player && rz_player_frame_step(m_player, frames) != 0;
}

bool JXPlayerClass::KeyFrameStep_Player(int direction)
{
    return m_player && rz_player_key_frame_step(m_player, direction) != 0;
}

bool JXPlayerClass::ChangeSpeed_Player(int percent)
{
    return m_player && rz_player_change_speed(m_player, percent) != 0;
}

bool JXPlayerClass::EnableLoop_Player(int on)
{
    return m_player && rz_player_enable_loop(m_player, on) != 0;
}

bool JXPlayerClass::SetPlayEnd_Player(uint64_t time)
{
    return m_player && rz_player_set_play_end(m_player, time) != 0;
}

bool JXPlayerClass::SetVideoFrameHandle_Player(RZFrameCallback callback, void *context)
{
    // The callback and context go to the layer as given; with no handle nothing is registered and
    // false comes back.
    return m_player && rz_player_set_video_frame_handle(m_player, callback, context) != 0;
}

bool JXPlayerClass::SetOriginalVideoFrameHandle_Player(RZFrameCallback callback, void *context)
{
    return m_player && rz_player_set_original_video_frame_handle(m_player, callback, context) != 0;
}

bool JXPlayerClass::SetTimeInterval_Player(uint64_t microseconds)
{
    return m_player && rz_player_set_time_interval(m_player, microseconds) != 0;
}

unsigned char *JXPlayerClass::CaptureVideoImage_Player(unsigned int width, unsigned int height,
                                                       unsigned int reserved)
{
    // Free an image taken here through FreeVideoImage_Player before the handle is released or
    // replaced. With no handle, that call returns false without passing the image on.
    return m_player ? rz_player_capture_video_image(m_player, width, height, reserved) : nullptr;
}

bool JXPlayerClass::FreeVideoImage_Player(unsigned char *image)
{
    return m_player && rz_player_free_video_image(m_player, image) != 0;
}

bool JXPlayerClass::EnableAudioWaveData_Player(unsigned int on)
{
    return m_player && rz_player_enable_audio_wave_data(m_player, on) != 0;
}

unsigned char *JXPlayerClass::GetAudioWaveData_Player(unsigned int kind)
{
    // The same rule holds for wave data: free it with FreeAudioWaveData_Player while this handle
    // is held.
    return m_player ? rz_player_get_audio_wave_data(m_player, kind) : nullptr;
}

bool JXPlayerClass::FreeAudioWaveData_Player(unsigned char *data)
{
    return m_player && rz_player_free_audio_wave_data(m_player, data) != 0;
}

bool JXPlayerClass::SetAudioEqualize_Player(double *bands, double *gains, unsigned int count)
{
    // bands and gains go to the layer as pointers with count and are not copied here.
    return m_player && rz_player_set_audio_equalize(m_player, bands, gains, count) != 0;
}

bool JXPlayerClass::SetAudioRate_Player(uint64_t percent)
{
    return m_player && rz_player_set_audio_rate(m_player, percent) != 0;
}

bool JXPlayerClass::SetAudioVolume_Player(uint64_t percent)
{
    return m_player && rz_player_set_audio_volume(m_player, percent) != 0;
}

// These getters read back what the matching setters kept: index 0 or 1 of the image's size or
// position list. They give 0 when the setting was never made or no handle is held.
double JXPlayerClass::GetWatermarkImageWidth_Player() { return keptValue("SetWatermarkImageSize", 0); }
double JXPlayerClass::GetWatermarkImageHeight_Player() { return keptValue("SetWatermarkImageSize", 1); }
double JXPlayerClass::GetWatermarkImagePosX_Player() { return keptValue("SetWatermarkImagePosition", 0); }
double JXPlayerClass::GetWatermarkImagePosY_Player() { return keptValue("SetWatermarkImagePosition", 1); }
// No setter keeps the text's size, so it is computed from the kept text style on each call.
double JXPlayerClass::GetWatermarkTextWidth_Player() { return watermarkTextSize().width(); }
double JXPlayerClass::GetWatermarkTextHeight_Player() { return watermarkTextSize().height(); }

// The text as drawn on the open picture, from what was set for it.
QSizeF JXPlayerClass::watermarkTextSize()
{
    // Gives a zero size with no handle, so no layer call below receives a null handle.
    if (!m_player)
        return QSizeF(0, 0);
    // Gives the first value of a kept setting, or fallback when the layer reports none kept.
    auto keptOr = [this](const char *name, double fallback) {
        double value = 0;
        return rz_player_get_values(m_player, name, &value, 1) > 0 ? value : fallback;
    };
    WatermarkTextStyle style;
    // Text and font come back as the strings given to SetWatermarkText_Player and
    // SetWatermarkTextFont_Player.
    style.text = QString::fromUtf8(rz_player_get_text(m_player, "SetWatermarkText"));
    style.family = QString::fromUtf8(rz_player_get_text(m_player, "SetWatermarkTextFont"));
    // An unset size keeps the style's own default pixel size; bold and italic count when nonzero.
    style.pixelSize = int(keptOr("SetWatermarkTextSize", style.pixelSize));
    style.bold = keptOr("SetWatermarkTextBold", 0) != 0;
    style.italic = keptOr("SetWatermarkTextItalic", 0) != 0;
    // Scale is used only when both values were kept, so a list of one falls back to 100 for both.
    double scale[2] = {100, 100};
    if (rz_player_get_values(m_player, "SetWatermarkTextScale", scale, 2) < 2)
        scale[0] = scale[1] = 100;
    style.scaleX = scale[0];
    style.scaleY = scale[1];
    // The open picture's pixel size is handed with the style to WatermarkTextGeometry.
    const QSize picture(int(rz_player_get_video_width(m_player)),
                        int(rz_player_get_video_height(m_player)));
    return WatermarkTextGeometry::fractionOfPicture(style, picture);
}
// Position is kept by SetWatermarkTextPosition_Player and read back like the image's.
double JXPlayerClass::GetWatermarkTextPosX_Player() { return keptValue("SetWatermarkTextPosition", 0); }
double JXPlayerClass::GetWatermarkTextPosY_Player() { return keptValue("SetWatermarkTextPosition", 1); }

// ---- kept settings -----------------------------------------------------------

bool JXPlayerClass::keep(const char *name, std::initializer_list<double> values)
{
    // Turns a brace list into the vector form.
    return keep(name, std::vector<double>(values));
}

bool JXPlayerClass::keep(const char *name, const std::vector<double> &values)
{
    // False with no handle. Otherwise the layer stores the list under name, with its count
    // narrowed to 32 bits; an empty list is still passed, with count 0.
    return m_player
        && rz_player_set_values(m_player, name, values.data(), uint32_t(values.size())) != 0;
}

bool JXPlayerClass::keepText(const char *name, const char *text, std::initializer_list<double> values)
{
    // The list is copied into a vector first, since the layer takes a pointer and a count; the
    // text pointer goes through unchanged.
    const std::vector<double> list(values);
    return m_player
        && rz_player_set_text(m_player, name, text, list.data(), uint32_t(list.size())) != 0;
}

double JXPlayerClass::keptValue(const char *name, unsigned int index)
{
    if (!m_player)
        return 0.0;
    // Reads at most eight values. An index past what the layer returned, or past eight, gives 0:
    // with a kept position of {0.25, 0.75}, index 1 gives 0.75 and index 2 gives 0.
    double values[8] = {0};
    const uint32_t count = rz_player_get_values(m_player, name, values, 8);
    return index < count && index < 8 ? values[index] : 0.0;
}

double JXPlayerClass::pointerValue(const void *pointer)
{
    // The pointer's address as a number, so a view or stream fits the double list; it is exact for
    // addresses up to 2^53.
    return double(reinterpret_cast<uintptr_t>(pointer));
}

bool JXPlayerClass::EnableShowWhenSetting_Player(unsigned int value)
{
    // Each setter below stores one named list on the current handle and returns keep's result.
    // With no handle it stores nothing and returns false, so settings must follow Create_Player,
    // Reference_Player or Adopt_Player.
    return keep("EnableShowWhenSetting", {double(value)});
}

bool JXPlayerClass::SetVideoView_Player(void *value)
{
    // The view pointer travels as its address.
    return keep("SetVideoView", {pointerValue(value)});
}

bool JXPlayerClass::SetOriginalVideoView_Player(void *value)
{
    return keep("SetOriginalVideoView", {pointerValue(value)});
}

bool JXPlayerClass::SetVideoRotate_Player(unsigned int value)
{
    // Unsigned values convert to double exactly.
    return keep("SetVideoRotate", {double(value)});
}

bool JXPlayerClass::SetVideoMirror_Player(unsigned int value)
{
    return keep("SetVideoMirror", {double(value)});
}

bool JXPlayerClass::SetVideoCropBorderAlpha_Player(unsigned int value)
{
    return keep("SetVideoCropBorderAlpha", {double(value)});
}

bool JXPlayerClass::EnableVideoCropBorder_Player(unsigned int value)
{
    return keep("EnableVideoCropBorder", {double(value)});
}

bool JXPlayerClass::SetVideoSaturation_Player(unsigned int value)
{
    return keep("SetVideoSaturation", {double(value)});
}

bool JXPlayerClass::SetVideoContrast_Player(unsigned int value)
{
    return keep("SetVideoContrast", {double(value)});
}

bool JXPlayerClass::SetVideoHue_Player(unsigned int value)
{
    return keep("SetVideoHue", {double(value)});
}

bool JXPlayerClass::SetVideoYOffset_Player(unsigned int value)
{
    return keep("SetVideoYOffset", {double(value)});
}

// Two values, kept in argument order.
bool JXPlayerClass::SetVideoPadAndColor_Player(unsigned int a0, unsigned int a1)
{
    return keep("SetVideoPadAndColor", {double(a0), double(a1)});
}

bool JXPlayerClass::SetVideoAspectRatio_Player(unsigned int a0, unsigned int a1)
{
    return keep("SetVideoAspectRatio", {double(a0), double(a1)});
}

// Four crop values, kept in argument order.
bool JXPlayerClass::SetVideoCrop_Player(double a0, double a1, double a2, double a3)
{
    return keep("SetVideoCrop", {double(a0), double(a1), double(a2), double(a3)});
}

bool JXPlayerClass::SetVideoWatermarkMaxCount_Player(unsigned int value)
{
    return keep("SetVideoWatermarkMaxCount", {double(value)});
}

bool JXPlayerClass::SetWatermarkIndex_Player(unsigned int value)
{
    return keep("SetWatermarkIndex", {double(value)});
}

bool JXPlayerClass::SetWatermarkBorderAlpha_Player(unsigned int value)
{
    return keep("SetWatermarkBorderAlpha", {double(value)});
}

bool JXPlayerClass::SetWatermarkImageFile_Player(const char *value)
{
    // A file name goes as text with an empty number list.
    return keepText("SetWatermarkImageFile", value, {});
}

bool JXPlayerClass::SetWatermarkImageMaskFile_Player(const char *value)
{
    return keepText("SetWatermarkImageMaskFile", value, {});
}

bool JXPlayerClass::SetWatermarkImageMirror_Player(unsigned int value)
{
    return keep("SetWatermarkImageMirror", {double(value)});
}

bool JXPlayerClass::SetWatermarkImageBrightness_Player(unsigned int value)
{
    return keep("SetWatermarkImageBrightness", {double(value)});
}

bool JXPlayerClass::SetWatermarkImageSaturation_Player(unsigned int value)
{
    return keep("SetWatermarkImageSaturation", {double(value)});
}

bool JXPlayerClass::SetWatermarkImageContrast_Player(unsigned int value)
{
    return keep("SetWatermarkImageContrast", {double(value)});
}

bool JXPlayerClass::SetWatermarkImageHue_Player(unsigned int value)
{
    return keep("SetWatermarkImageHue", {double(value)});
}

bool JXPlayerClass::SetWatermarkImageYOffset_Player(unsigned int value)
{
    return keep("SetWatermarkImageYOffset", {double(value)});
}

bool JXPlayerClass::EnableWatermarkImageBordert_Player(unsigned int value)
{
    // Stored under this name as spelt, apart from the name EnableWatermarkImageBorder_Player uses.
    return keep("EnableWatermarkImageBordert", {double(value)});
}

bool JXPlayerClass::SetWatermarkImageMixMode_Player(unsigned int value)
{
    return keep("SetWatermarkImageMixMode", {double(value)});
}

bool JXPlayerClass::SetWatermarkImageAlpha_Player(unsigned int value)
{
    return keep("SetWatermarkImageAlpha", {double(value)});
}

bool JXPlayerClass::SetWatermarkImageLoop_Player(unsigned int value)
{
    return keep("SetWatermarkImageLoop", {double(value)});
}

bool JXPlayerClass::EnableWatermarkImageBorder_Player(int value)
{
    // A negative value is kept as it is.
    return keep("EnableWatermarkImageBorder", {double(value)});
}

bool JXPlayerClass::SetWatermarkImageAngle_Player(int value)
{
    return keep("SetWatermarkImageAngle", {double(value)});
}

bool JXPlayerClass::SetWatermarkImageShowTime_Player(uint64_t a0, uint64_t a1)
{
    // Two 64-bit times, exact in a double up to 2^53.
    return keep("SetWatermarkImageShowTime", {double(a0), double(a1)});
}

bool JXPlayerClass::SetWatermarkImageSplitTime_Player(uint64_t a0, uint64_t a1)
{
    return keep("SetWatermarkImageSplitTime", {double(a0), double(a1)});
}

bool JXPlayerClass::SetWatermarkImagePosition_Player(double a0, double a1)
{
    // Read back by GetWatermarkImagePosX_Player and GetWatermarkImagePosY_Player.
    return keep("SetWatermarkImagePosition", {double(a0), double(a1)});
}

bool JXPlayerClass::SetWatermarkImageSize_Player(double a0, double a1)
{
    // Read back by the image width and height getters.
    return keep("SetWatermarkImageSize", {double(a0), double(a1)});
}

bool JXPlayerClass::SetWatermarkImageScale_Player(unsigned int a0, unsigned int a1)
{
    return keep("SetWatermarkImageScale", {double(a0), double(a1)});
}

bool JXPlayerClass::SetWatermarkImageCrop_Player(double a0, double a1, double a2, double a3)
{
    return keep("SetWatermarkImageCrop", {double(a0), double(a1), double(a2), double(a3)});
}

bool JXPlayerClass::SetWatermarkText_Player(const char *value)
{
    // Read back as the text that watermarkTextSize measures.
    return keepText("SetWatermarkText", value, {});
}

bool JXPlayerClass::SetWatermarkTextFont_Player(const char *value)
{
    return keepText("SetWatermarkTextFont", value, {});
}

bool JXPlayerClass::SetWatermarkTextFontFile_Player(const char *value)
{
    return keepText("SetWatermarkTextFontFile", value, {});
}

bool JXPlayerClass::SetWatermarkTextLayerTopmost_Player(unsigned int value)
{
    return keep("SetWatermarkTextLayerTopmost", {double(value)});
}

bool JXPlayerClass::SetWatermarkTextSize_Player(unsigned int value)
{
    // Read back as the pixel size in watermarkTextSize.
    return keep("SetWatermarkTextSize", {double(value)});
}

bool JXPlayerClass::SetWatermarkTextBold_Player(unsigned int value)
{
    // Bold and italic are also read back there, any nonzero value counting.
    return keep("SetWatermarkTextBold", {double(value)});
}

bool JXPlayerClass::SetWatermarkTextItalic_Player(unsigned int value)
{
    return keep("SetWatermarkTextItalic", {double(value)});
}

bool JXPlayerClass::SetWatermarkTextUnderline_Player(unsigned int value)
{
    return keep("SetWatermarkTextUnderline", {double(value)});
}

bool JXPlayerClass::SetWatermarkTextStrikeout_Player(unsigned int value)
{
    return keep("SetWatermarkTextStrikeout", {double(value)});
}

bool JXPlayerClass::SetWatermarkTextColor_Player(unsigned int value)
{
    return keep("SetWatermarkTextColor", {double(value)});
}

bool JXPlayerClass::SetWatermarkTextShadowColor_Player(unsigned int value)
{
    return keep("SetWatermarkTextShadowColor", {double(value)});
}

bool JXPlayerClass::SetWatermarkTextOutlineColor_Player(unsigned int value)
{
    return keep("SetWatermarkTextOutlineColor", {double(value)});
}

bool JXPlayerClass::SetWatermarkTextAlign_Player(unsigned int value)
{
    return keep("SetWatermarkTextAlign", {double(value)});
}

bool JXPlayerClass::EnableWatermarkTextBorder_Player(unsigned int value)
{
    return keep("EnableWatermarkTextBorder", {double(value)});
}

bool JXPlayerClass::SetWatermarkTextAlpha_Player(unsigned int value)
{
    return keep("SetWatermarkTextAlpha", {double(value)});
}

bool JXPlayerClass::SetWatermarkTextAngle_Player(int value)
{
    return keep("SetWatermarkTextAngle", {double(value)});
}

bool JXPlayerClass::SetWatermarkTextShowTime_Player(uint64_t a0, uint64_t a1)
{
    return keep("SetWatermarkTextShowTime", {double(a0), double(a1)});
}

bool JXPlayerClass::SetWatermarkTextScale_Player(unsigned int a0, unsigned int a1)
{
    // watermarkTextSize uses these only when both are kept; otherwise it takes 100 for each.
    return keep("SetWatermarkTextScale", {double(a0), double(a1)});
}

bool JXPlayerClass::SetWatermarkTextShadowOffset_Player(double value)
{
    return keep("SetWatermarkTextShadowOffset", {double(value)});
}

bool JXPlayerClass::SetWatermarkTextOutlineSize_Player(double value)
{
    return keep("SetWatermarkTextOutlineSize", {double(value)});
}

bool JXPlayerClass::SetWatermarkTextSpacingH_Player(double value)
{
    return keep("SetWatermarkTextSpacingH", {double(value)});
}

bool JXPlayerClass::SetWatermarkTextSpacingV_Player(double value)
{
    return keep("SetWatermarkTextSpacingV", {double(value)});
}

bool JXPlayerClass::SetWatermarkTextPosition_Player(double a0, double a1)
{
    // Read back by GetWatermarkTextPosX_Player and GetWatermarkTextPosY_Player.
    return keep("SetWatermarkTextPosition", {double(a0), double(a1)});
}

bool JXPlayerClass::SetSubtlAlpha_Player(unsigned int value)
{
    return keep("SetSubtlAlpha", {double(value)});
}

bool JXPlayerClass::SetSubtlTextSize_Player(unsigned int value)
{
    return keep("SetSubtlTextSize", {double(value)});
}

bool JXPlayerClass::SetSubtlTextBold_Player(unsigned int value)
{
    return keep("SetSubtlTextBold", {double(value)});
}

bool JXPlayerClass::SetSubtlTextItalic_Player(unsigned int value)
{
    return keep("SetSubtlTextItalic", {double(value)});
}

bool JXPlayerClass::SetSubtlTextUnderline_Player(unsigned int value)
{
    return keep("SetSubtlTextUnderline", {double(value)});
}

bool JXPlayerClass::SetSubtlTextStrikeout_Player(unsigned int value)
{
    return keep("SetSubtlTextStrikeout", {double(value)});
}

bool JXPlayerClass::SetSubtlTextColor_Player(unsigned int value)
{
    return keep("SetSubtlTextColor", {double(value)});
}

bool JXPlayerClass::SetSubtlTextShadowColor_Player(unsigned int value)
{
    return keep("SetSubtlTextShadowColor", {double(value)});
}

bool JXPlayerClass::SetSubtlTextOutlineColor_Player(unsigned int value)
{
    return keep("SetSubtlTextOutlineColor", {double(value)});
}

bool JXPlayerClass::SetSubtlTextAlign_Player(unsigned int value)
{
    return keep("SetSubtlTextAlign", {double(value)});
}

bool JXPlayerClass::SetSubtlScale_Player(unsigned int a0, unsigned int a1)
{
    return keep("SetSubtlScale", {double(a0), double(a1)});
}

bool JXPlayerClass::SetSubtlDelay_Player(int64_t value)
{
    // A negative delay converts exactly too.
    return keep("SetSubtlDelay", {double(value)});
}

bool JXPlayerClass::SetSubtlTextFont_Player(const char *value)
{
    return keepText("SetSubtlTextFont", value, {});
}

bool JXPlayerClass::SetSubtlTextFontFile_Player(const char *value)
{
    return keepText("SetSubtlTextFontFile", value, {});
}

bool JXPlayerClass::SetSubtlTextAngle_Player(int value)
{
    return keep("SetSubtlTextAngle", {double(value)});
}

bool JXPlayerClass::SetSubtlTextShadowOffset_Player(double value)
{
    return keep("SetSubtlTextShadowOffset", {double(value)});
}

bool JXPlayerClass::SetSubtlTextOutlineSize_Player(double value)
{
    return keep("SetSubtlTextOutlineSize", {double(value)});
}

bool JXPlayerClass::SetSubtlTextSpacingH_Player(double value)
{
    return keep("SetSubtlTextSpacingH", {double(value)});
}

bool JXPlayerClass::SetSubtlTextSpacingV_Player(double value)
{
    return keep("SetSubtlTextSpacingV", {double(value)});
}

bool JXPlayerClass::SetSubtlTextMarginH_Player(double value)
{
    return keep("SetSubtlTextMarginH", {double(value)});
}

bool JXPlayerClass::SetSubtlTextMarginV_Player(double value)
{
    return keep("SetSubtlTextMarginV", {double(value)});
}

bool JXPlayerClass::SetSubtlImageOffsetH_Player(double value)
{
    return keep("SetSubtlImageOffsetH", {double(value)});
}

bool JXPlayerClass::SetSubtlImageOffsetV_Player(double value)
{
    return keep("SetSubtlImageOffsetV", {double(value)});
}

bool JXPlayerClass::SetProgrIndex_Player(unsigned int value)
{
    return keep("SetProgrIndex", {double(value)});
}

bool JXPlayerClass::SetVideoIndex_Player(unsigned int value)
{
    return keep("SetVideoIndex", {double(value)});
}

bool JXPlayerClass::SetAudioIndex_Player(unsigned int value)
{
    return keep("SetAudioIndex", {double(value)});
}

bool JXPlayerClass::SetSubtlIndex_Player(unsigned int value)
{
    return keep("SetSubtlIndex", {double(value)});
}

bool JXPlayerClass::EnableClosedCaption_Player(unsigned int value)
{
    return keep("EnableClosedCaption", {double(value)});
}

bool JXPlayerClass::SetSubtlFile_Player(const char *value)
{
    return keepText("SetSubtlFile", value, {});
}

bool JXPlayerClass::SetSubtlStream_Player(void *value)
{
    // The stream pointer is kept as its address.
    return keep("SetSubtlStream", {pointerValue(value)});
}

bool JXPlayerClass::SetSubtlFileEx_Player(const char *a0, unsigned int a1, unsigned int a2)
{
    // The file name goes as text, with the two numbers as its list.
    return keepText("SetSubtlFileEx", a0, {double(a1), double(a2)});
}

bool JXPlayerClass::SetSubtlStreamEx_Player(void *a0, unsigned int a1, unsigned int a2)
{
    // The pointer and the two numbers go in one list, address first.
    return keep("SetSubtlStreamEx", {pointerValue(a0), double(a1), double(a2)});
}

bool JXPlayerClass::SetAudioBackgroundIndex_Player(unsigned int value)
{
    return keep("SetAudioBackgroundIndex", {double(value)});
}

bool JXPlayerClass::SetAudioBackgroundLast_Player(unsigned int value)
{
    return keep("SetAudioBackgroundLast", {double(value)});
}

bool JXPlayerClass::SetAudioBackgroundLoop_Player(unsigned int value)
{
    return keep("SetAudioBackgroundLoop", {double(value)});
}

bool JXPlayerClass::SetAudioBackgroundMixMode_Player(unsigned int value)
{
    return keep("SetAudioBackgroundMixMode", {double(value)});
}

bool JXPlayerClass::SetAudioBackgroundVolume_Player(unsigned int value)
{
    return keep("SetAudioBackgroundVolume", {double(value)});
}

bool JXPlayerClass::SetAudioBackgroundWeight_Player(unsigned int value)
{
    return keep("SetAudioBackgroundWeight", {double(value)});
}

bool JXPlayerClass::SetAudioBackgroundReset_Player()
{
    // An empty list is sent with count 0, so the name alone is stored.
    return keep("SetAudioBackgroundReset", {});
}

bool JXPlayerClass::SetAudioBackgroundFile_Player(const char *value)
{
    return keepText("SetAudioBackgroundFile", value, {});
}

bool JXPlayerClass::SetAudioBackgroundStream_Player(void *value)
{
    return keep("SetAudioBackgroundStream", {pointerValue(value)});
}

bool JXPlayerClass::SetAudioBackgroundTrack_Player(void *value)
{
    return keep("SetAudioBackgroundTrack", {pointerValue(value)});
}

bool JXPlayerClass::SetAudioBackgroundFileEx_Player(const char *a0, unsigned int a1, unsigned int a2)
{
    return keepText("SetAudioBackgroundFileEx", a0, {double(a1), double(a2)});
}

bool JXPlayerClass::SetAudioBackgroundStreamEx_Player(void *a0, unsigned int a1, unsigned int a2)
{
    return keep("SetAudioBackgroundStreamEx", {pointerValue(a0), double(a1), double(a2)});
}

bool JXPlayerClass::SetAudioBackgroundChannelMix_Player(unsigned int *a0, unsigned int a1)
{
    std::vector<double> v;
    // Copies a1 entries; a null array gives an empty list, which is still sent.
    for (unsigned int i = 0; a0 && i < a1; ++i)
        v.push_back(a0[i]);
    return keep("SetAudioBackgroundChannelMix", v);
}

bool JXPlayerClass::SetAudioBackgroundEqualize_Player(double *a0, double *a1, unsigned int a2)
{
    std::vector<double> v;
    // Bands come first, then gains, in one list: bands {60, 1000} with gains {3, -2} give {60,
    // 1000, 3, -2}. If either array is null, both loops stop at once and an empty list is sent.
    for (unsigned int i = 0; a0 && a1 && i < a2; ++i)
        v.push_back(a0[i]);
    for (unsigned int i = 0; a0 && a1 && i < a2; ++i)
        v.push_back(a1[i]);
    return keep("SetAudioBackgroundEqualize", v);
}

bool JXPlayerClass::SetAudioBackgroundShowTime_Player(uint64_t a0, uint64_t a1)
{
    // Two times, kept in argument order.
    return keep("SetAudioBackgroundShowTime", {double(a0), double(a1)});
}

bool JXPlayerClass::SetAudioBackgroundSplitTime_Player(uint64_t a0, uint64_t a1)
{
    // Kept like the show time, under its own name.
    return keep("SetAudioBackgroundSplitTime", {double(a0), double(a1)});
}
