// The bytes behind Value, Array, Object and Key (see value.h), for the units
// of the engine that build values in place: the value model itself, the
// reader and the diff. Nothing outside engine/ includes this.
//
// A value's 16 bytes (ValueBits):
//   bytes 0-7    a number, a pointer, or the first bytes of a short string
//   bytes 8-11   the length of a string kept elsewhere, or a container's
//                number of elements
//   bytes 12-14  a container's capacity (see capacity()), or the rest of a
//                short string and, in byte 14, its length
//   byte 15      the tag: the kind in bits 0-2 and the flags below
//
// A container points at its storage (the "rep"): 8 bytes naming the arena
// it was allocated from (null on the heap), then the elements (16-byte
// values) or members (24-byte members); an object with an index has it
// right after its members. An empty container of a document points at the
// arena's self reference, which reads as such a header with no room.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/arena.h"
#include "engine/value.h"

namespace zavrin {

static_assert(std::endian::native == std::endian::little, "keys and values are laid out for little-endian");

struct ValueLayout {
  // ---- the tag --------------------------------------------------------------
  static constexpr std::uint8_t kKindBits = 0x07;
  // String: the text is elsewhere (bytes 0-7 point at it, 8-11 its length).
  // Integer: a big one, its digits kept like such a string.
  static constexpr std::uint8_t kOutOfLine = 0x08;
  // What the value points at belongs to an arena, not to the value.
  static constexpr std::uint8_t kInArena = 0x10;
  // A container whose storage is in an arena the value owns: the top of a
  // document.
  static constexpr std::uint8_t kRoot = 0x20;
  // The value is an element or member value of a document's container.
  static constexpr std::uint8_t kSlot = 0x40;

  static constexpr std::size_t kInlineString = 14;

  // Whether the value's destructor has work: heap memory, or an arena.
  static bool owns(const ValueBits& b) { return value(b).owns_something(); }
  static void check_tags() {
    static_assert(Value::kOutOfLine == kOutOfLine && Value::kInArena == kInArena && Value::kRoot == kRoot);
  }
  static constexpr std::size_t kRepHeader = 8;
  // Objects with at least this many members (in capacity) keep an index.
  static constexpr std::size_t kIndexThreshold = 12;

  static constexpr std::uint8_t tag_of(Kind kind) { return static_cast<std::uint8_t>(kind); }
  static Kind kind_of(std::uint8_t tag) { return static_cast<Kind>(tag & kKindBits); }
  static bool is_container_tag(std::uint8_t tag) { return (tag & kKindBits) >= tag_of(Kind::Array); }
  // Whether a value with this tag points at memory (text, digits, elements).
  static bool has_storage(std::uint8_t tag) { return (tag & kOutOfLine) != 0 || is_container_tag(tag); }
  // A value that points into an arena it does not own: a part of a
  // document.
  static bool is_document_part(std::uint8_t tag) {
    return (tag & (kInArena | kRoot)) == kInArena && has_storage(tag);
  }

  // ---- raw fields -------------------------------------------------------------
  static ValueBits& bits(Value& v) { return v.bits_; }
  static const ValueBits& bits(const Value& v) { return v.bits_; }
  static ValueBits& bits(Array& a) { return a.bits_; }
  static const ValueBits& bits(const Array& a) { return a.bits_; }
  static ValueBits& bits(Object& o) { return o.bits_; }
  static const ValueBits& bits(const Object& o) { return o.bits_; }
  static Value& value(ValueBits& b) { return *reinterpret_cast<Value*>(&b); }
  static const Value& value(const ValueBits& b) { return *reinterpret_cast<const Value*>(&b); }

