/*
 * Holds null, Booleans, numbers, text, arrays and objects as ValueBits, whose tag says how any
 * memory behind them is kept. That memory is either on the heap and freed block by block, or in an
 * Arena shared by a whole document and owned by the document's top value. Value, Array and Object
 * use the same helpers to free, copy and move bits, and a container fits what it stores to its own
 * kind of memory. Objects of a large enough capacity also carry a hash index of member positions,
 * which must follow every change of position.
 */
#include "engine/value.h"

#include <cassert>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/arena.h"
#include "engine/value_layout.h"

namespace zavrin {

using L = ValueLayout;

namespace {

// ---- memory ----------------------------------------------------------------

// Heap parts come from malloc, so that a growing heap array can be
// reallocated in place.
unsigned char* heap_allocate(std::size_t bytes) {
  // malloc(0) may return null, which would look like a failed allocation, so at least one byte is
  // asked for.
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<unsigned char*>(p);
}

// Heap blocks must go back through std::free. Arena blocks are never freed one by one; they go
// when the arena does.
unsigned char* allocate(Arena* arena, std::size_t bytes) {
  if (arena != nullptr) return static_cast<unsigned char*>(arena->allocate(bytes));
  return heap_allocate(bytes);
}

// Lengths and element counts are kept in 32 bits, so a larger one is refused before the cast can
// cut it short.
std::uint32_t checked_count(std::size_t n) {
  if (n > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("more than 2^32 - 1 elements");
  return static_cast<std::uint32_t>(n);
}

std::size_t checked_bytes(std::size_t count, std::size_t each, std::size_t extra) {
  // Dividing keeps the test itself from overflowing. If the largest size were 255, with `each` and
  // `extra` both 16, the limit would be (255 - 16) / 16 = 14: 14 elements need 240 bytes, while 15
  // would need 256.
  if (count > (std::numeric_limits<std::size_t>::max() - extra) / each) throw std::bad_alloc();
  return count * each + extra;
}

// ---- text --------------------------------------------------------------------

// Writes `text` as the text of a string (or the digits of a big integer)
// into `bits`, which holds nothing. `arena` null: on the heap.
void set_text(ValueBits& bits, std::string_view text, Kind kind, Arena* arena, std::uint8_t flags) {
  // Only strings go inline. Integer text goes out of line whatever its length, so kOutOfLine on an
  // integer is what tells digits from a 64-bit number.
  if (kind == Kind::String && text.size() <= L::kInlineString) {
    std::memset(bits.bytes, 0, sizeof bits.bytes);
    if (!text.empty()) std::memcpy(bits.bytes, text.data(), text.size());
    // Byte 14 holds the length of inline text; text_of reads it back from there.
    bits.bytes[14] = static_cast<unsigned char>(text.size());
    bits.tag = static_cast<std::uint8_t>(L::tag_of(kind) | (flags & L::kSlot));
    return;
  }
  const std::uint32_t size = checked_count(text.size());
  // Both steps that can throw come before `bits` is changed, so a failure leaves it as it was.
  unsigned char* at = allocate(arena, size);
  if (size != 0) std::memcpy(at, text.data(), size);
  std::memset(bits.bytes, 0, sizeof bits.bytes);
  L::set_pointer(bits, at);
  L::set_count(bits, size);
  bits.tag = static_cast<std::uint8_t>(L::tag_of(kind) | L::kOutOfLine |
                                       (arena != nullptr ? L::kInArena : 0) | (flags & L::kSlot));
}

// For inline text the view points into `bits` itself, so it holds only while those bits stay where
// they are and unchanged.
std::string_view text_of(const ValueBits& bits) {
  if ((bits.tag & L::kOutOfLine) != 0) {
    return std::string_view(reinterpret_cast<const char*>(L::pointer(bits)), L::count(bits));
  }
  return std::string_view(reinterpret_cast<const char*>(bits.bytes), bits.bytes[14]);
}

// ---- keys --------------------------------------------------------------------

void make_key(Key& key, std::string_view text, Arena* arena) {
  // A short key is held whole in the key's own word and needs no memory; a longer one gets a
  // block, and the word then refers to it.
  if (text.size() <= Key::kInlineSize) {
    L::set_key_word(key, L::inline_key_word(text));
    return;
  }
  // Called only for its exception, since the length of a long key has to fit 32 bits too.
  checked_count(text.size());
  unsigned char* block = allocate(arena, L::long_key_bytes(text.size()));
  L::set_key_word(key, L::write_long_key(block, text));
}

// For keys of heap objects only: the block of a long key in a document belongs to the arena and
// must not reach std::free.
void free_heap_key(const Key& key) {
  if (!L::key_is_inline(key)) {
    const std::uint64_t w = L::key_word(key);
    void* block;
    // The word of a long key is the address of its block, copied back here byte for byte.
    std::memcpy(&block, &w, sizeof block);
    std::free(block);
  }
}

// ---- the object index ------------------------------------------------------

template <typename Entry>
std::ptrdiff_t probe(const unsigned char* index, std::size_t slots, const Member* members,
                     std::string_view key, std::uint64_t hash) {
  const Entry* table = reinterpret_cast<const Entry*>(index);
  // The mask wraps only if `slots` is a power of two. With 8 slots a hash of 15 starts at slot 7
  // and goes on at slot 0. An entry is a position plus one, so 0 marks an empty slot and ends the
  // search; at least one slot must therefore stay empty, or a search for an absent key would not
  // end.
  const std::size_t mask = slots - 1;
  if (key.size() <= Key::kInlineSize) {
    // A short key is its word, so one integer comparison per candidate decides, without touching
    // the text.
    const std::uint64_t word = L::inline_key_word(key);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const Entry entry = table[slot];
      if (entry == 0) return -1;
      if (L::key_word(members[entry - 1].first) == word) return static_cast<std::ptrdiff_t>(entry - 1);
    }
  }
  // A long key cannot equal an inline one, so inline candidates are passed over before any text is
  // compared.
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Entry entry = table[slot];
    if (entry == 0) return -1;
    const Key& candidate = members[entry - 1].first;
    if (!L::key_is_inline(candidate) && candidate.view() == key)
      return static_cast<std::ptrdiff_t>(entry - 1);
  }
}

std::ptrdiff_t index_find(unsigned char* rep, std::size_t capacity, std::string_view key,
                          std::uint64_t hash) {
  const unsigned char* index = L::index_of(rep, capacity);
  const std::size_t slots = L::index_slots(capacity);
  const Member* members = L::members(rep);
  // The entry width follows from the capacity alone. Lookup and insertion must choose the same
  // type for it, or they would read each other's entries wrongly.
  switch (L::index_width(capacity)) {
    case 1:
      return probe<std::uint8_t>(index, slots, members, key, hash);
    case 2:
      return probe<std::uint16_t>(index, slots, members, key, hash);
    default:
      return probe<std::uint32_t>(index, slots, members, key, hash);
  }
}

// Takes the first empty slot from the hash onwards and stores position + 1, so member 0 is entered
// as 1. It does not look for an equal key: the caller must know that the key is new.
template <typename Entry>
void insert_entry(unsigned char* index, std::size_t slots, std::uint64_t hash, std::size_t position) {
  Entry* table = reinterpret_cast<Entry*>(index);
  const std::size_t mask = slots - 1;
  std::size_t slot = hash & mask;
  while (table[slot] != 0) slot = (slot + 1) & mask;
  table[slot] = static_cast<Entry>(position + 1);
}

// Reads the key back from the member at `position`, so that member has to be written before it is
// entered.
void index_insert(unsigned char* rep, std::size_t capacity, std::size_t position) {
  unsigned char* index = L::index_of(rep, capacity);
  const std::size_t slots = L::index_slots(capacity);
  const Key& key = L::members(rep)[position].first;
  const std::uint64_t hash = L::hash_text(key.data(), key.size());
  switch (L::index_width(capacity)) {
    case 1:
      return insert_entry<std::uint8_t>(index, slots, hash, position);
    case 2:
      return insert_entry<std::uint16_t>(index, slots, hash, position);
    default:
      return insert_entry<std::uint32_t>(index, slots, hash, position);
  }
}

void rebuild_index(unsigned char* rep, std::size_t capacity, std::size_t size) {
  if (!L::has_index(capacity)) return;
  // Zero means empty, so clearing the table drops all old entries before the first `size` members
  // are entered again.
  std::memset(L::index_of(rep, capacity), 0, L::index_slots(capacity) * L::index_width(capacity));
  for (std::size_t i = 0; i < size; ++i) index_insert(rep, capacity, i);
}

// ---- owning and freeing ------------------------------------------------------

bool owns(const ValueBits& bits) { return L::owns(bits); }

// Declared early because release_bits and free_heap_tree call each other.
void free_heap_tree(unsigned char* rep, std::uint32_t count, bool object) noexcept;

// Frees what `bits` owns (the caller has checked that it owns something).
void release_bits(ValueBits& bits) noexcept {
  // Three cases follow: a document's top deletes the arena, and with it the storage these bits
  // point to; heap text is a single block; a heap container is freed with all it holds. The bits
  // are not reset, so the caller must overwrite them or let them go.
  const std::uint8_t tag = bits.tag;
  if ((tag & L::kInArena) != 0) {
    // Only the top of a document owns something: the arena.
    delete L::rep_arena(L::pointer(bits));
    return;
  }
  if ((tag & L::kOutOfLine) != 0) {
    std::free(L::pointer(bits));
    return;
  }
  // An empty heap container may have no storage yet, hence the test of the pointer.
  if (unsigned char* rep = L::pointer(bits))
    free_heap_tree(rep, L::count(bits), L::kind_of(tag) == Kind::Object);
}

// A heap container and everything in it. Nested heap containers are freed
// from a stack of this call's own, 64 levels at a time, so that the depth of
// a value costs a few stack frames per 64 levels rather than one each.
void free_heap_tree(unsigned char* rep, std::uint32_t count, bool object) noexcept {
  // One container being freed: its storage, its element count, the next element to look at, and
  // whether its elements are members with keys.
  struct Frame {
    unsigned char* rep;
    std::uint32_t count;
    std::uint32_t next;
    bool object;
  };
  constexpr std::size_t kLevels = 64;
  Frame stack[kLevels];
  std::size_t depth = 0;
  stack[depth++] = Frame{rep, count, 0, object};
  while (depth > 0) {
    Frame& frame = stack[depth - 1];
    // The storage is freed only once its last element is done, since the elements are read from it
    // until then.
    if (frame.next == frame.count) {
      std::free(frame.rep);
      --depth;
      continue;
    }
    const std::uint32_t i = frame.next++;
    ValueBits* element;
    if (frame.object) {
      Member& member = L::members(frame.rep)[i];
      // The key goes first and unconditionally, because the test below may skip the value of the
      // member.
      free_heap_key(member.first);
      element = &L::bits(member.second);
    } else {
      element = &L::bits(L::items(frame.rep)[i]);
    }
    if (!owns(*element)) continue;
    const std::uint8_t tag = element->tag;
    unsigned char* inner = L::pointer(*element);
    // Only heap containers with storage get a frame. Text, and the top of a document held in a
    // heap container, go to release_bits.
    if (L::is_container_tag(tag) && (tag & L::kInArena) == 0 && inner != nullptr) {
      const bool inner_object = L::kind_of(tag) == Kind::Object;
      if (depth < kLevels) {
        stack[depth++] = Frame{inner, L::count(*element), 0, inner_object};
      } else {
        // The stack is full, so a nested call starts with a fresh one. Containers nested 200 deep
        // take four calls, for levels 1 to 64, 65 to 128, 129 to 192 and 193 to 200.
        free_heap_tree(inner, L::count(*element), inner_object);
      }
    } else {
      release_bits(*element);
    }
  }
}

// ---- copying ---------------------------------------------------------------------

// Copies one value into `dst` (which holds nothing): scalars and text
// whole; a container gets storage for all its elements, its keys and its
// index, with every element null, for the caller to fill. `arena` null:
// on the heap. `flags`: kSlot for an element of a document's container.
// Returns whether `dst` is a container with elements to fill.
bool copy_node(const ValueBits& src, ValueBits& dst, Arena* arena, std::uint8_t flags) {
  const std::uint8_t tag = src.tag;
  const Kind kind = L::kind_of(tag);
  if (!L::has_storage(tag)) {
    dst = src;
    // Flags about the source's place and ownership are dropped: whether the copy is a slot depends
    // on where it goes, which `flags` says.
    dst.tag = static_cast<std::uint8_t>((tag & (L::kKindBits | L::kOutOfLine)) | flags);
    return false;
  }
  if (!L::is_container_tag(tag)) {
    set_text(dst, text_of(src), kind, arena, flags);
    return false;
  }
  const std::uint32_t count = L::count(src);
  const bool object = kind == Kind::Object;
  L::clear(dst, static_cast<std::uint8_t>(L::tag_of(kind) | flags | (arena != nullptr ? L::kInArena : 0)));
  // An empty container gets no storage. In an arena its pointer still has to lead to the arena,
  // because growing it, or freeing it as a document's top, finds the arena through that pointer.
  if (count == 0) {
    if (arena != nullptr) L::set_pointer(dst, arena->self_reference());
    return false;
  }
  // Sized by the count and not by the source's capacity, so spare room in the source is not
  // copied.
  const std::size_t capacity = L::representable_capacity(count);
  const std::size_t bytes = object ? L::object_rep_bytes(capacity) : L::array_rep_bytes(capacity);
  unsigned char* rep = allocate(arena, bytes);
  L::set_rep_arena(rep, arena);
  const std::uint8_t element_tag = arena != nullptr ? L::kSlot : 0;
  const unsigned char* src_rep = L::pointer(src);
  if (object) {
    const Member* from = L::members(const_cast<unsigned char*>(src_rep));
    Member* to = L::members(rep);
    for (std::uint32_t i = 0; i < count; ++i) {
      // Keys first, each in place before the next can fail, so that a heap
      // copy cut short by a failed allocation frees exactly what it holds.
      L::clear(L::bits(to[i].second), element_tag);
      L::set_key_word(to[i].first, L::inline_key_word({}));
    }
    // The storage is attached while the count is still 0, so from here on `dst` can be freed if a
    // key fails to allocate.
    L::set_pointer(dst, rep);
    L::set_capacity(dst, capacity);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (L::key_is_inline(from[i].first)) {
        L::set_key_word(to[i].first, L::key_word(from[i].first));
      } else {
        make_key(to[i].first, from[i].first.view(), arena);
      }
      // The count grows with the keys written, for the same reason.
      L::set_count(dst, i + 1);
    }
    const std::size_t src_capacity = L::capacity(src);
    if (L::has_index(capacity)) {
      // Index entries are positions, and a key's slot depends only on its text and the table size.
      // With equal capacities and the same member order the table can be copied as it is;
      // otherwise the keys are entered anew.
      if (src_capacity == capacity) {
        std::memcpy(L::index_of(rep, capacity), L::index_of(const_cast<unsigned char*>(src_rep), capacity),
                    L::index_slots(capacity) * L::index_width(capacity));
      } else {
        rebuild_index(rep, capacity, count);
      }
    }
  } else {
    Value* to = L::items(rep);
    // Elements are null before the count covers them, so a copy that stops half way can be freed
    // like a finished one.
    for (std::uint32_t i = 0; i < count; ++i) L::clear(L::bits(to[i]), element_tag);
    L::set_pointer(dst, rep);
    L::set_capacity(dst, capacity);
    L::set_count(dst, count);
  }
  return true;
}

