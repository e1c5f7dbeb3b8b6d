#include "engine/document_builder.h"

#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>

namespace zavrin {

using L = ValueLayout;

namespace {

std::uint32_t checked_count(std::size_t n) {
  if (n > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("more than 2^32 - 1 elements");
  return static_cast<std::uint32_t>(n);
}

std::uint64_t word_of_block(const unsigned char* block) {
  std::uint64_t w = 0;
  std::memcpy(&w, &block, sizeof block);
  return w;
}

std::uint64_t key_hash(const Key& key) { return L::hash_text(key.data(), key.size()); }

// Indexes `count` members whose names are all different; false (with the
// index half made) as soon as two names turn out equal. Names of one
// document compare by their words (see interned()).
template <typename Entry>
bool index_distinct(unsigned char* rep, std::size_t capacity, std::size_t count) {
  Entry* table = reinterpret_cast<Entry*>(L::index_of(rep, capacity));
  const std::size_t slots = L::index_slots(capacity);
  std::memset(table, 0, slots * sizeof(Entry));
  const std::size_t mask = slots - 1;
  const Member* members = L::members(rep);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t word = L::key_word(members[i].first);
    std::size_t slot = key_hash(members[i].first) & mask;
    for (; table[slot] != 0; slot = (slot + 1) & mask) {
      if (L::key_word(members[table[slot] - 1].first) == word) return false;
    }
    table[slot] = static_cast<Entry>(i + 1);
  }
  return true;
}

bool index_distinct(unsigned char* rep, std::size_t capacity, std::size_t count) {
  switch (L::index_width(capacity)) {
    case 1:
      return index_distinct<std::uint8_t>(rep, capacity, count);
    case 2:
      return index_distinct<std::uint16_t>(rep, capacity, count);
    default:
      return index_distinct<std::uint32_t>(rep, capacity, count);
  }
}

// Copies `cell_bytes` of finished cells into a container's storage of
// `rep_bytes`, taken from `arena`.
unsigned char* store_in_arena(Arena& arena, std::size_t rep_bytes, const void* cells,
                              std::size_t cell_bytes) {
  auto* rep = static_cast<unsigned char*>(arena.allocate(rep_bytes));
  L::set_rep_arena(rep, &arena);
  std::memcpy(rep + L::kRepHeader, cells, cell_bytes);
  return rep;
}

// The cell of a container of `kind` whose storage `rep` lies in an arena.
ValueBits arena_container(Kind kind, unsigned char* rep, std::uint32_t count, std::size_t capacity) {
  ValueBits bits;
  L::clear(bits, L::tag_of(kind) | L::kInArena | L::kSlot);
  L::set_pointer(bits, rep);
  L::set_count(bits, count);
  L::set_capacity(bits, capacity);
  return bits;
}

}  // namespace

DocumentBuilder::DocumentBuilder(std::size_t size_hint) : arena_(std::make_unique<Arena>(size_hint)) {
  frames_.reserve(32);
}

DocumentBuilder::~DocumentBuilder() { std::free(stack_); }

void DocumentBuilder::grow(std::size_t bytes) {
  std::size_t capacity = capacity_ < 4096 ? 4096 : capacity_ * 2;
  while (capacity - size_ < bytes) capacity *= 2;
  void* grown = std::realloc(stack_, capacity);
  if (grown == nullptr) throw std::bad_alloc();
  stack_ = static_cast<unsigned char*>(grown);
  capacity_ = capacity;
}

void DocumentBuilder::set_out_of_line(ValueBits& slot, std::string_view text, Kind kind) {
  const std::uint32_t size = checked_count(text.size());
  const char* at = arena_->copy(text);
  L::clear(slot, static_cast<std::uint8_t>(L::tag_of(kind) | L::kOutOfLine | L::kInArena | L::kSlot));
  L::set_pointer(slot, at);
  L::set_count(slot, size);
}

std::uint64_t DocumentBuilder::interned(std::string_view key) {
  if (interned_.empty()) interned_.assign(256, InternedKey{0, nullptr});
  const std::uint64_t hash = L::hash_text(key.data(), key.size());
  std::size_t mask = interned_.size() - 1;
  std::size_t slot = hash & mask;
  for (; interned_[slot].block != nullptr; slot = (slot + 1) & mask) {
    const InternedKey& entry = interned_[slot];
    if (entry.hash != hash) continue;
    std::uint32_t size;
    std::memcpy(&size, entry.block, sizeof size);
    if (size == key.size() && std::memcmp(entry.block + 4, key.data(), key.size()) == 0)
      return word_of_block(entry.block);
  }
  checked_count(key.size());
  auto* block = static_cast<unsigned char*>(arena_->allocate(L::long_key_bytes(key.size())));
  const std::uint64_t word = L::write_long_key(block, key);
  interned_[slot] = InternedKey{hash, block};
  if (++interned_count_ * 2 > interned_.size()) {
    std::vector<InternedKey> old(interned_.size() * 2, InternedKey{0, nullptr});
    old.swap(interned_);
    mask = interned_.size() - 1;
    for (const InternedKey& entry : old) {
      if (entry.block == nullptr) continue;
      std::size_t at = entry.hash & mask;
      while (interned_[at].block != nullptr) at = (at + 1) & mask;
      interned_[at] = entry;
    }
  }
  return word;
}

void DocumentBuilder::close() {
  const Frame frame = frames_.back();
  frames_.pop_back();
  unsigned char* cells = stack_ + frame.start;
  const std::size_t bytes = size_ - frame.start;
  const ValueBits bits = frame.object ? finish_object(cells, bytes / sizeof(Member))
                                      : finish_array(cells, bytes / sizeof(ValueBits));
  size_ = frame.start;
  // The slot a container goes into is the 16 bytes just below its cells:
  // the element made for it, or the value of the member named for it.
  ValueBits& slot =
      frames_.empty() ? top_ : *reinterpret_cast<ValueBits*>(stack_ + frame.start - sizeof(ValueBits));
  slot = bits;
}

ValueBits DocumentBuilder::finish_array(unsigned char* cells, std::size_t count) {
  const std::uint32_t n = checked_count(count);
  const std::size_t capacity = L::representable_capacity(n);
  unsigned char* rep =
      store_in_arena(*arena_, L::array_rep_bytes(capacity), cells, count * sizeof(ValueBits));
  return arena_container(Kind::Array, rep, n, capacity);
}

ValueBits DocumentBuilder::finish_object(unsigned char* cells, std::size_t count) {
  Member* members = reinterpret_cast<Member*>(cells);
  if (count < L::kIndexThreshold) {
    // Few enough to look for repeated names one by one.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t word = L::key_word(members[i].first);
      std::size_t j = 0;
      while (j < kept && L::key_word(members[j].first) != word) ++j;
      if (j < kept) {
        std::memcpy(static_cast<void*>(&members[j].second), &members[i].second, sizeof(ValueBits));
      } else {
        if (kept != i) std::memcpy(static_cast<void*>(&members[kept]), &members[i], sizeof(Member));
        ++kept;
      }
    }
    return object_without_repeats(members, kept);
  }
  // Wide: indexed as they are, on the guess (nearly always right) that no
  // name repeats; the index finds out on the way.
  const std::uint32_t n = checked_count(count);
  const std::size_t capacity = L::representable_capacity(n);
  unsigned char* rep = store_in_arena(*arena_, L::object_rep_bytes(capacity), cells, count * sizeof(Member));
  if (!index_distinct(rep, capacity, count)) {
    // Repeats after all: resolved here on the stack, and stored anew (the
    // first storage stays unused in the arena).
    std::vector<std::uint32_t> first_of;  // open addressing over kept positions + 1
    std::size_t slots = 16;
    while (slots < count * 2) slots *= 2;
    first_of.assign(slots, 0);
    const std::size_t mask = slots - 1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t word = L::key_word(members[i].first);
      std::size_t slot = key_hash(members[i].first) & mask;
      while (first_of[slot] != 0 && L::key_word(members[first_of[slot] - 1].first) != word)
        slot = (slot + 1) & mask;
      if (first_of[slot] != 0) {
        std::memcpy(static_cast<void*>(&members[first_of[slot] - 1].second), &members[i].second,
                    sizeof(ValueBits));
        continue;
      }
      if (kept != i) std::memcpy(static_cast<void*>(&members[kept]), &members[i], sizeof(Member));
      first_of[slot] = static_cast<std::uint32_t>(++kept);
    }
    return object_without_repeats(members, kept);
  }
  return arena_container(Kind::Object, rep, n, capacity);
}

