// Builds a document in an arena of its own while a reader walks its text:
// the reader says where containers open and close and hands over every
// scalar; the builder places them (see value.h and value_layout.h for
// what a document is made of).
//
// The elements of an open container gather on one stack of raw 16- and
// 24-byte cells; when the container closes they are copied into storage of
// exactly their number, so a document holds no slack and no container is
// ever copied twice. A repeated member name keeps the position of its first
// occurrence and takes the value of its last. Member names longer than a
// key holds in place are kept once per document, however often they occur:
// a table repeats the same few names in every row, and equal names are then
// one pointer, compared in one step.
//
// Nothing of a document that is given up half-built needs freeing piece by
// piece: the arena goes, and with it everything placed so far.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/arena.h"
#include "engine/value.h"
#include "engine/value_layout.h"

namespace zavrin {

class DocumentBuilder {
 public:
  // `size_hint`: the length of the text, which sizes the first block.
  explicit DocumentBuilder(std::size_t size_hint);
  ~DocumentBuilder();
  DocumentBuilder(const DocumentBuilder&) = delete;
  DocumentBuilder& operator=(const DocumentBuilder&) = delete;

  // ---- where the next value goes --------------------------------------------
  // The document's own value, for a value at the top.
  ValueBits& top() { return top_; }
  // A new last element of the innermost container, an array.
  ValueBits& new_element() {
    ValueBits* slot = static_cast<ValueBits*>(push(sizeof(ValueBits)));
    ValueLayout::clear(*slot, ValueLayout::kSlot);
    return *slot;
  }
  // A new last member of the innermost container, an object, named `key`.
  void new_member(std::string_view key) {
    Member* member = static_cast<Member*>(push(sizeof(Member)));
    ValueLayout::set_key_word(
        member->first, key.size() <= Key::kInlineSize ? ValueLayout::inline_key_word(key) : interned(key));
    ValueLayout::clear(ValueLayout::bits(member->second), ValueLayout::kSlot);
  }
  // The value of the innermost object's last member.
  ValueBits& last_member_value() {
    return ValueLayout::bits(reinterpret_cast<Member*>(stack_ + size_ - sizeof(Member))->second);
  }

  // ---- containers ------------------------------------------------------------
  // Opens a container whose elements follow; `slot` is where it goes when
  // it closes (the last element or member value just made, or top()).
  void open(bool object) { frames_.push_back(Frame{size_, object}); }
  // Closes the innermost container and puts it into its slot.
  void close();
  bool innermost_is_object() const { return frames_.back().object; }
  std::size_t depth() const { return frames_.size(); }
  void set_empty_container(ValueBits& slot, bool object) {
    ValueLayout::clear(slot,
                       static_cast<std::uint8_t>(ValueLayout::tag_of(object ? Kind::Object : Kind::Array) |
                                                 ValueLayout::kInArena | ValueLayout::kSlot));
    ValueLayout::set_pointer(slot, arena_->self_reference());
  }

  // ---- scalars ------------------------------------------------------------------
  void set_string(ValueBits& slot, std::string_view text) {
    if (text.size() <= ValueLayout::kInlineString) {
      std::memset(slot.bytes, 0, sizeof slot.bytes);
      if (!text.empty()) std::memcpy(slot.bytes, text.data(), text.size());
      slot.bytes[14] = static_cast<unsigned char>(text.size());
      slot.tag = ValueLayout::tag_of(Kind::String) | ValueLayout::kSlot;
      return;
    }
    set_out_of_line(slot, text, Kind::String);
  }
  void set_integer(ValueBits& slot, std::int64_t i) {
    ValueLayout::clear(slot, ValueLayout::tag_of(Kind::Integer) | ValueLayout::kSlot);
    std::memcpy(slot.bytes, &i, sizeof i);
  }
  // `digits`: an integer's canonical text (optional '-', no leading zeros)
  // too long for 64 bits.
  void set_big_integer(ValueBits& slot, std::string_view digits) {
    set_out_of_line(slot, digits, Kind::Integer);
  }
  void set_real(ValueBits& slot, double d) {
    ValueLayout::clear(slot, ValueLayout::tag_of(Kind::Real) | ValueLayout::kSlot);
    std::memcpy(slot.bytes, &d, sizeof d);
  }
  void set_bool(ValueBits& slot, bool b) {
    ValueLayout::clear(slot, ValueLayout::tag_of(Kind::Bool) | ValueLayout::kSlot);
    slot.bytes[0] = b ? 1 : 0;
  }
  void set_null(ValueBits& slot) { ValueLayout::clear(slot, ValueLayout::kSlot); }

  // The finished document: its top value owns the arena. A document whose
  // top is a scalar needs no arena and comes back as a value of its own.
  Value finish();

 private:
  struct Frame {
    std::size_t start;  // of its cells on the stack
    bool object;
  };
  struct InternedKey {
    std::uint64_t hash;
    const unsigned char* block;  // null: an empty slot
  };

  void* push(std::size_t bytes) {
    if (capacity_ - size_ < bytes) grow(bytes);
    void* at = stack_ + size_;
    size_ += bytes;
    return at;
  }
  void grow(std::size_t bytes);
  void set_out_of_line(ValueBits& slot, std::string_view text, Kind kind);
  std::uint64_t interned(std::string_view key);
  ValueBits finish_array(unsigned char* cells, std::size_t count);
  ValueBits finish_object(unsigned char* cells, std::size_t count);
  ValueBits object_without_repeats(Member* members, std::size_t count);

  std::unique_ptr<Arena> arena_;
  ValueBits top_{};
  unsigned char* stack_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::vector<Frame> frames_;
  std::vector<InternedKey> interned_;  // open addressing, a power of two
  std::size_t interned_count_ = 0;
};

}  // namespace zavrin
