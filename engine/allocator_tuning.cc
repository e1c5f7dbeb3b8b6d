#include "engine/allocator_tuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zavrin {

void tune_allocator() {
#if defined(__GLIBC__)
  // A document is hundreds of thousands of small blocks, freed all at once
  // when it is dropped. glibc parks freed small blocks in its "fast bins"
  // without merging them, and the next larger request then merges every
  // one of them in a single sweep over cold memory (malloc_consolidate),
  // which cost more than a tenth of reading and freeing a data file. With
  // the fast bins off, a freed block is merged with its neighbours at once,
  // while they are still in the cache; the per-thread cache in front of the
  // bins still serves the quick reuse of small blocks. Measured: loading
  // and freeing a 20 MB table and a whole analysis both run several per
  // cent faster. (Raising the trim and mmap thresholds as well made no
  // difference that could be told from noise, so they stay as they are.)
  mallopt(M_MXFAST, 0);
#endif
}

}  // namespace zavrin
