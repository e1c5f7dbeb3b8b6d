// The document value model shared by every layer.
//
// A Value is one JSON value as the game's data files hold it: objects keep
// their members in source order, integers of any length stay exact, reals are
// IEEE doubles (NaN and the infinities included) and strings are sequences of
// Unicode code points.
//
// Strings are stored as generalised UTF-8: every code point, an unpaired
// surrogate from a \u escape included, is encoded with the ordinary UTF-8 bit
// pattern (a surrogate takes three bytes, ED A0 80 .. ED BF BF). Comparing
// the bytes of two such strings therefore orders them by code point, which is
// the order the diff walks object members in.
//
// Values are move-only: copying a subtree is an explicit `clone()`, so that no
// two documents ever share a part by accident.
//
// ---- How values are held --------------------------------------------------
//
// A value takes 16 bytes and needs no memory of its own for null, booleans,
// numbers and strings of up to 14 bytes; a member of an object takes 24, its
// name inline up to 7 bytes. Longer strings, big integers and the elements
// of arrays and objects live elsewhere, in one of two places:
//
//  - In a document: what the readers make. Everything of a document is
//    allocated from one arena (engine/arena.h) and freed with it at once,
//    never value by value. The top value of a document owns the arena; the
//    values inside it are its slots.
//  - On the heap: what code builds from the operations below (Value::string,
//    Array::push_back, Object::set on values of its own). Each part is
//    allocated and freed on its own, as with any C++ container, so such
//    values can be rewritten any number of times without growing.
//
// The two meet by rules that keep every value's memory alive exactly as long
// as the value:
//  - Putting a value into a document's array or object (push_back, insert,
//    set) copies it into the document, or takes over its arena when it is
//    the top of another document.
//  - Moving a value out of a document (constructing a Value from one of its
//    slots) makes a heap copy; the document is left as it is. Moving values
//    around inside one document costs nothing.
//  - Assigning straight to a slot of a document (`*object.find(k) = ...`,
//    `array[i] = ...`) is for values without memory of their own (null,
//    booleans, numbers, short strings) and for values of the same document;
//    anything else goes in through its container. (Checked by assertions.)
//  - clone() always makes a heap copy; clone_document() a document of its
//    own.
//
// Reading is the same everywhere: a const Value& does not say, and need not.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace zavrin {

class Arena;
class Value;
class Array;
class Object;
struct ValueLayout;

enum class Kind : std::uint8_t {
  Null,
  Bool,
  Integer,  // exact; see Value::is_small_integer / integer_digits
  Real,
  String,
  Array,
  Object,
};

// The 16 bytes of a value, an array or an object. Bytes 0-7 hold a number,
// a pointer or the first bytes of a short string; 8-11 a length or a count;
// 12-14 a container's capacity or the rest of a short string and its
// length; byte 15 the kind and how the value is held. Read and written only
// byte-wise (memcpy), so the three classes that share it may view each
// other's bytes.
struct ValueBits {
  alignas(8) unsigned char bytes[15];
  std::uint8_t tag;
};

namespace value_bits {
inline unsigned char* pointer(const ValueBits& b) {
  unsigned char* p;
  std::memcpy(&p, b.bytes, sizeof p);
  return p;
}
inline std::uint32_t count(const ValueBits& b) {
  std::uint32_t n;
  std::memcpy(&n, b.bytes + 8, sizeof n);
  return n;
}
// Where the elements or members of a container's storage start.
inline constexpr std::size_t kRepHeader = 8;
}  // namespace value_bits

// The name of an object member: up to 7 bytes in place, longer ones behind a
// pointer. Compares and converts like a std::string_view, which is valid as
// long as the member is where it is.
class Key {
 public:
  Key() noexcept { clear(); }

  std::size_t size() const;
  const char* data() const;
  bool empty() const { return size() == 0; }
  std::string_view view() const { return std::string_view(data(), size()); }
  operator std::string_view() const { return view(); }

  friend bool operator==(const Key& a, const Key& b) {
    return a.word() == b.word() || (!a.is_inline() && !b.is_inline() && a.view() == b.view());
  }
  friend bool operator==(const Key& a, std::string_view b) { return a.view() == b; }
  friend std::strong_ordering operator<=>(const Key& a, std::string_view b) {
    return a.view().compare(b) <=> 0;
  }
  friend std::strong_ordering operator<=>(const Key& a, const Key& b) {
    return a.view().compare(b.view()) <=> 0;
  }

  // The most bytes a key holds in place.
  static constexpr std::size_t kInlineSize = 7;

