#pragma once
// libavfilter and what it pulls in (speech voices, subtitle renderers, ...)
// take about 11 MB once loaded, and only playing and converting build filter
// chains: the library is opened the first time one is built, on the thread
// that builds it, never on the program's start.

#include "internal/ffmpeg.h"

#include <string>

namespace rz {

struct FilterLibrary
{
    decltype(&avfilter_graph_alloc) graphAlloc;
    decltype(&avfilter_graph_free) graphFree;
    decltype(&avfilter_get_by_name) getByName;
    decltype(&avfilter_graph_create_filter) createFilter;
    decltype(&avfilter_inout_alloc) inOutAlloc;
    decltype(&avfilter_inout_free) inOutFree;
    decltype(&avfilter_graph_parse_ptr) parse;
    decltype(&avfilter_graph_config) config;
    decltype(&av_buffersrc_add_frame_flags) addFrame;
    decltype(&av_buffersink_get_frame) getFrame;
    decltype(&av_buffersink_set_frame_size) setFrameSize;
};

// The library's calls, opened once per process; null when it cannot be
// opened, with the reason in *error (the same reason on every later call).
const FilterLibrary *filterLibrary(std::string *error);

// The file name opened: the major version the layer was built against.
const char *filterLibraryName();

} // namespace rz
