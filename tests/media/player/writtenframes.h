#pragma once

#include <QtGlobal>

#include <atomic>

// What the players of this process hand the sound server (float stereo), as
// libpulse takes it: all a play makes, however much of it a capture on a
// busy machine hears. Linking writtenframes.cpp wraps pa_stream_write.
namespace WrittenFrames {
extern std::atomic<qint64> frames;
// The largest sample written.
extern std::atomic<float> peak;
} // namespace WrittenFrames