// Stores `count` members whose names are all different.
ValueBits DocumentBuilder::object_without_repeats(Member* members, std::size_t count) {
  const std::uint32_t n = checked_count(count);
  const std::size_t capacity = L::representable_capacity(n);
  unsigned char* rep =
      store_in_arena(*arena_, L::object_rep_bytes(capacity), members, count * sizeof(Member));
  if (L::has_index(capacity)) index_distinct(rep, capacity, count);
  return arena_container(Kind::Object, rep, n, capacity);
}

Value DocumentBuilder::finish() {
  Value document;
  ValueBits& bits = L::bits(document);
  const std::uint8_t tag = top_.tag;
  if (L::is_container_tag(tag)) {
    bits = top_;
    bits.tag = static_cast<std::uint8_t>((tag & ~L::kSlot) | L::kRoot);
    arena_.release();  // the document owns it now
    return document;
  }
  if (L::has_storage(tag)) {
    // A long string or a big integer alone: a copy of its own.
    const std::string_view text = L::value(top_).as_string();
    return L::kind_of(tag) == Kind::String ? Value::string(text) : Value::integer_from_digits(text);
  }
  bits = top_;
  bits.tag = static_cast<std::uint8_t>(tag & ~L::kSlot);
  return document;
}

}  // namespace zavrin
