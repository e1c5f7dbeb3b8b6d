#include "engine/arena.h"

#include <cstring>
#include <new>
#include <utility>

namespace zavrin {

// In front of every block, so the blocks form a list to free.
struct Arena::Block {
  Block* next;
  std::size_t size;  // the whole block, header included
};

namespace {

constexpr std::size_t kHeader = 16;
// Blocks grow to this size and stay there. Blocks of this size come from the
// C library's heap rather than from fresh pages of their own, so a program
// that reads and drops one document after another reuses the same memory
// instead of paying a page fault for every 4 KB of every document.
constexpr std::size_t kMaxBlock = 64 << 10;
constexpr std::size_t kMinBlock = 512;
// Larger requests get a block of their own, so that a big array does not
// leave most of a block unused behind it.
constexpr std::size_t kOwnBlock = kMaxBlock / 4;

std::size_t first_block_size(std::size_t hint) {
  std::size_t size = kMinBlock;
  while (size < hint + kHeader && size < kMaxBlock) size *= 2;
  return size;
}

}  // namespace

Arena::Arena(std::size_t size_hint) : next_block_size_(first_block_size(size_hint)) {
  static_assert(sizeof(Block) <= kHeader && kHeader % kAlignment == 0);
}

Arena::~Arena() {
  for (Block* block = blocks_; block != nullptr;) {
    Block* next = block->next;
    ::operator delete(static_cast<void*>(block));
    block = next;
  }
}

char* Arena::new_block(std::size_t size) {
  Block* block = static_cast<Block*>(::operator new(size));
  block->size = size;
  block->next = blocks_;
  blocks_ = block;
  reserved_ += size;
  return reinterpret_cast<char*>(block) + kHeader;
}

void* Arena::allocate_slow(std::size_t bytes) {
  if (bytes > (std::size_t{1} << (sizeof(std::size_t) * 8 - 2))) throw std::bad_alloc();
  bytes = (bytes + kAlignment - 1) & ~(kAlignment - 1);
  if (bytes > kOwnBlock) {
    // The current block stays current: its room is still there to use.
    used_in_full_blocks_ += bytes;
    return new_block(bytes + kHeader);
  }
  used_in_full_blocks_ += static_cast<std::size_t>(cursor_ - current_start_);
  std::size_t size = next_block_size_;
  while (size < bytes + kHeader) size *= 2;
  if (next_block_size_ < kMaxBlock) next_block_size_ *= 2;
  char* at = new_block(size);
  current_start_ = at;
  cursor_ = at + bytes;
  limit_ = at - kHeader + size;
  return at;
}

char* Arena::copy(std::string_view text) {
  char* at = static_cast<char*>(allocate(text.size()));
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return at;
}

void Arena::adopt(std::unique_ptr<Arena> other) {
  if (other) adopted_.push_back(std::move(other));
}

std::size_t Arena::reserved_bytes() const {
  std::size_t total = reserved_;
  for (const auto& other : adopted_) total += other->reserved_bytes();
  return total;
}

std::size_t Arena::used_bytes() const {
  std::size_t total = used_in_full_blocks_ + static_cast<std::size_t>(cursor_ - current_start_);
  for (const auto& other : adopted_) total += other->used_bytes();
  return total;
}

}  // namespace zavrin
