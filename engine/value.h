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
// A value holds its string, array or object in place rather than behind a
// pointer of its own: a data table is mostly small strings and small
// containers, and one heap block fewer for each of them is what reading,
// walking and freeing a table cost. (So a reference into a value's string,
// array or object is only good while the value itself stays where it is.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavrin {

class Value;
using Array = std::vector<Value>;

enum class Kind : std::uint8_t {
  Null,
  Bool,
  Integer,  // exact; see Value::is_small_integer / integer_digits
  Real,
  String,
  Array,
  Object,
};

// An insertion-ordered map from string keys to values with fast lookup.
// Small objects are searched linearly; larger ones keep a hash index of
// member positions, so lookups stay constant-time on wide objects.
class Object {
 public:
  using Member = std::pair<std::string, Value>;

  Object() = default;
  Object(Object&&) noexcept = default;
  Object& operator=(Object&&) noexcept = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object() = default;

  Object clone() const;

  // An object holding `gathered` in order, as if each member had been set()
  // in turn: a repeated key keeps the position of its first occurrence and
  // takes the value of its last. The members are moved into storage of
  // their exact count and a wide object's index is built once, which is
  // what a reader wants for every object of a file. `gathered` is left
  // empty with its capacity, so a reader can reuse it for the next object.
  static Object from_members(std::vector<Member>& gathered);

  std::size_t size() const;
  bool empty() const;

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // The position of `key` among the members, or npos.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t position(std::string_view key) const {
    const std::ptrdiff_t at = position_of(key);
    return at < 0 ? npos : static_cast<std::size_t>(at);
  }

  // For a key looked up in many objects (the identifier members of every
  // row of a table): its hash, computed once, and the lookup that uses it.
  // On a wide object this reads the index and the members it points at,
  // never the rest, so a caller with a few keys to look up in a wide object
  // does better asking than scanning; has_index() tells which case it is.
  static std::size_t key_hash(std::string_view key);
  const Value* find(std::string_view key, std::size_t hash) const;
  bool has_index() const { return index_ != nullptr; }

  // Sets `key`: an existing member keeps its position and takes the new
  // value, a new one goes to the end.
  void set(std::string key, Value value);
  // Removes every member whose key is in `keys` (one pass, order kept).
  void erase(const std::vector<std::string>& keys);

  const std::vector<Member>& members() const { return members_; }
  // Mutable access to values only; keys stay fixed so the index stays valid.
  Value& value_at(std::size_t i);
  std::vector<Member>::const_iterator begin() const { return members_.begin(); }
  std::vector<Member>::const_iterator end() const { return members_.end(); }

 private:
  std::ptrdiff_t position_of(std::string_view key) const {
    return position_of(key, index_ ? key_hash(key) : 0);
  }
  std::ptrdiff_t position_of(std::string_view key, std::size_t hash) const;
  std::size_t slot_count() const { return index_ ? index_[0] : 0; }
  std::uint32_t* slots() const { return index_.get() + 1; }
  void allocate_index(std::size_t slot_count);
  // The index slot that holds `key`'s position, or the empty slot where it
  // belongs (the index must exist).
  std::uint32_t& slot_of(std::string_view key);
  void index_member(std::size_t position);
  void rebuild_index();

  std::vector<Member> members_;
  // Open-addressing table of member positions + 1 (0 = empty slot), its
  // slot count (a power of two) in front; none while the object is small.
  // One pointer keeps an object small enough to live inside a Value.
  std::unique_ptr<std::uint32_t[]> index_;
};

class Value {
 public:
  Value() noexcept : kind_(Kind::Null), small_(true) { u_.i = 0; }
  ~Value() {
    if (owns_storage()) free_storage();
  }

  // Moves are the reader's and the diff's most frequent operation, so the
  // scalar case stays inline.
  Value(Value&& other) noexcept : kind_(other.kind_), small_(other.small_) {
    if (owns_storage()) {
      take_storage(other);
    } else {
      copy_scalar_bits(other);
      other.kind_ = Kind::Null;
    }
  }
  Value& operator=(Value&& other) noexcept {
    if (owns_storage() || other.owns_storage()) {
      move_assign_storage(other);
    } else {
      // Null first, so that moving a value onto itself keeps it.
      const Kind kind = other.kind_;
      other.kind_ = Kind::Null;
      kind_ = kind;
      small_ = other.small_;
      copy_scalar_bits(other);
    }
    return *this;
  }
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
  static Value string(std::string utf8);
  static Value array(Array items = {});
  static Value object();
  static Value object(Object members);

  Value clone() const;

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_bool() const { return kind_ == Kind::Bool; }
  bool is_integer() const { return kind_ == Kind::Integer; }
  bool is_real() const { return kind_ == Kind::Real; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }
  bool is_container() const { return is_array() || is_object(); }

  bool as_bool() const { return u_.b; }
  // Integers: true when the value fits in int64 (then as_int64() holds it).
  bool is_small_integer() const { return kind_ == Kind::Integer && small_; }
  std::int64_t as_int64() const { return u_.i; }
  // Canonical decimal text of any integer: '-' for negatives, no leading zeros.
  std::string integer_digits() const;
  double as_real() const { return u_.d; }
  const std::string& as_string() const { return u_.s; }
  std::string& as_string() { return u_.s; }
  const Array& as_array() const { return u_.a; }
  Array& as_array() { return u_.a; }
  const Object& as_object() const { return u_.o; }
  Object& as_object() { return u_.o; }

  // Structural identity: same kind, same members in the same order, same
  // integers and the same bits of reals (NaN equals NaN here). This is for
  // tests and round trips; the diff uses its own comparison rules.
  bool identical(const Value& other) const;

 private:
  // Whether the value owns storage (a string, the digits of a big integer,
  // an array or an object) that destroy() must free.
  bool owns_storage() const { return kind_ >= Kind::String || (kind_ == Kind::Integer && !small_); }
  void copy_scalar_bits(const Value& other) noexcept {
    if (kind_ == Kind::Real)
      u_.d = other.u_.d;
    else if (kind_ == Kind::Bool)
      u_.b = other.u_.b;
    else
      u_.i = other.u_.i;  // small integers, and null's zero
  }
  // Moves `other`'s storage into this value, whose kind_ and small_ are
  // already other's and which holds nothing; `other` becomes null.
  void take_storage(Value& other) noexcept;
  void move_assign_storage(Value& other) noexcept;
  // Frees the storage; the value is left unusable until it is set again.
  void free_storage() noexcept;
  // Frees whatever the value owns and makes it null.
  void destroy() noexcept {
    if (owns_storage()) free_storage();
    kind_ = Kind::Null;
    small_ = true;
    u_.i = 0;
  }

  Kind kind_;
  bool small_;  // Integer only: u_.i holds the value; otherwise u_.s holds digits
  union Storage {
    Storage() noexcept : i(0) {}
    ~Storage() {}
    bool b;
    std::int64_t i;
    double d;
    std::string s;
    Array a;
    Object o;
  } u_;
};

// Defined here, where Value is complete: clang instantiates std::vector's
// constexpr size() and empty() where they are used, and inside Object the
// members' type is still incomplete.
inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline Value& Object::value_at(std::size_t i) { return members_[i].second; }

}  // namespace zavrin