// Copies `src` and everything in it into `dst` (which holds nothing), with
// a stack of its own instead of recursion.
void copy_value(const ValueBits& src, ValueBits& dst, Arena* arena, std::uint8_t flags) {
  if (!copy_node(src, dst, arena, flags)) return;
  // A pair of containers being copied: `from` and `to` are their storages and `next` the element
  // to copy next. The target was sized by copy_node and does not grow, so these pointers hold
  // throughout.
  struct Frame {
    const unsigned char* from;
    unsigned char* to;
    std::uint32_t count;
    std::uint32_t next;
    bool object;
  };
  std::vector<Frame> stack;
  stack.push_back(
      Frame{L::pointer(src), L::pointer(dst), L::count(dst), 0, L::kind_of(src.tag) == Kind::Object});
  const std::uint8_t element_flags = arena != nullptr ? L::kSlot : 0;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.count) {
      stack.pop_back();
      continue;
    }
    const std::uint32_t i = frame.next++;
    unsigned char* from = const_cast<unsigned char*>(frame.from);
    const ValueBits& source = frame.object ? L::bits(L::members(from)[i].second) : L::bits(L::items(from)[i]);
    ValueBits& target =
        frame.object ? L::bits(L::members(frame.to)[i].second) : L::bits(L::items(frame.to)[i]);
    // `frame` may dangle after the push, as the vector can move. `source` and `target` refer to
    // element storage, not to the stack, so they are not affected.
    if (copy_node(source, target, arena, element_flags)) {
      stack.push_back(Frame{L::pointer(source), L::pointer(target), L::count(target), 0,
                            L::kind_of(source.tag) == Kind::Object});
    }
  }
}

