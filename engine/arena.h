// The memory of one document: handed out front to back from a few large
// blocks and given back all at once when the document goes.
//
// A data table is a million small values that are read together, walked
// together and dropped together. Taking each from the C library's allocator
// and giving each back again was half of what reading and dropping a table
// cost; from an arena, a value is a pointer bump, and dropping the document
// frees a block per 64 KB.
//
// Nothing handed out is ever given back on its own: a value that is
// replaced in a document keeps its place until the whole document goes.
// That is the right trade for documents that are read and compared (the
// diff replaces a few per cent of a base's values), not for ones that are
// rewritten over and over, which stay on the heap (see value.h).
//
// An arena belongs to one document and is used by one thread at a time; it
// holds no lock and shares nothing with other arenas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zavrin {

class Arena {
 public:
  // Every allocation is aligned to this.
  static constexpr std::size_t kAlignment = 8;

  // `size_hint`: about how many bytes the document will need (0: not
  // known). The first block is sized from it, so that a small document
  // takes a small block and a large one starts at the full block size.
  explicit Arena(std::size_t size_hint = 0);
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // `bytes` bytes, aligned to kAlignment, valid until the arena goes.
  // Throws std::bad_alloc when the system has no more memory.
  void* allocate(std::size_t bytes) {
    // The room left is a multiple of the alignment, so rounding up a
    // request that fits still fits (and cannot overflow).
    if (bytes <= static_cast<std::size_t>(limit_ - cursor_)) {
      void* at = cursor_;
      cursor_ += (bytes + kAlignment - 1) & ~(kAlignment - 1);
      return at;
    }
    return allocate_slow(bytes);
  }

  // A copy of `text` (without a terminating zero).
  char* copy(std::string_view text);

  // Keeps `other`, and everything allocated from it, alive as long as this
  // arena: a document that takes in another document's values without
  // copying them.
  void adopt(std::unique_ptr<Arena> other);

  // Bytes taken from the system: blocks, large allocations and adopted
  // arenas, headers included.
  std::size_t reserved_bytes() const;
  // Of those, the bytes handed out.
  std::size_t used_bytes() const;

  // An address inside the arena that holds a pointer to the arena itself,
  // for headers that must name their arena without taking room of their
  // own (the shared storage of empty containers).
  const void* self_reference() const { return &self_; }

 private:
  struct Block;

  void* allocate_slow(std::size_t bytes);
  // A new block of `size` bytes, header included, at the front of the list;
  // returns where its room starts.
  char* new_block(std::size_t size);

  char* cursor_ = nullptr;
  char* limit_ = nullptr;
  char* current_start_ = nullptr;  // where the room of the block cursor_ is in starts
  Block* blocks_ = nullptr;
  std::size_t next_block_size_;
  std::size_t reserved_ = 0;
  std::size_t used_in_full_blocks_ = 0;
  Arena* const self_ = this;
  std::vector<std::unique_ptr<Arena>> adopted_;
};

}  // namespace zavrin
