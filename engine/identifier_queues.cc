#include "engine/identifier_queues.h"

namespace zavrin {

// Sized once for the whole array: every item may bring an identifier of
// its own, and the table stays at most half full.
void IdentifierQueues::start(std::size_t array_size) {
  std::size_t capacity = 16;
  while (capacity < array_size * 2) capacity *= 2;
  slots_.assign(capacity, 0);
  next_.assign(array_size, kNone);
  groups_.reserve(array_size);
}

}  // namespace zavrin