 private:
  friend struct ValueLayout;
  void clear() {
    std::memset(bytes_, 0, sizeof bytes_);
    bytes_[0] = 1;
  }
  // Byte 0 has its low bit set for a key in place (then it holds the length
  // times two, and the text follows); a key elsewhere is a pointer, to an
  // even address, to its 4-byte length and its text.
  bool is_inline() const { return (bytes_[0] & 1) != 0; }
  std::uint64_t word() const {
    std::uint64_t w;
    std::memcpy(&w, bytes_, sizeof w);
    return w;
  }

  alignas(8) unsigned char bytes_[8];
};

// Writes the key's text (for test output and the like).
std::ostream& operator<<(std::ostream& out, const Key& key);

// A member of an object: its name and its value.
struct Member;

// The members of an object, in order: a view that is valid until the object
// changes.
class MemberList {
 public:
  MemberList(const Member* first, std::size_t count) : first_(first), count_(count) {}
  const Member* begin() const { return first_; }
  const Member* end() const;
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const Member& operator[](std::size_t i) const;
  const Member& front() const { return (*this)[0]; }
  const Member& back() const { return (*this)[count_ - 1]; }

 private:
  const Member* first_;
  std::size_t count_;
};

class Value {
 public:
  Value() noexcept { clear_bits(); }
  ~Value() {
    if (owns_something()) release();
  }
  // Not noexcept: moving a value out of a document copies it (see above).
  Value(Value&& other);
  Value& operator=(Value&& other);
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;

  static Value null() { return Value(); }
  static Value boolean(bool b);
  static Value integer(std::int64_t i);
  // `digits`: an optional '-' then one or more decimal digits. Leading zeros
  // are dropped, "-0" becomes 0, and a value that fits in 64 bits is stored
  // on the fast path. Behaviour for any other text is undefined.
  static Value integer_from_digits(std::string_view digits);
  static Value real(double d);
  static Value string(std::string_view utf8);
  static Value array();
  static Value array(Array items);
  static Value object();
  static Value object(Object members);

  // A copy on the heap, sharing nothing with this value.
  Value clone() const;
  // A copy that is a document of its own: one arena, freed at once.
  Value clone_document() const;

  Kind kind() const { return static_cast<Kind>(bits_.tag & kKindBits); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_integer() const { return kind() == Kind::Integer; }
  bool is_real() const { return kind() == Kind::Real; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }
  bool is_container() const { return is_array() || is_object(); }

  bool as_bool() const { return bits_.bytes[0] != 0; }
  // Integers: true when the value fits in int64 (then as_int64() holds it).
  bool is_small_integer() const { return kind() == Kind::Integer && (bits_.tag & kOutOfLine) == 0; }
  std::int64_t as_int64() const {
    std::int64_t i;
    std::memcpy(&i, bits_.bytes, sizeof i);
    return i;
  }
  // Canonical decimal text of any integer: '-' for negatives, no leading zeros.
  std::string integer_digits() const;
  double as_real() const {
    double d;
    std::memcpy(&d, bits_.bytes, sizeof d);
    return d;
  }
  // A string's text, valid while the value stays where it is.
  std::string_view as_string() const {
    if ((bits_.tag & kOutOfLine) != 0) {
      return std::string_view(reinterpret_cast<const char*>(value_bits::pointer(bits_)),
                              value_bits::count(bits_));
    }
    return std::string_view(reinterpret_cast<const char*>(bits_.bytes), bits_.bytes[14]);
  }
  const Array& as_array() const { return *reinterpret_cast<const Array*>(this); }
  Array& as_array() { return *reinterpret_cast<Array*>(this); }
  const Object& as_object() const { return *reinterpret_cast<const Object*>(this); }
  Object& as_object() { return *reinterpret_cast<Object*>(this); }

  // Structural identity: same kind, same members in the same order, same
  // integers and the same bits of reals (NaN equals NaN here). This is for
  // tests and round trips; the diff uses its own comparison rules.
  bool identical(const Value& other) const;

  // For the top value of a document: the bytes its arena took from the
  // system. 0 for any other value.
  std::size_t document_memory() const;

 private:
  friend struct ValueLayout;
  friend class Array;
  friend class Object;

  static constexpr std::uint8_t kKindBits = 0x07;
  static constexpr std::uint8_t kOutOfLine = 0x08;
  static constexpr std::uint8_t kInArena = 0x10;
  static constexpr std::uint8_t kRoot = 0x20;

  void clear_bits() {
    std::memset(bits_.bytes, 0, sizeof bits_.bytes);
    bits_.tag = 0;
  }
  // Whether the destructor has work: heap memory or an arena of its own.
  bool owns_something() const {
    const std::uint8_t tag = bits_.tag;
    if ((tag & kInArena) != 0) return (tag & kRoot) != 0;
    return (tag & kOutOfLine) != 0 || (tag & kKindBits) >= static_cast<std::uint8_t>(Kind::Array);
  }
  // Frees what the value owns; leaves the bits as they are.
  void release() noexcept;

  ValueBits bits_;
};

// A member: the name and the value. `first` and `second`, as in the pair
// it replaces, so that `for (const auto& [key, value] : object)` reads.
struct Member {
  Key first;
  Value second;
};

inline const Member* MemberList::end() const { return first_ + count_; }
inline const Member& MemberList::operator[](std::size_t i) const { return first_[i]; }

// An array of values. An Array of its own (not one inside a Value) lives on
// the heap.
class Array {
 public:
  Array() noexcept;
  ~Array();
  Array(Array&& other);
  Array& operator=(Array&& other);
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;

