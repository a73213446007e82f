/*
 * Wraps pa_stream_write: each call is passed on to the next definition in symbol order
 * (RTLD_NEXT), and each successful write raises the shared peak and frame count.
 */
#include "writtenframes.h"

#include <dlfcn.h>
#include <pulse/stream.h>

#include <algorithm>
#include <cmath>

std::atomic<qint64> WrittenFrames::frames{0};
std::atomic<float> WrittenFrames::peak{0};

extern "C" int pa_stream_write(pa_stream *stream, const void *data, size_t bytes, pa_free_cb_t freeData,
                               int64_t offset, pa_seek_mode_t seek)
{
    static const auto next = reinterpret_cast<decltype(&pa_stream_write)>(
        dlsym(RTLD_NEXT, "pa_stream_write"));
    const int written = next(stream, data, bytes, freeData, offset, seek);
    if (written == 0) {
        const auto *samples = static_cast<const float *>(data);
        float most = WrittenFrames::peak.load();
        for (size_t i = 0; i < bytes / sizeof(float); ++i)
            most = std::max(most, std::fabs(samples[i]));
        WrittenFrames::peak = most;
        // Counts stereo float frames, so 8192 bytes add 1024.
        WrittenFrames::frames += qint64(bytes / (2 * sizeof(float)));
    }
    return written;
}
