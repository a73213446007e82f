// libpulse loaded on first use. Every libpulse call the layer makes is a
// trampoline generated from the layer's own archive; the first call (or
// PulseLibrary::load) opens the library and binds them all at once, and
// calls made meanwhile on other threads wait for that load.
#include "platform/audio/audiolog.h"
#include "platform/audio/pulselibrary.h"
#include "platform/audio/trampolineslots.h"

#include <QElapsedTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#define VELMORA_HIDDEN __attribute__((visibility("hidden")))

extern "C" {
// Made by the generator with the trampolines.
VELMORA_HIDDEN extern void *velmora_pulse_slots[];
VELMORA_HIDDEN extern const char *const velmora_pulse_names[];
VELMORA_HIDDEN extern const uint32_t velmora_pulse_slot_count;
VELMORA_HIDDEN void velmora_pulse_unavailable(void);
// Called by a trampoline whose slot is empty: the address to go on to.
VELMORA_HIDDEN void *velmora_pulse_bind(uint32_t index);
}

namespace {
struct Binding
{
    std::once_flag once;
    std::atomic<bool> loaded{false};
    std::atomic<bool> failed{false};
    std::string error; // written before failed is set
};

Binding &theBinding()
{
    static Binding binding;
    return binding;
}

const TrampolineSlots &pulseSlots()
{
    static const TrampolineSlots table{velmora_pulse_slots, velmora_pulse_names, velmora_pulse_slot_count,
                                       &velmora_pulse_unavailable};
    return table;
}

void bindAll(Binding &binding)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<void *> addresses;
    std::string why;
    // Never closed: its loop thread and callbacks live as long as the process.
    if (!pulseSlots().open(VELMORA_PULSE_LIBRARY, addresses, why)) {
        binding.error = why.compare(0, 6, "lacks ") == 0 ? std::string(VELMORA_PULSE_LIBRARY) + " " + why : why;
        pulseSlots().publishUnavailable();
        binding.failed.store(true, std::memory_order_release);
        return;
    }
    pulseSlots().publish(addresses);
    binding.loaded.store(true, std::memory_order_release);
    qCDebug(lcAudio) << "sound library:" << VELMORA_PULSE_LIBRARY << "loaded in" << clock.elapsed() << "ms";
}
} // namespace

extern "C" void *velmora_pulse_bind(uint32_t index)
{
    Binding &binding = theBinding();
    std::call_once(binding.once, bindAll, std::ref(binding));
    return __atomic_load_n(&velmora_pulse_slots[index], __ATOMIC_ACQUIRE);
}

bool PulseLibrary::bind()
{
    Binding &binding = theBinding();
    std::call_once(binding.once, bindAll, std::ref(binding));
    return binding.loaded.load(std::memory_order_acquire);
}

QString PulseLibrary::error()
{
    const Binding &binding = theBinding();
    return binding.failed.load(std::memory_order_acquire) ? QString::fromLocal8Bit(binding.error.c_str())
                                                          : QString();
}

bool PulseLibrary::loadedOnFirstUse()
{
    return true;
}