// ---- moving ------------------------------------------------------------------

// Moves `src` into `dst`, which holds nothing. `emptied` is the tag `src`
// is left with (null, or the empty container of its kind).
void move_construct(ValueBits& dst, ValueBits& src, std::uint8_t emptied) {
  const std::uint8_t tag = src.tag;
  if (L::is_document_part(tag)) {
    // Out of a document: a copy of one's own; the document stays as it is.
    L::clear(dst, 0);
    copy_value(src, dst, nullptr, 0);
    return;
  }
  // What is left is a value of its own or one without memory, and the bits alone carry it,
  // ownership included. The source must then be emptied, or two values would own the same memory.
  dst = src;
  dst.tag = static_cast<std::uint8_t>(tag & ~L::kSlot);
  // The source keeps its kSlot flag: its contents leave, but it is still an element of its
  // document.
  L::clear(src, static_cast<std::uint8_t>(emptied | (tag & L::kSlot)));
}

void move_assign(ValueBits& dst, ValueBits& src, std::uint8_t emptied) {
  if (&dst == &src) return;
  const std::uint8_t tag = src.tag;
  if ((dst.tag & L::kSlot) != 0) {
    // A slot of a document takes values of the same document, or values
    // that need no memory; anything else must go in through its container.
    assert((!L::has_storage(tag) || L::is_document_part(tag)) &&
           "a value with memory of its own assigned to a document's slot; use the container's set or "
           "push_back");
    // Taken and emptied before `dst` is released, since `src` may lie inside the value being
    // replaced.
    ValueBits taken = src;
    L::clear(src, static_cast<std::uint8_t>(emptied | (tag & L::kSlot)));
    if (owns(dst)) release_bits(dst);
    dst = taken;
    dst.tag = static_cast<std::uint8_t>(tag | L::kSlot);
    return;
  }
  // The copy is finished before `dst` is released. That keeps `dst` intact if the copy throws, and
  // makes it possible to assign a document's own element to its top, where the release deletes the
  // arena `src` lies in.
  if (L::is_document_part(tag)) {
    Value copy;
    copy_value(src, L::bits(copy), nullptr, 0);
    if (owns(dst)) release_bits(dst);
    dst = L::bits(copy);
    // The memory now belongs to `dst`, so the local value must not free it on leaving.
    L::clear(L::bits(copy), 0);
    return;
  }
  // Taken first: `src` may live inside what `dst` owns.
  ValueBits taken = src;
  taken.tag = static_cast<std::uint8_t>(tag & ~L::kSlot);
  L::clear(src, static_cast<std::uint8_t>(emptied | (tag & L::kSlot)));
  if (owns(dst)) release_bits(dst);
  dst = taken;
}

