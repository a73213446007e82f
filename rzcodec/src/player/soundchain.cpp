/*
 * Turns decoded sound frames into the output format in one of two ways, chosen by configure. Plain
 * settings with float output use a libswresample converter plus a volume multiply. Anything else
 * goes through m_graph. Whether m_swr is set is what sends push and pull to the converter instead
 * of the graph. On the converter path, push converts each frame at once and queues the result, a
 * null frame drains the converter, and pull hands the queued frames out in order.
 */
#include "player/soundchain.h"

#include "internal/error.h"

#include <algorithm>
#include <utility>

namespace rz {

bool SoundChain::isPlain(const AudioFilterSettings &settings)
{
    // A volume from 0 to 100 only scales samples down, which convert does by multiplying. A speed
    // or rate other than 100, or any nonzero band gain, needs the graph. No bands at all counts as
    // flat, since all_of is true on an empty range.
    return settings.speed == 100 && settings.rate == 100 && settings.volume >= 0 && settings.volume <= 100
           && std::all_of(settings.bands.begin(), settings.bands.end(),
                          [](const EqualizerBand &band) { return band.gain == 0.0; });
}

bool SoundChain::configure(const AudioFormat &in, const AudioFormat &out, const AudioFilterSettings &settings,
                           std::string *error)
{
    // Drops the previous path and any queued frames, so nothing from the last setup mixes with the
    // new one.
    reset();
    // The gain multiply treats samples as float, so integer outputs take the graph even with plain
    // settings.
    const bool floatOut = out.sampleFormat == AV_SAMPLE_FMT_FLT || out.sampleFormat == AV_SAMPLE_FMT_FLTP;
    if (!isPlain(settings) || !floatOut) {
        if (!m_graph.configure(in, out, settings, error))
            return false;
        m_in = in;
        m_out = out;
        return true;
    }
    // Copies: the call takes the layouts as if it changed them.
    AudioFormat from = in;
    AudioFormat to = out;
    SwrContext *swr = nullptr;
    int rc = swr_alloc_set_opts2(&swr, &to.layout, to.sampleFormat, to.sampleRate, &from.layout,
                                 from.sampleFormat, from.sampleRate, 0, nullptr);
    if (rc >= 0)
        rc = swr_init(swr);
    // m_swr does not own the context yet, so it is freed here on either failure.
    if (rc < 0) {
        swr_free(&swr);
        if (error)
            *error = "sound conversion: " + avErrorText(rc);
        return false;
    }
    m_swr.reset(swr);
    // Volume 40 gives 0.4. Volume 100 gives exactly 1.0, and convert then skips the multiply.
    m_gain = float(settings.volume) / 100.0f;
    m_in = in;
    m_out = out;
    return true;
}

void SoundChain::reset()
{
    m_graph.reset();
    m_swr.reset();
    m_ready.clear();
    m_ended = false;
    m_gain = 1.0f;
}

void SoundChain::swap(SoundChain &other)
{
    m_graph.swap(other.m_graph);
    std::swap(m_swr, other.m_swr);
    std::swap(m_gain, other.m_gain);
    std::swap(m_ready, other.m_ready);
    std::swap(m_ended, other.m_ended);
    std::swap(m_in, other.m_in);
    std::swap(m_out, other.m_out);
}

int SoundChain::push(AVFrame *frame)
{
    if (!m_swr)
        return m_graph.push(frame);
    // Once the end was pushed, further pushes are refused.
    if (m_ended)
        return AVERROR_EOF;
    if (frame) {
        const int rc = convert(frame);
        // convert returns a sample count; push folds any positive count into 0.
        return rc < 0 ? rc : 0;
    }
    // The end: what the converter holds back comes out, then nothing more.
    int rc = 0;
    // Each null-input convert empties part of what swr still buffers. The loop stops at 0 (nothing
    // left) or at an error.
    while ((rc = convert(nullptr)) > 0) { }
    m_ended = true;
    // Keeps an error and turns the final 0 into success.
    return std::min(rc, 0);
}

int SoundChain::pull(AVFrame *frame)
{
    if (!m_swr)
        return m_graph.pull(frame);
    // EAGAIN asks for more input; EOF comes only after the end was pushed and every queued frame
    // was pulled.
    if (m_ready.empty())
        return m_ended ? AVERROR_EOF : AVERROR(EAGAIN);
    av_frame_unref(frame);
    av_frame_move_ref(frame, m_ready.front().get());
    m_ready.pop_front();
    return 0;
}

int SoundChain::convert(const AVFrame *frame)
{
    const int inSamples = frame ? frame->nb_samples : 0;
    // An upper bound for inSamples plus what swr buffers. With null input, 0 means drained.
    const int room = swr_get_out_samples(m_swr.get(), inSamples);
    if (room <= 0)
        return room;
    FramePtr out = makeFrame();
    if (!out)
        return AVERROR(ENOMEM);
    out->format = m_out.sampleFormat;
    out->sample_rate = m_out.sampleRate;
    out->nb_samples = room;
    int rc = av_channel_layout_copy(&out->ch_layout, &m_out.layout);
    if (rc < 0 || (rc = av_frame_get_buffer(out.get(), 0)) < 0)
        return rc;
    // A null source with 0 samples makes swr_convert flush.
    const auto **source = frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr;
    const int got = swr_convert(m_swr.get(), out->extended_data, room, source, inSamples);
    if (got <= 0)
        return got;
    out->nb_samples = got;
    if (m_gain != 1.0f) {
        // Packed float interleaves all channels in one plane, so 1024 stereo samples give 2048
        // floats. Planar keeps got floats in each channel's plane.
        const bool packed = m_out.sampleFormat == AV_SAMPLE_FMT_FLT;
        const int planes = packed ? 1 : m_out.channels();
        const int samples = packed ? got * m_out.channels() : got;
        for (int p = 0; p < planes; ++p) {
            auto *s = reinterpret_cast<float *>(out->extended_data[p]);
            std::for_each(s, s + samples, [this](float &v) { v *= m_gain; });
        }
    }
    // Flushed frames have no input, so they carry no timestamp.
    out->pts = frame ? frame->pts : AV_NOPTS_VALUE;
    m_ready.push_back(std::move(out));
    return got;
}

} // namespace rz
