// How the C library's allocator is set up for this program's use of memory.
// Every program (zavrin, the window, the benchmarks and their yardstick)
// calls tune_allocator() first thing in main, so that they all measure and
// run with the same setting.
#pragma once

namespace zavrin {

void tune_allocator();

}  // namespace zavrin
