#include "engine/value.h"

#include <charconv>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_set>

namespace zavrin {

// ---- Value -----------------------------------------------------------------

void Value::free_storage() noexcept {
  switch (kind_) {
    case Kind::Integer:
    case Kind::String:
      u_.s.~basic_string();
      break;
    case Kind::Array:
      u_.a.~Array();
      break;
    case Kind::Object:
      u_.o.~Object();
      break;
    default:
      break;
  }
}

void Value::take_storage(Value& other) noexcept {
  switch (kind_) {
    case Kind::Integer:
    case Kind::String:
      new (&u_.s) std::string(std::move(other.u_.s));
      break;
    case Kind::Array:
      new (&u_.a) Array(std::move(other.u_.a));
      break;
    case Kind::Object:
      new (&u_.o) Object(std::move(other.u_.o));
      break;
    default:
      break;
  }
  other.destroy();
}

void Value::move_assign_storage(Value& other) noexcept {
  if (this == &other) return;
  if (!owns_storage()) {
    // Nothing to free, and nothing the other value could live in.
    kind_ = other.kind_;
    small_ = other.small_;
    take_storage(other);
    return;
  }
  // Take the other value first: it may live inside this one.
  Value taken(std::move(other));
  destroy();
  kind_ = taken.kind_;
  small_ = taken.small_;
  if (owns_storage()) {
    take_storage(taken);
  } else {
    copy_scalar_bits(taken);
    taken.kind_ = Kind::Null;
  }
}

Value Value::boolean(bool b) {
  Value v;
  v.kind_ = Kind::Bool;
  v.u_.b = b;
  return v;
}

Value Value::integer(std::int64_t i) {
  Value v;
  v.kind_ = Kind::Integer;
  v.u_.i = i;
  return v;
}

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
  auto [end, ec] = std::from_chars(canonical.data(), canonical.data() + canonical.size(), small);
  if (ec == std::errc() && end == canonical.data() + canonical.size()) return integer(small);

  Value v;
  v.kind_ = Kind::Integer;
  v.small_ = false;
  new (&v.u_.s) std::string(std::move(canonical));
  return v;
}

Value Value::real(double d) {
  Value v;
  v.kind_ = Kind::Real;
  v.u_.d = d;
  return v;
}

Value Value::string(std::string utf8) {
  Value v;
  v.kind_ = Kind::String;
  new (&v.u_.s) std::string(std::move(utf8));
  return v;
}

Value Value::array(Array items) {
  Value v;
  v.kind_ = Kind::Array;
  new (&v.u_.a) Array(std::move(items));
  return v;
}

Value Value::object() { return object(Object()); }

Value Value::object(Object members) {
  Value v;
  v.kind_ = Kind::Object;
  new (&v.u_.o) Object(std::move(members));
  return v;
}

std::string Value::integer_digits() const {
  if (!small_) return u_.s;
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, u_.i);
  (void)ec;
  return std::string(buffer, end);
}

Value Value::clone() const {
  switch (kind_) {
    case Kind::Null:
      return Value();
    case Kind::Bool:
      return boolean(u_.b);
    case Kind::Integer:
      if (small_) return integer(u_.i);
      return integer_from_digits(u_.s);
    case Kind::Real:
      return real(u_.d);
    case Kind::String:
      return string(u_.s);
    case Kind::Array: {
      Array items;
      items.reserve(u_.a.size());
      for (const Value& item : u_.a) items.push_back(item.clone());
      return array(std::move(items));
    }
    case Kind::Object:
      return object(u_.o.clone());
  }
  return Value();
}

bool Value::identical(const Value& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return u_.b == other.u_.b;
    case Kind::Integer:
      if (small_ != other.small_) return false;
      return small_ ? u_.i == other.u_.i : u_.s == other.u_.s;
    case Kind::Real:
      return std::memcmp(&u_.d, &other.u_.d, sizeof(double)) == 0;
    case Kind::String:
      return u_.s == other.u_.s;
    case Kind::Array: {
      const Array& a = u_.a;
      const Array& b = other.u_.a;
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].identical(b[i])) return false;
      return true;
    }
    case Kind::Object: {
      const auto& a = u_.o.members();
      const auto& b = other.u_.o.members();
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].first != b[i].first || !a[i].second.identical(b[i].second)) return false;
      return true;
    }
  }
  return false;
}

// ---- Object ----------------------------------------------------------------

namespace {

// Below this many members a linear scan beats hashing.
constexpr std::size_t kIndexThreshold = 12;

std::size_t hash_key(std::string_view key) { return std::hash<std::string_view>{}(key); }

// The first eight bytes of a key (zero-padded) and its length: equal keys
// have equal heads, and keys of up to eight bytes are equal exactly when
// their heads are.
struct KeyHead {
  std::uint64_t bytes = 0;
  std::size_t size = 0;
  bool operator==(const KeyHead&) const = default;
};

KeyHead key_head(std::string_view key) {
  KeyHead head;
  head.size = key.size();
  std::memcpy(&head.bytes, key.data(), key.size() < 8 ? key.size() : 8);
  return head;
}

// Index slots for `members` members: a power of two, at most half full.
std::size_t index_capacity(std::size_t members) {
  std::size_t capacity = 16;
  while (capacity < members * 2) capacity *= 2;
  return capacity;
}

}  // namespace

