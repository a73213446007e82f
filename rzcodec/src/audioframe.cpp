// Audio frames and stream objects: the road by which capture hands its
// blocks to the recorder, the second input and the recogniser.

#include "rzcodec/recorder.h"

#include "internal/audiohandles.h"
#include "internal/error.h"
#include "internal/waveblock.h"

#include <algorithm>
#include <cmath>

namespace rz {

// Maps the public sample-format codes to FFmpeg's interleaved formats; any other code gives
// AV_SAMPLE_FMT_NONE, which both rz_audioframe_set_format and FrameConverter::convert treat as a
// rejection.
AVSampleFormat avSampleFormatOf(uint32_t code)
{
    switch (code) {
    case RZ_SAMPLE_U8: return AV_SAMPLE_FMT_U8;
    case RZ_SAMPLE_S16: return AV_SAMPLE_FMT_S16;
    case RZ_SAMPLE_S32: return AV_SAMPLE_FMT_S32;
    case RZ_SAMPLE_FLOAT: return AV_SAMPLE_FMT_FLT;
    case RZ_SAMPLE_DOUBLE: return AV_SAMPLE_FMT_DBL;
    default: return AV_SAMPLE_FMT_NONE;
    }
}

// Bits per sample of a format code: float counts 32 like S32, and an unknown code gives 0.
uint32_t bitDepthOf(uint32_t code)
{
    switch (code) {
    case RZ_SAMPLE_U8: return 8;
    case RZ_SAMPLE_S16: return 16;
    case RZ_SAMPLE_S32:
    case RZ_SAMPLE_FLOAT: return 32;
    case RZ_SAMPLE_DOUBLE: return 64;
    default: return 0;
    }
}

// Appends the frame's samples to `out` as interleaved float at kMixRate and kMixChannels, keeping
// what `out` already held; the resampler is kept and reused while the input format, rate and
// channel count stay the same.
bool FrameConverter::convert(const AudioFrameHandle &frame, std::vector<float> &out)
{
    // An empty frame is not an error: it appends nothing and succeeds.
    if (!frame.data || !frame.frames)
        return true;
    const AVSampleFormat fmt = avSampleFormatOf(frame.format);
    // More than 16 channels, or a zero rate or channel count, is refused before any resampler is
    // built.
    if (fmt == AV_SAMPLE_FMT_NONE || !frame.sampleRate || !frame.channels || frame.channels > 16) {
        logError("audio frame: unsupported sample format");
        return false;
    }
    // Input already in the mix format is copied straight in and bypasses the resampler, leaving
    // its state untouched.
    if (frame.format == RZ_SAMPLE_FLOAT && frame.sampleRate == kMixRate && frame.channels == kMixChannels) {
        const auto *s = reinterpret_cast<const float *>(frame.data);
        out.insert(out.end(), s, s + size_t(frame.frames) * kMixChannels);
        return true;
    }
    // The resampler is rebuilt whenever format, rate or channel count changes; the frame's layout
    // value is not used, only a default layout for its channel count.
    if (!m_swr || m_format != frame.format || m_rate != frame.sampleRate || m_channels != frame.channels) {
        AVChannelLayout in, outLayout;
        av_channel_layout_default(&in, int(frame.channels));
        av_channel_layout_default(&outLayout, kMixChannels);
        SwrContext *swr = nullptr;
        int ret = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLT, kMixRate, &in, fmt,
                                      int(frame.sampleRate), 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&outLayout);
        // The context is handed to m_swr before the result is checked, so a failed allocation or
        // init is freed by the reset below.
        m_swr.reset(swr);
        if (ret < 0 || (ret = swr_init(swr)) < 0) {
            m_swr.reset();
            logAvError("audio frame: sample converter", ret);
            return false;
        }
        // The parameters are remembered only after init succeeds, so a failure forces a rebuild on
        // the next frame.
        m_format = frame.format;
        m_rate = frame.sampleRate;
        m_channels = frame.channels;
    }
    // Upper bound on output frames, including samples the resampler still holds. Example: base 100
    // floats and maxOut 512 grow `out` to 100 + 512 * kMixChannels, which is then trimmed to 100 +
    // got * kMixChannels.
    const int maxOut = swr_get_out_samples(m_swr.get(), int(frame.frames));
    if (maxOut <= 0)
        return true;
    const size_t base = out.size();
    out.resize(base + size_t(maxOut) * kMixChannels);
    // One plane on each side, because every supported format is packed (interleaved).
    uint8_t *dst[] = {reinterpret_cast<uint8_t *>(out.data() + base)};
    const uint8_t *src[] = {frame.data};
    const int got = swr_convert(m_swr.get(), dst, maxOut, src, int(frame.frames));
    // On a conversion error `out` is cut back to `base`, so samples appended earlier survive.
    if (got < 0) {
        out.resize(base);
        logAvError("audio frame: converting samples", got);
        return false;
    }
    out.resize(base + size_t(got) * kMixChannels);
    return true;
}

