#pragma once
// The slots of a library's trampolines, which the build generates
// (cmake/trampolines.cmake) for a library the program loads on first use:
// each call jumps through its slot, and the first finds it empty and asks
// its loader (libpulse: pulselibraryondemand.cpp; the codec module:
// rzcodec/loader/moduleloader.cpp), which fills every slot at once.

#include <cstdint>
#include <string>
#include <vector>

struct TrampolineSlots
{
    void **entries;
    const char *const *names;
    uint32_t count;
    // Returns 0 in every result register: what each call gives once the
    // library could not be loaded.
    void (*unavailable)();

    // Opens the library with everything resolved now (a library that does
    // not fit fails here, not at some later call) and finds each slot's
    // function in it: the handle, or null with why (the loader's reason, or
    // "lacks <name>") and nothing left open.
    void *open(const std::string &file, std::vector<void *> &addresses, std::string &why) const;
    // Every call goes to its address from now on.
    void publish(const std::vector<void *> &addresses) const;
    // Every call returns 0 from now on.
    void publishUnavailable() const;
};