  static void clear(ValueBits& b, std::uint8_t tag) {
    std::memset(b.bytes, 0, sizeof b.bytes);
    b.tag = tag;
  }
  static std::uint64_t word(const ValueBits& b) {
    std::uint64_t w;
    std::memcpy(&w, b.bytes, sizeof w);
    return w;
  }
  static void set_word(ValueBits& b, std::uint64_t w) { std::memcpy(b.bytes, &w, sizeof w); }
  static unsigned char* pointer(const ValueBits& b) {
    unsigned char* p;
    std::memcpy(&p, b.bytes, sizeof p);
    return p;
  }
  static void set_pointer(ValueBits& b, const void* p) { std::memcpy(b.bytes, &p, sizeof p); }
  static std::uint32_t count(const ValueBits& b) {
    std::uint32_t n;
    std::memcpy(&n, b.bytes + 8, sizeof n);
    return n;
  }
  static void set_count(ValueBits& b, std::uint32_t n) { std::memcpy(b.bytes + 8, &n, sizeof n); }

  // A container's capacity: 24 bits in bytes 12-14. Below 2^23 it is the
  // number itself; with the top bit set the low bits are a power of two.
  // So a reader's container of any size up to 8 million elements is held
  // at exactly its size, and larger ones round up.
  static std::size_t capacity(const ValueBits& b) {
    const std::uint32_t field = static_cast<std::uint32_t>(b.bytes[12]) |
                                (static_cast<std::uint32_t>(b.bytes[13]) << 8) |
                                (static_cast<std::uint32_t>(b.bytes[14]) << 16);
    return (field & 0x800000u) != 0 ? std::size_t{1} << (field & 0x3F) : field;
  }
  // The capacity to allocate for at least `wanted` elements.
  static std::size_t representable_capacity(std::size_t wanted) {
    if (wanted < 0x800000u) return wanted;
    return std::bit_ceil(wanted);
  }
  static void set_capacity(ValueBits& b, std::size_t capacity) {
    std::uint32_t field = static_cast<std::uint32_t>(capacity);
    if (capacity >= 0x800000u) field = 0x800000u | static_cast<std::uint32_t>(std::countr_zero(capacity));
    b.bytes[12] = static_cast<unsigned char>(field);
    b.bytes[13] = static_cast<unsigned char>(field >> 8);
    b.bytes[14] = static_cast<unsigned char>(field >> 16);
  }

  // ---- containers --------------------------------------------------------------
  static Arena* rep_arena(const unsigned char* rep) {
    Arena* arena;
    std::memcpy(&arena, rep, sizeof arena);
    return arena;
  }
  static void set_rep_arena(unsigned char* rep, Arena* arena) { std::memcpy(rep, &arena, sizeof arena); }
  static Value* items(unsigned char* rep) { return reinterpret_cast<Value*>(rep + kRepHeader); }
  static Member* members(unsigned char* rep) { return reinterpret_cast<Member*>(rep + kRepHeader); }
  // The arena of a document's container, or null for one on the heap.
  static Arena* arena_of(const ValueBits& container) {
    if ((container.tag & kInArena) == 0) return nullptr;
    return rep_arena(pointer(container));
  }

  static std::size_t array_rep_bytes(std::size_t capacity) { return kRepHeader + capacity * sizeof(Value); }

  // ---- the object index -----------------------------------------------------
  // Open addressing over positions + 1 (0 = empty), at most half full; the
  // entries are as narrow as the capacity allows.
  static bool has_index(std::size_t capacity) { return capacity >= kIndexThreshold; }
  static std::size_t index_slots(std::size_t capacity) {
    std::size_t slots = 16;
    while (slots < capacity * 2) slots *= 2;
    return slots;
  }
  static std::size_t index_width(std::size_t capacity) {
    return capacity < 0xFF ? 1 : capacity < 0xFFFF ? 2 : 4;
  }
  static std::size_t object_rep_bytes(std::size_t capacity) {
    std::size_t bytes = kRepHeader + capacity * sizeof(Member);
    if (has_index(capacity)) bytes += index_slots(capacity) * index_width(capacity);
    return bytes;
  }
  static unsigned char* index_of(unsigned char* rep, std::size_t capacity) {
    return rep + kRepHeader + capacity * sizeof(Member);
  }

