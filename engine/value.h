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
class Object;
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

class Value {
 public:
  Value() noexcept : kind_(Kind::Null), small_(true) { u_.i = 0; }
  ~Value();

  Value(Value&& other) noexcept;
  Value& operator=(Value&& other) noexcept;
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
  bool is_number() const { return is_integer() || is_real(); }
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
  const std::string& as_string() const { return *u_.s; }
  std::string& as_string() { return *u_.s; }
  const Array& as_array() const { return *u_.a; }
  Array& as_array() { return *u_.a; }
  const Object& as_object() const { return *u_.o; }
  Object& as_object() { return *u_.o; }

  // Structural identity: same kind, same members in the same order, same
  // integers and the same bits of reals (NaN equals NaN here). This is for
  // tests and round trips; the diff uses its own comparison rules.
  bool identical(const Value& other) const;

 private:
  void destroy() noexcept;

  Kind kind_;
  bool small_;  // Integer only: u_.i holds the value; otherwise u_.s holds digits
  union {
    bool b;
    std::int64_t i;
    double d;
    std::string* s;
    Array* a;
    Object* o;
  } u_;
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

  Object clone() const;

  std::size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Sets `key`: an existing member keeps its position and takes the new
  // value, a new one goes to the end.
  void set(std::string key, Value value);
  // Removes every member whose key is in `keys` (one pass, order kept).
  void erase(const std::vector<std::string>& keys);

  const std::vector<Member>& members() const { return members_; }
  // Mutable access to values only; keys stay fixed so the index stays valid.
  Value& value_at(std::size_t i) { return members_[i].second; }
  std::vector<Member>::const_iterator begin() const { return members_.begin(); }
  std::vector<Member>::const_iterator end() const { return members_.end(); }

 private:
  std::ptrdiff_t position_of(std::string_view key) const;
  void index_member(std::size_t position);
  void rebuild_index();

  std::vector<Member> members_;
  // Open-addressing table of member positions + 1 (0 = empty slot); empty
  // while the object is small.
  std::vector<std::uint32_t> index_;
};

}  // namespace zavrin