// Puts `value` (of its own: on the heap, the top of a document, or without
// memory) into `slot`, which holds nothing, of a container held in `arena`
// (null: on the heap).
void place(ValueBits& slot, Value&& value, Arena* arena) {
  ValueBits& bits = L::bits(value);
  const std::uint8_t tag = bits.tag;
  // A heap container can hold each kind of value by its bits: heap memory, and a whole document
  // with its arena, simply change owner.
  if (arena == nullptr) {
    slot = bits;
    slot.tag = static_cast<std::uint8_t>(tag & ~L::kSlot);
    L::clear(bits, 0);
    return;
  }
  if (!L::has_storage(tag)) {
    slot = bits;
    slot.tag = static_cast<std::uint8_t>(tag | L::kSlot);
    L::clear(bits, 0);
    return;
  }
  if ((tag & L::kRoot) != 0) {
    // Another document: this one takes over its arena, and its values stay
    // where they are.
    std::unique_ptr<Arena> taken(L::rep_arena(L::pointer(bits)));
    slot = bits;
    // Without kRoot the slot no longer owns the arena. Its storage still names that arena, and
    // later growth allocates from it, so the adopted arena has to live as long as the adopting
    // one.
    slot.tag = static_cast<std::uint8_t>((tag & ~L::kRoot) | L::kSlot);
    L::clear(bits, 0);
    arena->adopt(std::move(taken));
    return;
  }
  // On the heap: copied in; `value` frees its own when it goes.
  L::clear(slot, L::kSlot);
  copy_value(bits, slot, arena, L::kSlot);
}