  // The hash of a key's text. Short keys are one word; longer ones are mixed
  // eight bytes at a time, every byte counting.
  static std::uint64_t hash_text(const char* text, std::size_t size) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    std::uint64_t h = size * kMultiplier;
    while (size > 8) {
      std::uint64_t w;
      std::memcpy(&w, text, 8);
      h = std::rotl((h ^ w) * kMultiplier, 29);
      text += 8;
      size -= 8;
    }
    std::uint64_t tail = 0;
    if (size != 0) std::memcpy(&tail, text, size);
    h = (h ^ tail) * 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 31;
    h *= 0x94D049BB133111EBULL;
    return h ^ (h >> 29);
  }

  // The position of the member named by `word`, a short key's word (see
  // inline_key_word), in `object`; `hash` is hash_text of its text. -1 when
  // there is none. For a few names asked of every row of a table: their
  // words and hashes are made once, and the row's index is read in line.
  static std::ptrdiff_t find_short_key(const ValueBits& object, std::uint64_t word, std::uint64_t hash) {
    const std::uint32_t n = count(object);
    if (n == 0) return -1;
    unsigned char* rep = pointer(object);
    const Member* all = members(rep);
    const std::size_t capacity_of_object = capacity(object);
    if (!has_index(capacity_of_object)) {
      for (std::uint32_t i = 0; i < n; ++i)
        if (key_word(all[i].first) == word) return i;
      return -1;
    }
    const unsigned char* index = index_of(rep, capacity_of_object);
    const std::size_t mask = index_slots(capacity_of_object) - 1;
    switch (index_width(capacity_of_object)) {
      case 1:
        return probe_word<std::uint8_t>(index, mask, all, word, hash);
      case 2:
        return probe_word<std::uint16_t>(index, mask, all, word, hash);
      default:
        return probe_word<std::uint32_t>(index, mask, all, word, hash);
    }
  }
  template <typename Entry>
  static std::ptrdiff_t probe_word(const unsigned char* index, std::size_t mask, const Member* all,
                                   std::uint64_t word, std::uint64_t hash) {
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      Entry entry;
      std::memcpy(&entry, index + slot * sizeof(Entry), sizeof entry);
      if (entry == 0) return -1;
      if (key_word(all[entry - 1].first) == word) return static_cast<std::ptrdiff_t>(entry - 1);
    }
  }

  // ---- copies straight into a container's home ---------------------------
  // The diff folds a mod's values into a base document: copied once, into
  // the base's own arena (or onto the heap for a base on the heap), never
  // first onto the heap and then again into the document.
  //
  // Replaces `slot`, an element or member value of `container`, with a
  // copy of `source` (which must not lie inside `slot`).
  static void replace_with_copy(const ValueBits& container, Value& slot, const Value& source);
  static void append_copy(Array& array, const Value& source);
  // Sets `key` of `object` to a copy of `source`.
  static void set_copy(Object& object, std::string_view key, const Value& source);

  // ---- keys ----------------------------------------------------------------------
  static std::uint64_t key_word(const Key& k) { return k.word(); }
  static void set_key_word(Key& k, std::uint64_t w) { std::memcpy(k.bytes_, &w, sizeof w); }
  static bool key_is_inline(const Key& k) { return k.is_inline(); }
  // The word of `text` as a key in place (text.size() <= Key::kInlineSize).
  static std::uint64_t inline_key_word(std::string_view text) {
    unsigned char bytes[8] = {};
    bytes[0] = static_cast<unsigned char>((text.size() << 1) | 1);
    if (!text.empty()) std::memcpy(bytes + 1, text.data(), text.size());
    std::uint64_t w;
    std::memcpy(&w, bytes, sizeof w);
    return w;
  }
  static std::size_t long_key_bytes(std::size_t size) { return 4 + size; }
  // Writes a key kept elsewhere into `block` (long_key_bytes(size) bytes,
  // aligned to at least 2) and returns the key's word.
  static std::uint64_t write_long_key(unsigned char* block, std::string_view text) {
    const auto size = static_cast<std::uint32_t>(text.size());
    std::memcpy(block, &size, sizeof size);
    std::memcpy(block + 4, text.data(), text.size());
    std::uint64_t w = 0;
    std::memcpy(&w, &block, sizeof block);
    return w;
  }
};

}  // namespace zavrin