Object Object::clone() const {
  Object copy;
  copy.members_.reserve(members_.size());
  for (const Member& m : members_) copy.members_.emplace_back(m.first, m.second.clone());
  if (index_) {
    copy.allocate_index(slot_count());
    std::memcpy(copy.slots(), slots(), slot_count() * sizeof(std::uint32_t));
  }
  return copy;
}

void Object::allocate_index(std::size_t count) {
  index_.reset(new std::uint32_t[count + 1]());
  index_[0] = static_cast<std::uint32_t>(count);
}

std::size_t Object::key_hash(std::string_view key) { return hash_key(key); }

std::ptrdiff_t Object::position_of(std::string_view key, std::size_t hash) const {
  if (!index_) {
    for (std::size_t i = 0; i < members_.size(); ++i)
      if (members_[i].first == key) return static_cast<std::ptrdiff_t>(i);
    return -1;
  }
  const std::uint32_t* table = slots();
  const std::size_t mask = slot_count() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    std::uint32_t entry = table[slot];
    if (entry == 0) return -1;
    if (members_[entry - 1].first == key) return static_cast<std::ptrdiff_t>(entry - 1);
  }
}

const Value* Object::find(std::string_view key) const {
  std::ptrdiff_t i = position_of(key);
  return i < 0 ? nullptr : &members_[static_cast<std::size_t>(i)].second;
}

const Value* Object::find(std::string_view key, std::size_t hash) const {
  std::ptrdiff_t i = position_of(key, hash);
  return i < 0 ? nullptr : &members_[static_cast<std::size_t>(i)].second;
}

Value* Object::find(std::string_view key) {
  std::ptrdiff_t i = position_of(key);
  return i < 0 ? nullptr : &members_[static_cast<std::size_t>(i)].second;
}

std::uint32_t& Object::slot_of(std::string_view key) {
  std::uint32_t* table = slots();
  const std::size_t mask = slot_count() - 1;
  for (std::size_t slot = hash_key(key) & mask;; slot = (slot + 1) & mask) {
    std::uint32_t& entry = table[slot];
    if (entry == 0 || members_[entry - 1].first == key) return entry;
  }
}

void Object::index_member(std::size_t position) {
  std::uint32_t* table = slots();
  const std::size_t mask = slot_count() - 1;
  std::size_t slot = hash_key(members_[position].first) & mask;
  while (table[slot] != 0) slot = (slot + 1) & mask;
  table[slot] = static_cast<std::uint32_t>(position + 1);
}

void Object::rebuild_index() {
  index_.reset();
  if (members_.size() < kIndexThreshold) return;
  allocate_index(index_capacity(members_.size()));
  for (std::size_t i = 0; i < members_.size(); ++i) index_member(i);
}

Object Object::from_members(std::vector<Member>& gathered) {
  Object object;
  std::vector<Member>& members = object.members_;
  members.reserve(gathered.size());
  if (gathered.size() < kIndexThreshold) {
    // Repeated keys are looked for by head first, so that most pairs of
    // keys are told apart without comparing their texts.
    KeyHead heads[kIndexThreshold];
    for (Member& member : gathered) {
      const KeyHead head = key_head(member.first);
      std::size_t existing = 0;
      while (existing < members.size() &&
             !(heads[existing] == head && (head.size <= 8 || members[existing].first == member.first)))
        ++existing;
      if (existing < members.size()) {
        members[existing].second = std::move(member.second);
      } else {
        heads[existing] = head;
        members.push_back(std::move(member));
      }
    }
  } else {
    // Sized for every gathered member, so no rebuild happens on the way.
    object.allocate_index(index_capacity(gathered.size()));
    for (Member& member : gathered) {
      std::uint32_t& slot = object.slot_of(member.first);
      if (slot != 0) {
        members[slot - 1].second = std::move(member.second);
      } else {
        members.push_back(std::move(member));
        slot = static_cast<std::uint32_t>(members.size());
      }
    }
    // Repeated keys may leave too few members to be worth an index.
    if (members.size() < kIndexThreshold) object.index_.reset();
  }
  gathered.clear();
  return object;
}

void Object::set(std::string key, Value value) {
  std::ptrdiff_t existing = position_of(key);
  if (existing >= 0) {
    members_[static_cast<std::size_t>(existing)].second = std::move(value);
    return;
  }
  members_.emplace_back(std::move(key), std::move(value));
  if (!index_) {
    if (members_.size() >= kIndexThreshold) rebuild_index();
  } else if (members_.size() * 2 > slot_count()) {
    rebuild_index();
  } else {
    index_member(members_.size() - 1);
  }
}

void Object::erase(const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  std::unordered_set<std::string_view> doomed(keys.begin(), keys.end());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (doomed.count(members_[i].first)) continue;
    if (kept != i) members_[kept] = std::move(members_[i]);
    ++kept;
  }
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(kept), members_.end());
  rebuild_index();
}

}  // namespace zavrin
