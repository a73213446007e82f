/*
 * Decodes one audio stream of an input over a range from startUs lasting durationUs, where 0 means
 * to the end, and trims each frame to that range. The frames pass through a filter graph that
 * turns them into float samples at the encoder's rate and channel count, and the result goes to
 * the encoder. run drives decoding and trimming. filterAndEncode builds the graph on the first
 * frame and rebuilds it when the decoded format changes, draining the old one first. drain pulls
 * every frame the graph has ready and writes it. The graph is reset at the start of each run and
 * after its final flush.
 */
#include "internal/rangetranscoder.h"

#include "internal/audiosamples.h"
#include "internal/error.h"

#include <algorithm>

namespace rz {

RangeTranscoder::RangeTranscoder(AudioEncoder &encoder, int rate, int channels)
    : m_encoder(encoder), m_rate(rate), m_channels(channels)
{
}

bool RangeTranscoder::run(InputMedia &input, int stream, const AudioFilterSettings &settings,
                          uint64_t startUs, uint64_t durationUs, const std::atomic<bool> &stop,
                          const std::function<void(uint64_t)> &progress, std::string *error)
{
    m_settings = settings;
    m_startUs = startUs;
    m_graph.reset();
    MediaDecoder decoder(input);
    if (!decoder.addStream(stream)) {
        *error = "cannot decode the sound of " + input.path();
        return false;
    }
    if (startUs > 0 && !decoder.seek(startUs)) {
        *error = "cannot seek in " + input.path();
        return false;
    }
    const AVStream *st = input.format()->streams[stream];
    // A zero duration means no end: INT64_MAX turns off both the stop at endUs and the cut of the
    // last frame.
    const int64_t endUs = durationUs > 0 ? int64_t(startUs + durationUs) : INT64_MAX;
    FramePtr decoded = makeFrame();
    // The time given to a frame without a timestamp: the end of what was fed before, so such
    // frames continue the time line.
    int64_t fedUs = int64_t(startUs);
    while (!stop) {
        int index = -1;
        AVFrame *frame = decoded.get();
        const int got = decoder.next(frame, &index);
        // A negative result is a read error; zero ends the stream normally.
        if (got < 0) {
            // Not the end: what was written would pass for the whole file.
            *error = InputMedia::unreadRestText(input.path(), got);
            return false;
        }
        if (got == 0)
            break;
        const int rate = frame->sample_rate;
        // Frames of other streams, and frames with no samples or no rate, are skipped.
        if (index != stream || frame->nb_samples <= 0 || rate <= 0) {
            av_frame_unref(frame);
            continue;
        }
        const int64_t pts = frame->best_effort_timestamp;
        // Shifted by the input's start time, so 0 is the start of the media, as startUs is.
        int64_t timeUs = pts != AV_NOPTS_VALUE ? toMicroseconds(pts, st->time_base) - input.startTimeUs()
                                               : fedUs;
        const int64_t lengthUs = frameMicroseconds(frame->nb_samples, rate);
        if (timeUs >= endUs) {
            av_frame_unref(frame);
            break;
        }
        // Wholly before the range; a seek can land ahead of startUs.
        if (timeUs + lengthUs <= int64_t(startUs)) {
            av_frame_unref(frame);
            continue;
        }
        if (timeUs < int64_t(startUs)) {
            // Samples before startUs are cut: a frame at 9.98 s with a start at 10 s, at 48 kHz,
            // loses av_rescale(20000, 48000, 1000000) = 960 samples.
            const int cut = int(av_rescale(int64_t(startUs) - timeUs, rate, 1000000));
            if (!dropLeadingSamples(frame, std::min(cut, frame->nb_samples))) {
                av_frame_unref(frame);
                *error = "out of memory";
                return false;
            }
            timeUs = int64_t(startUs);
        }
        if (endUs != INT64_MAX && timeUs + frameMicroseconds(frame->nb_samples, rate) > endUs)
            frame->nb_samples = int(std::max<int64_t>(0, av_rescale(endUs - timeUs, rate, 1000000)));
        fedUs = timeUs + frameMicroseconds(frame->nb_samples, rate);
        const bool ok = frame->nb_samples <= 0 || filterAndEncode(frame, timeUs, error);
        av_frame_unref(frame);
        if (!ok)
            return false;
        if (progress)
            progress(uint64_t(fedUs - int64_t(startUs)));
    }
    // A stop returns false with no error text and leaves the graph undrained.
    if (stop)
        return false;
    if (m_graph.isConfigured()) {
        // A null push flushes the graph, so its buffered tail still reaches the encoder.
        m_graph.push(nullptr);
        if (!drain(error))
            return false;
        m_graph.reset();
    }
    return true;
}

bool RangeTranscoder::filterAndEncode(AVFrame *frame, int64_t timeUs, std::string *error)
{
    const AudioFormat &in = m_graph.inputFormat();
    // Only rate, sample format and channel count force a rebuild; a different layout with the same
    // count keeps the graph.
    const bool changed = m_graph.isConfigured()
                         && (frame->sample_rate != in.sampleRate || frame->format != in.sampleFormat
                             || frame->ch_layout.nb_channels != in.layout.nb_channels);
    if (!m_graph.isConfigured() || changed) {
        if (changed) {
            // The old graph is flushed and drained before it is rebuilt, so its buffered samples
            // are written.
            m_graph.push(nullptr);
            if (!drain(error))
                return false;
        }
        AVChannelLayout inLayout{};
        // An unspecified order gets the default layout for its channel count, so the graph is
        // built with a concrete layout.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&inLayout, &frame->ch_layout);
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, m_channels);
        const AudioFormat from(frame->sample_rate, inLayout, AVSampleFormat(frame->format));
        const AudioFormat to(m_rate, outLayout, AV_SAMPLE_FMT_FLT);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (!m_graph.configure(from, to, m_settings, error))
            return false;
    }
    // The pts counts input samples from startUs: a frame 1 s past startUs at 48 kHz gets 48000.
    frame->pts = av_rescale(timeUs - int64_t(m_startUs), frame->sample_rate, 1000000);
    const int pushed = m_graph.push(frame);
    if (pushed < 0) {
        *error = "filtering: " + avErrorText(pushed);
        return false;
    }
    return drain(error);
}

bool RangeTranscoder::drain(std::string *error)
{
    int ret;
    AVFrame *out = m_filtered.get();
    while ((ret = m_graph.pull(out)) >= 0) {
        // AV_SAMPLE_FMT_FLT is packed, so data[0] holds all channels interleaved.
        const bool written = m_encoder.write(reinterpret_cast<const float *>(out->data[0]),
                                             out->nb_samples);
        av_frame_unref(out);
        if (!written) {
            *error = m_encoder.errorText();
            return false;
        }
    }
    // EAGAIN (more input needed) and EOF (flushed) end the drain normally; any other code is a
    // filter error.
    if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
        *error = "filtering: " + avErrorText(ret);
        return false;
    }
    return true;
}

} // namespace rz
