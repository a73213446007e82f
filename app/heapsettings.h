#pragma once
// How the C library's allocator is set for this program. Called first in
// main, before any thread starts, and by a benchmark that builds the window
// in a process of its own, so that it measures the program's heap.

namespace HeapSettings {

void apply();

} // namespace HeapSettings
