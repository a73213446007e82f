#pragma once
// The first paint of a new translucent window clears all of its backing
// store: fresh memory, which the system hands over a page at a time. Taken
// in that paint it was most of a window's longest turn (15 to 60 ms of CPU
// on a busy machine); cleared a band a turn before, the first paint finds
// the pages in place and takes a few milliseconds.

class QWidget;

namespace StoreBands {
constexpr int kBands = 4;
// Clears band `band` (0 to kBands - 1) of `window`'s backing store, made
// to the window's size first.
void clear(QWidget *window, int band);
} // namespace StoreBands
