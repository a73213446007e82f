/*
 * Converts decoded audio from one sample format, rate and channel layout to another through a
 * libavfilter graph, applying the volume, speed, rate and equaliser settings along the way.
 * describe() turns the settings into a filter description. configure() builds the graph: an
 * abuffer source, that description, then an abuffersink sink. It must succeed before push() and
 * pull() work; until then they return AVERROR(EINVAL). reset() frees the graph and clears the
 * source and sink pointers. AudioFormat deep-copies its channel layout, so each copy owns its own
 * and releases it when destroyed.
 */
#include "internal/audiofiltergraph.h"

#include "internal/error.h"
#include "internal/ffmpeg.h"
#include "internal/filterlibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <utility>


namespace rz {

namespace {

// Names the layout in FFmpeg's layout syntax for the filter arguments; if that fails, it falls
// back to the channel count, for example "2c".
std::string layoutText(const AVChannelLayout &layout)
{
    char text[128] = {0};
    if (av_channel_layout_describe(&layout, text, sizeof text) < 0)
        return std::to_string(layout.nb_channels) + "c";
    return text;
}

// atempo takes factors from 0.5 to 100: slower tempos are chained.
void appendTempo(std::ostringstream &chain, double factor)
{
    // Each pass adds one 0.5 stage and doubles what is left. For a factor of 0.3, one pass gives
    // ",atempo=0.5" and leaves 0.6, so the chain is ",atempo=0.5,atempo=0.600000" (0.5 × 0.6 =
    // 0.3).
    while (factor < 0.5) {
        chain << ",atempo=0.5";
        factor /= 0.5;
    }
    char text[64];
    std::snprintf(text, sizeof text, ",atempo=%.6f", factor);
    chain << text;
}

} // namespace

bool AudioFilterSettings::isNeutral() const
{
    // An empty band list counts as neutral, and so do bands that all have zero gain.
    if (volume != 100 || speed != 100 || rate != 100)
        return false;
    return std::all_of(bands.begin(), bands.end(),
                       [](const EqualizerBand &b) { return b.gain == 0.0; });
}

bool AudioFilterSettings::canRaiseLevel() const
{
    return volume > 100
           || std::any_of(bands.begin(), bands.end(), [](const EqualizerBand &b) { return b.gain > 0.0; });
}

double AudioFilterSettings::timeRatio() const
{
    // Each percentage is clamped to at least 1 so the ratio never reaches zero. Speed 150 with
    // rate 120 gives 1.5 × 1.2 = 1.8 source seconds per output second.
    return (std::max(speed, 1) / 100.0) * (std::max(rate, 1) / 100.0);
}

bool AudioFilterSettings::operator==(const AudioFilterSettings &other) const
{
    // Bands are compared in order, so the same bands in a different order count as different
    // settings.
    if (volume != other.volume || speed != other.speed || rate != other.rate
        || bands.size() != other.bands.size())
        return false;
    for (size_t i = 0; i < bands.size(); ++i) {
        if (bands[i].frequency != other.bands[i].frequency || bands[i].gain != other.bands[i].gain)
            return false;
    }
    return true;
}

AudioFormat::AudioFormat(int rate, const AVChannelLayout &channels, AVSampleFormat format)
    : sampleRate(rate), sampleFormat(format)
{
    // The layout is copied, not shared (a custom channel map gets its own allocation), which is
    // why the destructor uninitialises it.
    av_channel_layout_copy(&layout, &channels);
}

AudioFormat::AudioFormat(const AudioFormat &other)
    : sampleRate(other.sampleRate), sampleFormat(other.sampleFormat)
{
    av_channel_layout_copy(&layout, &other.layout);
}

AudioFormat &AudioFormat::operator=(const AudioFormat &other)
{
    if (this != &other) {
        sampleRate = other.sampleRate;
        sampleFormat = other.sampleFormat;
        // The old layout is released before the copy so that a custom channel map it held is not
        // lost.
        av_channel_layout_uninit(&layout);
        av_channel_layout_copy(&layout, &other.layout);
    }
    return *this;
}

AudioFormat::~AudioFormat()
{
    av_channel_layout_uninit(&layout);
}

AudioFilterGraph::~AudioFilterGraph()
{
    reset();
}

void AudioFilterGraph::reset()
{
    // The source and sink were created inside the graph and go with it, so their pointers are
    // cleared rather than left dangling.
    if (m_graph)
        m_lib->graphFree(&m_graph);
    m_source = nullptr;
    m_sink = nullptr;
}

std::string AudioFilterGraph::describe(const AudioFormat &in, const AudioFormat &out,
                                       const AudioFilterSettings &settings)
{
    std::ostringstream chain;
    // The classic locale keeps the numbers this stream writes in the filter syntax's plain form,
    // whatever the global locale is.
    chain.imbue(std::locale::classic());
    // The pass-through filter at the start lets every later stage be appended with a leading
    // comma.
    chain << "anull";
    // Shaping runs in float: integer samples would clip inside the filters.
    if (!settings.isNeutral())
        chain << ",aformat=sample_fmts=fltp";
    if (settings.rate > 0 && settings.rate != 100) {
        // A faster "tape": the samples are declared at a higher rate and
        // then brought back to the input rate, so pitch and tempo move together.
        const long long shifted = std::llround(in.sampleRate * (settings.rate / 100.0));
        // With a 44100 Hz input at rate 110 this gives ",asetrate=48510,aresample=44100". The
        // clamp to 1 keeps a tiny rate from producing a zero sample rate.
        chain << ",asetrate=" << std::max(1LL, shifted) << ",aresample=" << in.sampleRate;
    }
    if (settings.speed > 0 && settings.speed != 100)
        appendTempo(chain, settings.speed / 100.0);
    for (const EqualizerBand &band : settings.bands) {
        // Bands are skipped if their gain is 0, if their frequency is not positive, or if it lies
        // at or above the input's Nyquist frequency; for a 44100 Hz input, a 22050 Hz band is
        // dropped.
        if (band.gain == 0.0 || band.frequency <= 0.0 || band.frequency >= in.sampleRate / 2.0)
            continue;
        char text[128];
        std::snprintf(text, sizeof text, ",equalizer=f=%.3f:t=o:w=1:g=%.3f", band.frequency,
                      band.gain);
        chain << text;
    }
    if (settings.volume != 100) {
        char text[64];
        // A negative volume is clamped to 0, which gives silence; volume 50 becomes
        // "volume=0.500000".
        std::snprintf(text, sizeof text, ",volume=volume=%.6f:precision=float",
                      std::max(0, settings.volume) / 100.0);
        chain << text;
    }
    if (settings.canRaiseLevel()) {
        // A boost must not clip a recording that did not: a look-ahead
        // limiter holds the peaks at -1 dBFS (room for a lossy encoder's
        // overshoot) and leaves everything below untouched, so a quiet
        // recording keeps the whole boost. Its delay is compensated.
        char text[128];
        std::snprintf(text, sizeof text,
                      ",alimiter=limit=%.6f:attack=5:release=50:level=0:latency=1",
                      kLimiterCeiling);
        chain << text;
    }
    // This last stage always forces the output rate, format and layout, so even neutral settings
    // ("anull,aresample=…,aformat=…") hand the sink exactly the output format.
    chain << ",aresample=" << out.sampleRate << ",aformat=sample_fmts="
          << av_get_sample_fmt_name(out.sampleFormat) << ":sample_rates=" << out.sampleRate
          << ":channel_layouts=" << layoutText(out.layout);
    return chain.str();
}

bool AudioFilterGraph::configure(const AudioFormat &in, const AudioFormat &out,
                                 const AudioFilterSettings &settings, std::string *error)
{
    // Starting from reset means a failed configure leaves no half-built graph; fail() resets again
    // for the same reason.
    reset();
    auto fail = [&](const std::string &what, int code) {
        if (error)
            *error = what + (code < 0 ? ": " + avErrorText(code) : std::string());
        reset();
        return false;
    };
    if (in.sampleRate <= 0 || in.channels() <= 0 || in.sampleFormat == AV_SAMPLE_FMT_NONE
        || out.sampleRate <= 0 || out.channels() <= 0 || out.sampleFormat == AV_SAMPLE_FMT_NONE)
        return fail("audio filter: invalid format", 0);

    std::string unavailable;
    // m_lib stays null and the reason lands in `unavailable` when the filter library cannot be
    // loaded.
    m_lib = filterLibrary(&unavailable);
    if (!m_lib)
        return fail("audio filter: " + unavailable, 0);
    const FilterLibrary *lib = m_lib;
    m_graph = lib->graphAlloc();
    if (!m_graph)
        return fail("audio filter: out of memory", AVERROR(ENOMEM));
    m_graph->nb_threads = 1;

    char args[512];
    // A time base of 1/input rate matches the pts unit that push() expects.
    std::snprintf(args, sizeof args,
                  "time_base=1/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s", in.sampleRate,
                  in.sampleRate, av_get_sample_fmt_name(in.sampleFormat),
                  layoutText(in.layout).c_str());
    int rc = lib->createFilter(&m_source, lib->getByName("abuffer"), "in", args, nullptr, m_graph);
    if (rc < 0)
        return fail("audio filter: source", rc);
    rc = lib->createFilter(&m_sink, lib->getByName("abuffersink"), "out", nullptr, nullptr, m_graph);
    if (rc < 0)
        return fail("audio filter: sink", rc);

    AVFilterInOut *outputs = lib->inOutAlloc();
    AVFilterInOut *inputs = lib->inOutAlloc();
    if (!outputs || !inputs) {
        lib->inOutFree(&outputs);
        lib->inOutFree(&inputs);
        return fail("audio filter: out of memory", AVERROR(ENOMEM));
    }
    // av_strdup is used because inOutFree releases these names. The labels "in" and "out" tie the
    // source and sink to the two open ends of the parsed chain.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = m_source;
    outputs->pad_idx = 0;
    outputs->next = nullptr;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = m_sink;
    inputs->pad_idx = 0;
    inputs->next = nullptr;

    const std::string chain = describe(in, out, settings);
    // The in/out lists are freed whether or not parsing succeeds. The chain text goes into the
    // error message, so the failing filter can be seen there.
    rc = lib->parse(m_graph, chain.c_str(), &inputs, &outputs, nullptr);
    lib->inOutFree(&outputs);
    lib->inOutFree(&inputs);
    if (rc < 0)
        return fail("audio filter: " + chain, rc);
    rc = lib->config(m_graph, nullptr);
    if (rc < 0)
        return fail("audio filter: " + chain, rc);

    // The formats and settings are stored only after success, so the getters always describe a
    // graph that was actually built.
    m_in = in;
    m_out = out;
    m_settings = settings;
    return true;
}

void AudioFilterGraph::swap(AudioFilterGraph &other)
{
    // The library pointer travels with its graph, so each graph is freed later by the library that
    // made it.
    std::swap(m_lib, other.m_lib);
    std::swap(m_graph, other.m_graph);
    std::swap(m_source, other.m_source);
    std::swap(m_sink, other.m_sink);
    std::swap(m_in, other.m_in);
    std::swap(m_out, other.m_out);
    std::swap(m_settings, other.m_settings);
}

void AudioFilterGraph::setOutputFrameSize(unsigned samples)
{
    // This does nothing before configure, and each configure makes a new sink, so the frame size
    // has to be set again after every configure.
    if (m_sink)
        m_lib->setFrameSize(m_sink, samples);
}

int AudioFilterGraph::push(AVFrame *frame)
{
    if (!m_source)
        return AVERROR(EINVAL);
    // With KEEP_REF the caller keeps its frame; the source takes its own reference.
    return m_lib->addFrame(m_source, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
}

int AudioFilterGraph::pull(AVFrame *frame)
{
    if (!m_sink)
        return AVERROR(EINVAL);
    return m_lib->getFrame(m_sink, frame);
}

} // namespace rz
