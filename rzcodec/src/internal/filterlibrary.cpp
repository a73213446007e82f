/*
 * Loads libavfilter at run time and binds its filter-graph and buffer source/sink calls into one
 * FilterLibrary table. The load runs once, on the first filterLibrary call. Later calls get the
 * same table or the same error, and the handle stays open.
 */
#include "internal/filterlibrary.h"

#include <dlfcn.h>

namespace rz {

namespace {

// The outcome of the single load.
struct Opened
{
    FilterLibrary calls{};
    bool ok = false;
    std::string error;
};

// Binds one symbol, and only the first failed lookup writes the error.
template<typename F>
bool bind(void *handle, const char *name, F &into, std::string &error)
{
    into = reinterpret_cast<F>(::dlsym(handle, name));
    if (!into && error.empty())
        error = std::string(filterLibraryName()) + " has no " + name;
    return into != nullptr;
}

Opened open()
{
    Opened opened;
    // Kept open for the process's life: chains may be freed as late as exit.
    void *handle = ::dlopen(filterLibraryName(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = ::dlerror();
        opened.error = std::string("cannot load ") + filterLibraryName() + ": "
                       + (reason ? reason : "unknown reason");
        return opened;
    }
    FilterLibrary &c = opened.calls;
    std::string &e = opened.error;
    // Bitwise & runs every lookup even after one fails, and ok holds only if all eleven symbols
    // were found.
    opened.ok = bind(handle, "avfilter_graph_alloc", c.graphAlloc, e)
                & bind(handle, "avfilter_graph_free", c.graphFree, e)
                & bind(handle, "avfilter_get_by_name", c.getByName, e)
                & bind(handle, "avfilter_graph_create_filter", c.createFilter, e)
                & bind(handle, "avfilter_inout_alloc", c.inOutAlloc, e)
                & bind(handle, "avfilter_inout_free", c.inOutFree, e)
                & bind(handle, "avfilter_graph_parse_ptr", c.parse, e)
                & bind(handle, "avfilter_graph_config", c.config, e)
                & bind(handle, "av_buffersrc_add_frame_flags", c.addFrame, e)
                & bind(handle, "av_buffersink_get_frame", c.getFrame, e)
                & bind(handle, "av_buffersink_set_frame_size", c.setFrameSize, e);
    return opened;
}

} // namespace

const char *filterLibraryName()
{
    // Major version 60 gives "libavfilter.so.60", matching the headers compiled against.
    return "libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR);
}

const FilterLibrary *filterLibrary(std::string *error)
{
    // Initialized once and thread-safely, and a failed load is not retried.
    static const Opened opened = open();
    if (!opened.ok) {
        if (error)
            *error = opened.error;
        return nullptr;
    }
    return &opened.calls;
}

} // namespace rz
