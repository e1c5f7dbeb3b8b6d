#include "engine/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace zavrin::test {
namespace {

bool aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % Arena::kAlignment == 0; }

// Fills every allocation with its own byte and checks them all at the end:
// two allocations that overlapped, or a block reused too early, would show.
TEST(Arena, AllocationsAreAlignedAndKeepTheirBytesAcrossManyBlocks) {
  Arena arena;
  struct Piece {
    unsigned char* at;
    std::size_t size;
    unsigned char fill;
  };
  std::vector<Piece> pieces;
  // Sizes from 0 to past the size that gets a block of its own.
  const std::size_t sizes[] = {0, 1, 7, 8, 9, 24, 100, 4000, 16 << 10, (16 << 10) + 1, 70000, 3};
  for (int round = 0; round < 200; ++round) {
    for (std::size_t size : sizes) {
      auto* at = static_cast<unsigned char*>(arena.allocate(size));
      ASSERT_TRUE(aligned(at)) << size;
      const auto fill = static_cast<unsigned char>(pieces.size() * 31 + 7);
      if (size > 0) std::memset(at, fill, size);
      pieces.push_back({at, size, fill});
    }
  }
  for (const Piece& piece : pieces) {
    for (std::size_t i = 0; i < piece.size; ++i) ASSERT_EQ(piece.at[i], piece.fill);
  }
  EXPECT_GE(arena.reserved_bytes(), arena.used_bytes());
}

TEST(Arena, ALargeRequestLeavesTheCurrentBlockInUse) {
  Arena arena;
  char* first = static_cast<char*>(arena.allocate(16));
  arena.allocate(1 << 20);
  char* second = static_cast<char*>(arena.allocate(16));
  // The small ones come from the same block, one after the other.
  EXPECT_EQ(second, first + 16);
}

TEST(Arena, CountsWhatItHandsOutAndWhatItTookFromTheSystem) {
  Arena arena;
  EXPECT_EQ(arena.used_bytes(), 0u);
  EXPECT_EQ(arena.reserved_bytes(), 0u);
  arena.allocate(3);  // rounded up to the alignment
  arena.allocate(100);
  EXPECT_EQ(arena.used_bytes(), 8u + 104u);
  arena.allocate(1 << 20);
  EXPECT_EQ(arena.used_bytes(), 8u + 104u + (1u << 20));
  EXPECT_GT(arena.reserved_bytes(), (1u << 20) + 112u);
}

TEST(Arena, TheFirstBlockFollowsTheHint) {
  Arena small(100);
  small.allocate(8);
  Arena large(10 << 20);
  large.allocate(8);
  EXPECT_LE(small.reserved_bytes(), 1024u);
  EXPECT_GE(large.reserved_bytes(), 64u << 10);
}

TEST(Arena, CopiesText) {
  Arena arena;
  const std::string text("값 and \0 bytes", 15);
  char* copy = arena.copy(text);
  EXPECT_EQ(std::string(copy, text.size()), text);
  EXPECT_NE(copy, text.data());
  arena.copy("");  // nothing to copy is fine
}

TEST(Arena, AnAdoptedArenaLivesAsLongAsItsAdopter) {
  auto adopter = std::make_unique<Arena>();
  char* kept = nullptr;
  {
    auto other = std::make_unique<Arena>();
    kept = other->copy("still here");
    const std::size_t reserved = other->reserved_bytes();
    adopter->adopt(std::move(other));
    EXPECT_GE(adopter->reserved_bytes(), reserved);
  }
  // Under the address sanitizer a freed block would be reported here.
  EXPECT_EQ(std::string(kept, 10), "still here");
  adopter->adopt(nullptr);
  adopter.reset();
}

TEST(Arena, RefusesARequestNoSystemCouldMeet) {
  Arena arena;
  EXPECT_THROW(arena.allocate(std::numeric_limits<std::size_t>::max()), std::bad_alloc);
  EXPECT_THROW(arena.allocate(std::numeric_limits<std::size_t>::max() - 3), std::bad_alloc);
  // The arena is still usable afterwards.
  EXPECT_TRUE(aligned(arena.allocate(8)));
}

TEST(Arena, NamesItselfAtItsSelfReference) {
  Arena arena;
  Arena* named = nullptr;
  std::memcpy(&named, arena.self_reference(), sizeof named);
  EXPECT_EQ(named, &arena);
}

}  // namespace
}  // namespace zavrin::test