// The emptied tags of the three classes.
constexpr std::uint8_t kNullTag = L::tag_of(Kind::Null);
// Moved-from arrays and objects stay empty containers of their kind, so Array and Object never
// turn into a null.
constexpr std::uint8_t kArrayTag = L::tag_of(Kind::Array);
constexpr std::uint8_t kObjectTag = L::tag_of(Kind::Object);

}  // namespace

std::ostream& operator<<(std::ostream& out, const Key& key) { return out << key.view(); }

// ---- Value -----------------------------------------------------------------------

Value::Value(Value&& other) { move_construct(bits_, other.bits_, kNullTag); }

// A move can allocate and throw: a value that is part of a document is copied out, not taken.
Value& Value::operator=(Value&& other) {
  move_assign(bits_, other.bits_, kNullTag);
  return *this;
}

// Does no check of its own, so it may be called only when the bits own something.
void Value::release() noexcept { release_bits(bits_); }

Value Value::boolean(bool b) {
  Value v;
  v.bits_.bytes[0] = b ? 1 : 0;
  v.bits_.tag = L::tag_of(Kind::Bool);
  return v;
}

Value Value::integer(std::int64_t i) {
  Value v;
  std::memcpy(v.bits_.bytes, &i, sizeof i);
  v.bits_.tag = L::tag_of(Kind::Integer);
  return v;
}

// Expects an optional minus and decimal digits. The sign and leading zeros are settled first, so
// "-007" becomes "-7" and "-000" becomes plain 0, with no negative zero.
Value Value::integer_from_digits(std::string_view digits) {
  bool negative = !digits.empty() && digits.front() == '-';
  std::string_view magnitude = negative ? digits.substr(1) : digits;
  while (magnitude.size() > 1 && magnitude.front() == '0') magnitude.remove_prefix(1);
  if (magnitude == "0") return integer(0);

  std::string canonical;
  canonical.reserve(magnitude.size() + 1);
  if (negative) canonical.push_back('-');
  canonical.append(magnitude);

  std::int64_t small = 0;
  // from_chars reports numbers outside 64 bits as out of range. 9223372036854775807 is stored as a
  // number, while 9223372036854775808 falls through and is kept as digits.
  auto [end, ec] = std::from_chars(canonical.data(), canonical.data() + canonical.size(), small);
  if (ec == std::errc() && end == canonical.data() + canonical.size()) return integer(small);

  Value v;
  set_text(v.bits_, canonical, Kind::Integer, nullptr, 0);
  return v;
}

Value Value::real(double d) {
  Value v;
  std::memcpy(v.bits_.bytes, &d, sizeof d);
  v.bits_.tag = L::tag_of(Kind::Real);
  return v;
}

Value Value::string(std::string_view utf8) {
  Value v;
  set_text(v.bits_, utf8, Kind::String, nullptr, 0);
  return v;
}

Value Value::array() {
  Value v;
  v.bits_.tag = kArrayTag;
  return v;
}

Value Value::array(Array items) {
  Value v;
  // The parameter was made by a move, so it is never part of a document, and its bits can be taken
  // as they are. Clearing it keeps its destructor from freeing them.
  v.bits_ = items.bits_;
  L::clear(items.bits_, kArrayTag);
  return v;
}

Value Value::object() {
  Value v;
  v.bits_.tag = kObjectTag;
  return v;
}

Value Value::object(Object members) {
  Value v;
  v.bits_ = members.bits_;
  // As for arrays: the bits have a new owner, and the parameter must give up the old claim.
  L::clear(members.bits_, kObjectTag);
  return v;
}

std::string Value::integer_digits() const {
  if ((bits_.tag & kOutOfLine) != 0) return std::string(text_of(bits_));
  // The longest 64-bit integer, -9223372036854775808, has 20 characters, so the conversion cannot
  // run out of room.
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, as_int64());
  (void)ec;
  return std::string(buffer, end);
}

// The copy is on the heap with no arena, so it outlives the document this value may be part of.
Value Value::clone() const {
  Value copy;
  copy_value(bits_, copy.bits_, nullptr, 0);
  return copy;
}

Value Value::clone_document() const {
  // A scalar has no elements to put in an arena, so a plain copy does.
  if (!is_container()) return clone();
  auto arena = std::make_unique<Arena>();
  Value copy;
  copy_value(bits_, copy.bits_, arena.get(), 0);
  // Ownership is marked last. Until then the copy owns nothing, and if copying throws, only the
  // unique_ptr frees the arena.
  copy.bits_.tag = static_cast<std::uint8_t>(copy.bits_.tag | kRoot);
  arena.release();  // the copy owns it now
  return copy;
}

std::size_t Value::document_memory() const {
  // Only the top of a document answers for its arena; parts of it and heap values report 0.
  if ((bits_.tag & kRoot) == 0) return 0;
  return L::rep_arena(L::pointer(bits_))->reserved_bytes();
}