namespace {

// True as soon as one sample lies more than `level` from `centre`; the difference is taken in
// double so int32 extremes cannot overflow.
template<typename Sample>
bool anyBeyond(const uint8_t *data, size_t count, Sample centre, double level)
{
    const auto *s = reinterpret_cast<const Sample *>(data);
    return std::any_of(s, s + count,
                       [centre, level](Sample v) { return std::abs(double(v) - double(centre)) > level; });
}

} // namespace

// Uses a threshold of 10 steps of 16-bit full scale for every format. S16 needs |v| > 10, S32
// needs |v| > 655360, float needs |v| > about 0.000305, and U8 needs |v − 128| > 0.039, so any U8
// value other than 128 counts as sound.
bool AudioFrameHandle::holdsSound() const
{
    if (!data)
        return false;
    constexpr double kSteps = 10.0 / 32768.0; // of full scale
    const size_t count = size_t(frames) * channels;
    switch (format) {
    case RZ_SAMPLE_U8:
        return anyBeyond<uint8_t>(data, count, 128, kSteps * 128);
    case RZ_SAMPLE_S16:
        return anyBeyond<int16_t>(data, count, 0, kSteps * 32768);
    case RZ_SAMPLE_S32:
        return anyBeyond<int32_t>(data, count, 0, kSteps * 2147483648.0);
    case RZ_SAMPLE_FLOAT:
        return anyBeyond<float>(data, count, 0.0f, kSteps);
    case RZ_SAMPLE_DOUBLE:
        return anyBeyond<double>(data, count, 0.0, kSteps);
    default:
        return false;
    }
}

bool StreamHandle::push(const AudioFrameHandle &frame)
{
    // The byte and sound-block counts grow on every push, even when nothing reads the queue.
    queue->pushedBytes += frame.byteSize();
    if (frame.holdsSound())
        ++queue->soundBlocks;
    // Without a consumer, the frame is counted and accepted but never converted.
    if (!queue->isConsumed())
        return true;
    // Serialises pushes because m_converter and m_converted are shared members of the handle.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_converted.clear();
    if (!m_converter.convert(frame, m_converted))
        return false;
    // The frame count is the float count divided by kMixChannels; the frame's own time stamp goes
    // with it.
    queue->push(m_converted.data(), int(m_converted.size() / kMixChannels), frame.timestampUs);
    return true;
}

} // namespace rz

using rz::AudioFrameHandle;
using rz::StreamHandle;
using rz::handleCast;

