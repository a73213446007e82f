#pragma once
// libpulse. The program loads it on first use rather than at exec, and with it
// the dozen libraries it brings (libsndfile and its codecs among them);
// tests, benchmarks, the sanitizer builds and other architectures link it in
// (platform/audio/CMakeLists.txt). Every connection asks for it first
// (PulseContext), so a library that cannot be loaded makes every connection
// fail with the reason.

#include <QString>

class PulseLibrary
{
public:
    // Loads it unless it is there, waiting for a load under way, and on any
    // thread but the holder's for the hold to end; false when it cannot be
    // loaded, with the reason in error().
    static bool load();
    // Why it could not be loaded, naming the library; empty until a load failed.
    static QString error();
    // Whether this build loads it on first use.
    static bool loadedOnFirstUse();

    // For the program's start: load() on other threads (a connection's
    // first step) waits until release(), kHoldMs at most, so that neither
    // the load nor the first connection competes with the window's first
    // paint. The thread that holds never waits for its own hold. A program
    // on its way out releases it (PulseContext::limitWaits).
    static void holdUntilReleased();
    static void release();
    static constexpr int kHoldMs = 5000;

private:
    // Binds the library once; every caller waits for that one load.
    static bool bind();
};