bool Value::identical(const Value& other) const {
  // Two containers of the same kind and size being compared side by side, with `next` the element
  // to compare next.
  struct Frame {
    const Value* a;
    const Value* b;
    std::uint32_t count;
    std::uint32_t next;
    bool object;
  };
  std::vector<Frame> stack;
  // Compares one pair; pushes a frame for two containers of equal size.
  const auto compare = [&stack](const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
      case Kind::Null:
        return true;
      case Kind::Bool:
        return a.as_bool() == b.as_bool();
      case Kind::Integer:
        // integer_from_digits keeps digits only for numbers that do not fit 64 bits, so one number
        // in each form means two different numbers.
        if (a.is_small_integer() != b.is_small_integer()) return false;
        return a.is_small_integer() ? a.as_int64() == b.as_int64() : a.as_string() == b.as_string();
      case Kind::Real: {
        const double x = a.as_real();
        const double y = b.as_real();
        // Compared by bytes, not by ==: a NaN is identical to one with the same bits, while 0.0
        // and -0.0 differ.
        return std::memcmp(&x, &y, sizeof x) == 0;
      }
      case Kind::String:
        return a.as_string() == b.as_string();
      case Kind::Array:
      case Kind::Object: {
        // Unequal sizes settle it without a look at the elements, and empty containers need no
        // frame.
        const std::uint32_t count = L::count(a.bits_);
        if (count != L::count(b.bits_)) return false;
        if (count != 0) stack.push_back(Frame{&a, &b, count, 0, a.is_object()});
        return true;
      }
    }
    return false;
  };
  if (!compare(*this, other)) return false;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.count) {
      stack.pop_back();
      continue;
    }
    const std::uint32_t i = frame.next++;
    const Value* x;
    const Value* y;
    if (frame.object) {
      const Member& m = frame.a->as_object().members()[i];
      const Member& n = frame.b->as_object().members()[i];
      // Members are compared by position, so objects with the same members in another order are
      // not identical.
      if (m.first.view() != n.first.view()) return false;
      x = &m.second;
      y = &n.second;
    } else {
      x = &frame.a->as_array()[i];
      y = &frame.b->as_array()[i];
    }
    // The frame may move when compare pushes; it is not used after this.
    if (!compare(*x, *y)) return false;
  }
  return true;
}

// ---- Array -----------------------------------------------------------------------

Array::Array() noexcept { L::clear(bits_, kArrayTag); }

Array::~Array() {
  // An array that is part of a document owns nothing and leaves its memory to the arena.
  if (owns(bits_)) release_bits(bits_);
}

Array::Array(Array&& other) { move_construct(bits_, other.bits_, kArrayTag); }

Array& Array::operator=(Array&& other) {
  move_assign(bits_, other.bits_, kArrayTag);
  return *this;
}

Array Array::clone() const {
  Array copy;
  copy_value(bits_, copy.bits_, nullptr, 0);
  return copy;
}

std::size_t Array::capacity() const { return L::capacity(bits_); }

namespace {

// Makes room for at least `wanted` elements in `bits` (an array).
void grow_array(ValueBits& bits, std::size_t wanted) {
  const std::size_t capacity = L::capacity(bits);
  if (wanted <= capacity) return;
  checked_count(wanted);
  // Doubling keeps repeated appends cheap. From 0 the first step gives 4, then 8; asking for 10
  // with a capacity of 4 passes over the doubled 8 and takes 10, before representable_capacity
  // settles the value that can be stored.
  std::size_t grown = capacity < 4 ? 4 : capacity * 2;
  if (grown < wanted) grown = wanted;
  grown = L::representable_capacity(grown);
  const std::size_t bytes = checked_bytes(grown, sizeof(Value), L::kRepHeader);
  const std::size_t count = L::count(bits);
  unsigned char* old_rep = L::pointer(bits);
  unsigned char* rep;
  if ((bits.tag & L::kInArena) != 0) {
    Arena* arena = L::rep_arena(old_rep);
    // The old block is not given back; it stays in the arena until that is deleted.
    rep = static_cast<unsigned char*>(arena->allocate(bytes));
    L::set_rep_arena(rep, arena);
    if (count != 0) std::memcpy(rep + L::kRepHeader, old_rep + L::kRepHeader, count * sizeof(Value));
  } else {
    // Values move by their bytes, so the heap block can be moved as a whole.
    rep = static_cast<unsigned char*>(std::realloc(old_rep, bytes));
    // A failed realloc leaves the old block alone, and `bits` still points to it, so the array is
    // unchanged.
    if (rep == nullptr) throw std::bad_alloc();
    // Needed when there was no block before: realloc then acts as malloc, and the header is not
    // yet set.
    L::set_rep_arena(rep, nullptr);
  }
  L::set_pointer(bits, rep);
  L::set_capacity(bits, grown);
}

}  // namespace

void Array::reserve(std::size_t count) { grow_array(bits_, count); }

void Array::push_back(Value value) { emplace_back(std::move(value)); }

// The value is passed by value, so even one moved from this array has left it before the storage
// can move. The returned reference holds until the next growth.
Value& Array::emplace_back(Value value) {
  const std::size_t count = size();
  grow_array(bits_, count + 1);
  Value& slot = data()[count];
  place(L::bits(slot), std::move(value), L::arena_of(bits_));
  // Counted only once the value is in place: if place throws, the unfinished slot is not part of
  // the array.
  L::set_count(bits_, static_cast<std::uint32_t>(count + 1));
  return slot;
}

// The array must not be empty, as back() and size() - 1 both rely on a last element.
void Array::pop_back() {
  Value& last = back();
  if (owns(L::bits(last))) release_bits(L::bits(last));
  L::set_count(bits_, static_cast<std::uint32_t>(size() - 1));
}