extern "C" {

void *rz_audioframe_create(void)
{
    return rz::toHandle(new AudioFrameHandle);
}

RZResult rz_audioframe_set_format(void *frame, uint32_t sampleFormat, uint32_t sampleRate,
                                  uint32_t channels, uint32_t channelLayout)
{
    auto *f = handleCast<AudioFrameHandle>(frame, "rz_audioframe_set_format");
    if (!f)
        return RZ_FAILED;
    // An unsupported format is refused before anything is stored, so the frame keeps its previous
    // format.
    if (rz::avSampleFormatOf(sampleFormat) == AV_SAMPLE_FMT_NONE || !sampleRate || !channels) {
        rz::logError("rz_audioframe_set_format: unsupported format");
        return RZ_FAILED;
    }
    f->format = sampleFormat;
    f->sampleRate = sampleRate;
    f->channels = channels;
    f->layout = channelLayout;
    return RZ_OK;
}

RZResult rz_audioframe_set_data(void *frame, const void *data, uint32_t frameCount)
{
    auto *f = handleCast<AudioFrameHandle>(frame, "rz_audioframe_set_data");
    if (!f)
        return RZ_FAILED;
    // A null pointer forces the count to 0, so later conversion appends nothing and holdsSound
    // answers false.
    f->data = static_cast<const uint8_t *>(data);
    f->frames = data ? frameCount : 0;
    return RZ_OK;
}

RZResult rz_audioframe_set_timestamp(void *frame, uint64_t timestampUs)
{
    auto *f = handleCast<AudioFrameHandle>(frame, "rz_audioframe_set_timestamp");
    if (!f)
        return RZ_FAILED;
    f->timestampUs = timestampUs;
    return RZ_OK;
}

// `kind` is ignored. A fresh converter per call leaves every stream's converter state alone; an
// empty frame or an unsupported format gives null.
unsigned char *rz_audioframe_get_level_block(void *frame, uint32_t kind)
{
    (void)kind;
    auto *f = handleCast<AudioFrameHandle>(frame, "rz_audioframe_get_level_block");
    if (!f || !f->data || !f->frames)
        return nullptr;
    rz::FrameConverter converter;
    std::vector<float> samples;
    if (!converter.convert(*f, samples))
        return nullptr;
    return rz::makeWaveBlock(samples.data(), samples.size() / rz::kMixChannels, rz::kMixChannels,
                             rz::kMixRate);
}

void rz_level_block_free(unsigned char *block)
{
    rz::freeWaveBlock(block);
}

void rz_audioframe_release(void *frame)
{
    // A failed cast yields null, and deleting null does nothing.
    delete handleCast<AudioFrameHandle>(frame, "rz_audioframe_release");
}

void *rz_stream_create(int32_t mediaKind)
{
    // Only RZ_MEDIA_AUDIO is accepted; any other kind is logged and gives a null handle.
    if (mediaKind != RZ_MEDIA_AUDIO) {
        rz::logError("rz_stream_create: only audio streams (kind 2) are supported");
        return nullptr;
    }
    return rz::toHandle(new StreamHandle(mediaKind));
}

// Each generated setter stores its value unchecked; it fails only on a bad handle.
#define RZ_STREAM_SETTER(name, field)                                  \
    RZResult name(void *stream, uint32_t value)                        \
    {                                                                  \
        auto *s = handleCast<StreamHandle>(stream, #name);             \
        if (!s)                                                        \
            return RZ_FAILED;                                          \
        s->field = value;                                              \
        return RZ_OK;                                                  \
    }

RZ_STREAM_SETTER(rz_stream_set_tag, tag)
RZ_STREAM_SETTER(rz_stream_set_sample_rate, sampleRate)
RZ_STREAM_SETTER(rz_stream_set_channels, channels)
RZ_STREAM_SETTER(rz_stream_set_sample_format, sampleFormat)
RZ_STREAM_SETTER(rz_stream_set_bit_depth, bitDepth)
RZ_STREAM_SETTER(rz_stream_set_channel_layout, layout)

RZResult rz_stream_set_read_callback(void *stream, RZStreamReadCallback callback, void *context)
{
    auto *s = handleCast<StreamHandle>(stream, "rz_stream_set_read_callback");
    if (!s)
        return RZ_FAILED;
    s->readCallback = callback;
    s->readContext = context;
    return RZ_OK;
}

RZResult rz_stream_set_seek_callback(void *stream, RZStreamSeekCallback callback)
{
    auto *s = handleCast<StreamHandle>(stream, "rz_stream_set_seek_callback");
    if (!s)
        return RZ_FAILED;
    s->seekCallback = callback;
    return RZ_OK;
}

RZResult rz_stream_set_length_callback(void *stream, RZStreamLengthCallback callback)
{
    auto *s = handleCast<StreamHandle>(stream, "rz_stream_set_length_callback");
    if (!s)
        return RZ_FAILED;
    s->lengthCallback = callback;
    return RZ_OK;
}

RZResult rz_stream_push_frame(void *stream, void *frame)
{
    auto *s = handleCast<StreamHandle>(stream, "rz_stream_push_frame");
    auto *f = handleCast<AudioFrameHandle>(frame, "rz_stream_push_frame");
    if (!s || !f)
        return RZ_FAILED;
    return s->push(*f) ? RZ_OK : RZ_FAILED;
}

uint64_t rz_stream_pushed_bytes(void *stream)
{
    auto *s = handleCast<StreamHandle>(stream, "rz_stream_pushed_bytes");
    // A bad handle reads as 0 bytes pushed.
    return s ? s->queue->pushedBytes.load() : 0;
}

void rz_stream_release(void *stream)
{
    delete handleCast<StreamHandle>(stream, "rz_stream_release");
}

} // extern "C"
