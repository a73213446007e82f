/*
 * Opens a shared library, resolves one symbol per slot name, and writes either those addresses or
 * the zero-returning fallback into every slot with release stores.
 */
#include "platform/audio/trampolineslots.h"

#include <dlfcn.h>

void *TrampolineSlots::open(const std::string &file, std::vector<void *> &addresses, std::string &why) const
{
    void *handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = ::dlerror();
        why = reason ? reason : file + ": cannot be loaded";
        return nullptr;
    }
    // Index i always matches names[i]; if any symbol is missing, the list is cleared and the
    // handle closed, so the caller never gets a partial table.
    addresses.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        addresses[i] = ::dlsym(handle, names[i]);
        if (!addresses[i]) {
            why = std::string("lacks ") + names[i];
            addresses.clear();
            ::dlclose(handle);
            return nullptr;
        }
    }
    return handle;
}

void TrampolineSlots::publish(const std::vector<void *> &addresses) const
{
    // Expects at least count addresses.
    for (uint32_t i = 0; i < count; ++i)
        __atomic_store_n(&entries[i], addresses[i], __ATOMIC_RELEASE);
}

void TrampolineSlots::publishUnavailable() const
{
    publish(std::vector<void *>(count, reinterpret_cast<void *>(unavailable)));
}
