#pragma once
// The player's way from decoded sound to what its output takes. Settings
// that keep the tempo and the equaliser flat and do not raise the level need
// no filter: the sound is converted by libswresample, which the layer links
// anyway, and scaled by the volume, so that a play does not wait for the
// filter library to load (a few tenths of a second, far more on a busy
// machine or a cold disk). Anything else goes through the filter chain the
// converter runs too (AudioFilterGraph), so what a preview plays with an
// effect is what a conversion writes.

#include "internal/audiofiltergraph.h"
#include "internal/avpointers.h"

#include <deque>
#include <string>

namespace rz {

class SoundChain
{
public:
    SoundChain() = default;
    SoundChain(const SoundChain &) = delete;
    SoundChain &operator=(const SoundChain &) = delete;

    // Whether sound with these settings is made without a filter.
    static bool isPlain(const AudioFilterSettings &settings);

    // As AudioFilterGraph's calls of the same names.
    bool configure(const AudioFormat &in, const AudioFormat &out, const AudioFilterSettings &settings,
                   std::string *error);
    bool isConfigured() const { return m_swr || m_graph.isConfigured(); }
    void reset();
    void swap(SoundChain &other);
    int push(AVFrame *frame);
    int pull(AVFrame *frame);
    const AudioFormat &inputFormat() const { return m_in; }

private:
    // The plain way: converts one frame (null: what the converter holds back)
    // and queues the result.
    int convert(const AVFrame *frame);

    AudioFilterGraph m_graph;
    SwrPtr m_swr;
    float m_gain = 1.0f;
    std::deque<FramePtr> m_ready;
    bool m_ended = false;
    AudioFormat m_in;
    AudioFormat m_out;
};

} // namespace rz