Value* Array::insert(Value* at, Value value) {
  // Turned into an index first, because growing may move the storage and leave `at` pointing into
  // the old block.
  const std::size_t position = static_cast<std::size_t>(at - begin());
  const std::size_t count = size();
  grow_array(bits_, count + 1);
  Value* items = data();
  // With 5 elements and position 2, elements 2 to 4 move to 3 to 5. Their bits move without
  // constructors, so ownership moves with them.
  std::memmove(static_cast<void*>(items + position + 1), static_cast<const void*>(items + position),
               (count - position) * sizeof(Value));
  // The gap still holds the bits of the element that moved up; they are cleared so that two slots
  // do not claim the same memory.
  L::clear(L::bits(items[position]), 0);
  try {
    place(L::bits(items[position]), std::move(value), L::arena_of(bits_));
  } catch (...) {
    // Closes the gap again. The count has not changed yet, so the array is back to its old
    // elements, perhaps with more capacity.
    std::memmove(static_cast<void*>(items + position), static_cast<const void*>(items + position + 1),
                 (count - position) * sizeof(Value));
    throw;
  }
  L::set_count(bits_, static_cast<std::uint32_t>(count + 1));
  return items + position;
}

// Releases the elements in [first, last) and slides the rest down: with 6 elements, erasing 1 and
// 2 moves elements 3 to 5 to 1 to 3 and leaves 4. Capacity is kept.
Value* Array::erase(Value* first, Value* last) {
  Value* items = data();
  const std::size_t count = size();
  const std::size_t from = static_cast<std::size_t>(first - items);
  const std::size_t to = static_cast<std::size_t>(last - items);
  for (std::size_t i = from; i < to; ++i) {
    if (owns(L::bits(items[i]))) release_bits(L::bits(items[i]));
  }
  if (to != from) {
    std::memmove(static_cast<void*>(items + from), static_cast<const void*>(items + to),
                 (count - to) * sizeof(Value));
    L::set_count(bits_, static_cast<std::uint32_t>(count - (to - from)));
  }
  // An array without storage has no element to point at, so null is returned.
  return items == nullptr ? nullptr : items + from;
}

void Array::clear() { erase(begin(), end()); }

// ---- Object ----------------------------------------------------------------------

Object::Object() noexcept { L::clear(bits_, kObjectTag); }

Object::~Object() {
  if (owns(bits_)) release_bits(bits_);
}

Object::Object(Object&& other) { move_construct(bits_, other.bits_, kObjectTag); }

Object& Object::operator=(Object&& other) {
  move_assign(bits_, other.bits_, kObjectTag);
  return *this;
}

Object Object::clone() const {
  Object copy;
  copy_value(bits_, copy.bits_, nullptr, 0);
  return copy;
}

// An emptied object may keep the capacity for an index, but has no member to look up, so it
// reports none.
bool Object::has_index() const { return L::count(bits_) != 0 && L::has_index(L::capacity(bits_)); }

std::size_t Object::key_hash(std::string_view key) { return L::hash_text(key.data(), key.size()); }

namespace {

// `hashed` says whether `hash` is already the key's hash; if not, it is computed here, and only
// when there is an index to use it. Without an index the members are searched in order.
std::ptrdiff_t position_of(const ValueBits& bits, std::string_view key, std::uint64_t hash, bool hashed) {
  const std::uint32_t count = L::count(bits);
  // Must come before the storage is touched, since an empty object may have none.
  if (count == 0) return -1;
  unsigned char* rep = L::pointer(bits);
  const std::size_t capacity = L::capacity(bits);
  if (L::has_index(capacity)) {
    return index_find(rep, capacity, key, hashed ? hash : L::hash_text(key.data(), key.size()));
  }
  const Member* members = L::members(rep);
  if (key.size() <= Key::kInlineSize) {
    const std::uint64_t word = L::inline_key_word(key);
    for (std::uint32_t i = 0; i < count; ++i)
      if (L::key_word(members[i].first) == word) return i;
    return -1;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const Key& candidate = members[i].first;
    if (!L::key_is_inline(candidate) && candidate.view() == key) return i;
  }
  return -1;
}

// Makes room for at least `wanted` members in `bits` (an object), with
// the index rebuilt for the new capacity.
void grow_object(ValueBits& bits, std::size_t wanted) {
  const std::size_t capacity = L::capacity(bits);
  if (wanted <= capacity) return;
  checked_count(wanted);
  std::size_t grown = capacity < 4 ? 4 : capacity * 2;
  if (grown < wanted) grown = wanted;
  grown = L::representable_capacity(grown);
  // Called only to throw if the size would overflow; the real size, with the index, comes from
  // object_rep_bytes.
  checked_bytes(grown, sizeof(Member) + 8, L::kRepHeader);
  const std::size_t bytes = L::object_rep_bytes(grown);
  const std::size_t count = L::count(bits);
  unsigned char* old_rep = L::pointer(bits);
  Arena* arena = L::arena_of(bits);
  // Always a new block, not a realloc, because the index has to be laid out again for the new
  // capacity. Nothing has changed yet if the allocation throws.
  unsigned char* rep = allocate(arena, bytes);
  L::set_rep_arena(rep, arena);
  // Keys and values move by their bytes, so long keys and nested containers stay where they are
  // and only their owner's address changes.
  if (count != 0) std::memcpy(rep + L::kRepHeader, old_rep + L::kRepHeader, count * sizeof(Member));
  if (arena == nullptr) std::free(old_rep);
  L::set_pointer(bits, rep);
  L::set_capacity(bits, grown);
  rebuild_index(rep, grown, count);
}

}  // namespace