  Array clone() const;

  std::size_t size() const { return value_bits::count(bits_); }
  bool empty() const { return size() == 0; }
  std::size_t capacity() const;
  Value* data() {
    unsigned char* rep = value_bits::pointer(bits_);
    return rep == nullptr ? nullptr : reinterpret_cast<Value*>(rep + value_bits::kRepHeader);
  }
  const Value* data() const { return const_cast<Array*>(this)->data(); }
  Value& operator[](std::size_t i) { return data()[i]; }
  const Value& operator[](std::size_t i) const { return data()[i]; }
  Value& front() { return data()[0]; }
  const Value& front() const { return data()[0]; }
  Value& back() { return data()[size() - 1]; }
  const Value& back() const { return data()[size() - 1]; }
  Value* begin() { return data(); }
  Value* end() { return data() + size(); }
  const Value* begin() const { return data(); }
  const Value* end() const { return data() + size(); }

  void reserve(std::size_t count);
  void push_back(Value value);
  // Appends `value` (null by default) and returns the new last element.
  Value& emplace_back(Value value = Value());
  void pop_back();
  // Inserts before `at`; returns where the value now is.
  Value* insert(Value* at, Value value);
  // Removes [first, last); returns where the element after them now is.
  Value* erase(Value* first, Value* last);
  Value* erase(Value* at) { return erase(at, at + 1); }
  void clear();

 private:
  friend struct ValueLayout;
  friend class Value;
  ValueBits bits_;
};

// An insertion-ordered map from string keys to values with fast lookup.
// Small objects are searched linearly; larger ones keep a hash index of
// member positions, so lookups stay constant-time on wide objects. An
// Object of its own (not one inside a Value) lives on the heap.
class Object {
 public:
  using Member = zavrin::Member;

  Object() noexcept;
  ~Object();
  Object(Object&& other);
  Object& operator=(Object&& other);
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Object clone() const;

  std::size_t size() const { return value_bits::count(bits_); }
  bool empty() const { return size() == 0; }

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // The position of `key` among the members, or npos.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t position(std::string_view key) const;

  // For a key looked up in many objects (the identifier members of every
  // row of a table): its hash, computed once, and the lookup that uses it.
  // On a wide object this reads the index and the members it points at,
  // never the rest, so a caller with a few keys to look up in a wide object
  // does better asking than scanning; has_index() tells which case it is.
  static std::size_t key_hash(std::string_view key);
  const Value* find(std::string_view key, std::size_t hash) const;
  bool has_index() const;

  // Sets `key`: an existing member keeps its position and takes the new
  // value, a new one goes to the end.
  void set(std::string_view key, Value value);
  // Removes every member whose key is in `keys` (one pass, order kept).
  void erase(const std::vector<std::string>& keys);

  MemberList members() const { return MemberList(first_member(), size()); }
  // Mutable access to values only; keys stay fixed so the index stays valid.
  Value& value_at(std::size_t i);
  const Member* begin() const { return first_member(); }
  const Member* end() const { return first_member() + size(); }

 private:
  friend struct ValueLayout;
  friend class Value;
  Member* first_member() const {
    unsigned char* rep = value_bits::pointer(bits_);
    return rep == nullptr ? nullptr : reinterpret_cast<Member*>(rep + value_bits::kRepHeader);
  }
  ValueBits bits_;
};

inline Value& Object::value_at(std::size_t i) { return first_member()[i].second; }

inline std::size_t Key::size() const {
  if (is_inline()) return bytes_[0] >> 1;
  const unsigned char* block;
  std::memcpy(&block, bytes_, sizeof block);
  std::uint32_t size;
  std::memcpy(&size, block, sizeof size);
  return size;
}

inline const char* Key::data() const {
  if (is_inline()) return reinterpret_cast<const char*>(bytes_) + 1;
  const unsigned char* block;
  std::memcpy(&block, bytes_, sizeof block);
  return reinterpret_cast<const char*>(block) + 4;
}

static_assert(sizeof(Value) == 16 && sizeof(Array) == 16 && sizeof(Object) == 16 && sizeof(Member) == 24);

}  // namespace zavrin