const Value* Object::find(std::string_view key) const {
  const std::ptrdiff_t i = position_of(bits_, key, 0, false);
  return i < 0 ? nullptr : &L::members(L::pointer(bits_))[i].second;
}

Value* Object::find(std::string_view key) { return const_cast<Value*>(std::as_const(*this).find(key)); }

// Saves hashing the key again when one key is looked up in several objects. `hash` must come from
// key_hash for this same key, or an indexed object may miss a member it holds.
const Value* Object::find(std::string_view key, std::size_t hash) const {
  const std::ptrdiff_t i = position_of(bits_, key, hash, true);
  return i < 0 ? nullptr : &L::members(L::pointer(bits_))[i].second;
}

std::size_t Object::position(std::string_view key) const {
  const std::ptrdiff_t i = position_of(bits_, key, 0, false);
  return i < 0 ? npos : static_cast<std::size_t>(i);
}

// An existing key keeps its position and gets the new value; a new key goes last. Either way place
// fits the value to the memory of the object.
void Object::set(std::string_view key, Value value) {
  Arena* arena = L::arena_of(bits_);
  const std::ptrdiff_t existing = position_of(bits_, key, 0, false);
  if (existing >= 0) {
    ValueBits& slot = L::bits(L::members(L::pointer(bits_))[existing].second);
    if (owns(slot)) release_bits(slot);
    // Null before the new value is placed, so that a failure there does not leave bits whose
    // memory is already freed.
    L::clear(slot, arena != nullptr ? L::kSlot : 0);
    place(slot, std::move(value), arena);
    return;
  }
  const std::size_t count = size();
  grow_object(bits_, count + 1);
  unsigned char* rep = L::pointer(bits_);
  Member& member = L::members(rep)[count];
  make_key(member.first, key, arena);
  L::clear(L::bits(member.second), 0);
  try {
    place(L::bits(member.second), std::move(value), arena);
  } catch (...) {
    // The member is not counted yet, so nobody else would free its key. In a document the key's
    // block stays with the arena.
    if (arena == nullptr) free_heap_key(member.first);
    throw;
  }
  L::set_count(bits_, static_cast<std::uint32_t>(count + 1));
  const std::size_t capacity = L::capacity(bits_);
  // Entered last, when the member is complete: index_insert reads the key from its place.
  if (L::has_index(capacity)) index_insert(rep, capacity, count);
}

void Object::erase(const std::vector<std::string>& keys) {
  if (keys.empty() || empty()) return;
  // Views into `keys`, so no text is copied, and one pass over the members serves all of them.
  // Keys the object does not hold are ignored.
  std::unordered_set<std::string_view> doomed(keys.begin(), keys.end());
  const bool heap = (bits_.tag & L::kInArena) == 0;
  unsigned char* rep = L::pointer(bits_);
  Member* members = L::members(rep);
  const std::size_t count = size();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (doomed.count(members[i].first.view()) != 0) {
      ValueBits& value = L::bits(members[i].second);
      if (owns(value)) release_bits(value);
      if (heap) free_heap_key(members[i].first);
      continue;
    }
    // Closes the gaps while keeping the order. Erasing b from a, b, c, d moves c to position 1 and
    // d to 2, and `kept` ends at 3.
    if (kept != i) std::memcpy(static_cast<void*>(&members[kept]), &members[i], sizeof(Member));
    ++kept;
  }
  if (kept == count) return;
  L::set_count(bits_, static_cast<std::uint32_t>(kept));
  // Later members have new positions, so the old index entries would point at the wrong ones.
  rebuild_index(rep, L::capacity(bits_), kept);
}

// ---- copies into a container -----------------------------------------------------

void ValueLayout::replace_with_copy(const ValueBits& container, Value& slot, const Value& source) {
  Arena* arena = arena_of(container);
  ValueBits& bits = L::bits(slot);
  if (owns(bits)) release_bits(bits);
  const std::uint8_t flags = arena != nullptr ? kSlot : 0;
  clear(bits, flags);
  copy_value(L::bits(source), bits, arena, flags);
}

// `source` must not be an element of `array`, since growing may move the elements before the copy
// is made. The copy goes straight into the array's own memory, without a temporary on the heap.
void ValueLayout::append_copy(Array& array, const Value& source) {
  ValueBits& bits = L::bits(array);
  const std::size_t count = L::count(bits);
  grow_array(bits, count + 1);
  Arena* arena = arena_of(bits);
  const std::uint8_t flags = arena != nullptr ? kSlot : 0;
  ValueBits& slot = L::bits(array.data()[count]);
  clear(slot, flags);
  copy_value(L::bits(source), slot, arena, flags);
  set_count(bits, static_cast<std::uint32_t>(count + 1));
}

void ValueLayout::set_copy(Object& object, std::string_view key, const Value& source) {
  if (Value* existing = object.find(key)) {
    replace_with_copy(L::bits(object), *existing, source);
    return;
  }
  // A null member first, then the copy in its place: the key is written
  // once, and a failed copy leaves a null member rather than a broken one.
  object.set(key, Value());
  // set puts a new key last, so the member just added is the one at size() - 1.
  replace_with_copy(L::bits(object), object.value_at(object.size() - 1), source);
}

}  // namespace zavrin
