#include "engine/diff_merge.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "engine/identifier.h"
#include "engine/identifier_queues.h"
#include "engine/scalar_equality.h"
#include "engine/value_layout.h"

namespace zavrin {

namespace {

constexpr std::uint32_t kNoPosition = std::numeric_limits<std::uint32_t>::max();

void take_flags(DiffResult& into, const DiffResult& nested) {
  into.has_deletion = into.has_deletion || nested.has_deletion;
  into.has_change = into.has_change || nested.has_change;
}

// A member of the mod in the sort by key: the first eight bytes of the key
// as a big-endian number order most keys without touching the strings again.
struct MemberSortKey {
  std::uint64_t prefix;
  std::uint32_t position;       // in the mod object
  std::uint32_t base_position;  // of the same key in the base, or kNoPosition
};

// Comparing prefixes agrees with comparing the keys wherever the prefixes
// differ: a key shorter than eight bytes is padded with zero bytes, which
// sort before any byte that could follow it.
std::uint64_t key_prefix(std::string_view key) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, key.data(), key.size() < 8 ? key.size() : 8);
  std::uint64_t prefix;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(&prefix, bytes, 8);
  prefix = __builtin_bswap64(prefix);
#else
  prefix = 0;
  for (unsigned char byte : bytes) prefix = (prefix << 8) | byte;
#endif
  return prefix;
}

// One top-level comparison. The route of the place being compared is kept in
// one buffer that grows and shrinks with the walk, so members without
// changes cost no string building. The walk recurses once per nesting
// level; the rare paths (adds, changes, deletions, sorting, indexing) stay
// out of line so that the recursive frames are small and a document nested
// 1,000 levels deep fits a worker thread's stack many times over.
class DiffWalk {
 public:
  DiffWalk(const DiffOptions& options, std::string_view route)
      : options_(options),
        route_(route),
        // Decided once for the whole call: the first mod to touch a file
        // labels every one of its changes "previous", even though the call
        // itself fills the history map as it goes.
        labels_from_history_(options.history_map != nullptr && !options.history_map->empty()),
        finds_deletions_(options.apply_delete || options.record_unapplied_deletions) {}

  DiffResult compare(Value& base, const Value& mod) {
    DiffResult result;
    // An object paired with an array, or anything with a scalar, is left
    // alone.
    if (base.is_object() && mod.is_object())
      compare_objects(base.as_object(), mod.as_object(), result);
    else if (base.is_array() && mod.is_array())
      compare_arrays(base.as_array(), mod.as_array(), result);
    return result;
  }

 private:
  // ---- objects -------------------------------------------------------------

  void compare_objects(Object& base, const Object& mod, DiffResult& result) {
    const auto& mod_members = mod.members();
    const std::size_t first = member_order_.size();
    const std::size_t base_size = base.size();
    std::size_t matched = 0;  // mod members found in the base

    // A member whose scalar equals the base's changes nothing, in whatever
    // order it is met, and most members of most rows are such. So only the
    // others (new members, changed values and containers to walk) are put
    // in key order and visited; the rest are settled here in one pass.
    for (std::size_t i = 0; i < mod_members.size(); ++i) {
      const auto& [key, value] = mod_members[i];
      if (is_excluded_key(key)) continue;
      const std::uint32_t own = base_position(base, i, key);
      if (own != kNoPosition) {
        ++matched;
        const Value& theirs = base.members()[own].second;
        if (!(theirs.is_container() && value.is_container()) && equal_after_normalising_fast(theirs, value))
          continue;
      }
      member_order_.push_back({key_prefix(key), static_cast<std::uint32_t>(i), own});
    }
    sort_members(mod_members, first);
    const std::size_t last = member_order_.size();

    for (std::size_t n = first; n < last; ++n) {
      // A copy: the nested calls push onto member_order_.
      const MemberSortKey visit = member_order_[n];
      const auto& [key, value] = mod_members[visit.position];
      const std::size_t mark = push_member(key);
      if (visit.base_position == kNoPosition) {
        add_member(base, key, value, result);
      } else {
        Value& own = base.value_at(visit.base_position);
        if (own.is_container() && value.is_container())
          take_flags(result, compare(own, value));
        else
          change_scalar(ValueLayout::bits(base), own, value, ChangeForm::kMemberChanged, result);
      }
      pop_segment(mark);
    }
    member_order_.resize(first);

    // Each matched mod member accounts for one base member, so when they
    // account for every base member that could be deleted, none is missing
    // from the mod and the search can be skipped.
    if (finds_deletions_ && deletable_members(base, base_size) != matched) delete_members(base, mod, result);
  }

  static std::size_t deletable_members(const Object& object, std::size_t count) {
    std::size_t deletable = 0;
    for (std::size_t i = 0; i < count; ++i) deletable += is_excluded_key(object.members()[i].first) ? 0 : 1;
    return deletable;
  }

  // Puts the entries of member_order_ from `first` on in code-point order
  // of their keys (the byte order of UTF-8). The stack is shared with the
  // nested calls, which push past the caller's part and pop back before
  // returning.
  [[gnu::noinline]] void sort_members(const MemberList& members, std::size_t first) {
    std::sort(member_order_.begin() + static_cast<std::ptrdiff_t>(first), member_order_.end(),
              [&members](const MemberSortKey& a, const MemberSortKey& b) {
                if (a.prefix != b.prefix) return a.prefix < b.prefix;
                return members[a.position].first.view() < members[b.position].first.view();
              });
  }

  // Versions of one table mostly share the member layout, so the member at
  // the same position is tried before the lookup. Keys are compared as keys:
  // two short ones are equal exactly when their words are, with no look at
  // their text.
  static std::uint32_t base_position(const Object& object, std::size_t hint, const Key& key) {
    if (hint < object.size() && object.members()[hint].first == key) return static_cast<std::uint32_t>(hint);
    const std::size_t position = object.position(key.view());
    return position == Object::npos ? kNoPosition : static_cast<std::uint32_t>(position);
  }

  static bool has_member(const Object& object, std::size_t hint, const Key& key) {
    if (hint < object.size() && object.members()[hint].first == key) return true;
    return object.contains(key.view());
  }

  [[gnu::noinline]] void add_member(Object& base, std::string_view key, const Value& value,
                                    DiffResult& result) {
    if (!admits(kChangeAdd)) return;
    if (options_.logs != nullptr) log(ChangeForm::kMemberAdded, Value(), value.clone());
    ValueLayout::set_copy(base, key, value);
    record_history();
    result.has_change = true;
  }

  [[gnu::noinline]] void delete_members(Object& base, const Object& mod, DiffResult& result) {
    std::vector<std::string> doomed;
    // Members added above sit at the end and are in the mod, so they are
    // never candidates.
    for (std::size_t i = 0; i < base.size(); ++i) {
      const Key& name = base.members()[i].first;
      const std::string_view key = name.view();
      if (is_excluded_key(key) || has_member(mod, i, name)) continue;
      const std::size_t mark = push_member(key);
      if (admits(kChangeDelete)) {
        if (options_.logs != nullptr)
          log(ChangeForm::kMemberDeleted, deleted_value(base.value_at(i)), Value());
        doomed.emplace_back(key);
        result.has_deletion = true;
      }
      pop_segment(mark);
    }
    if (options_.apply_delete) base.erase(doomed);
  }

  // ---- arrays --------------------------------------------------------------

  void compare_arrays(Array& base, const Array& mod, DiffResult& result) {
    // The unidentified items of both sides live on stacks shared with the
    // nested calls, which push past this call's part and pop back.
    const std::size_t base_first = unidentified_base_.size();
    const std::size_t mod_first = unidentified_mod_.size();

    IdentifierQueues queues;
    index_items(base, queues);
    const std::size_t base_count = unidentified_base_.size() - base_first;

    // First pass: items with identifiers, matched through the queues.
    for (const Value& item : mod) {
      identifier_.clear();
      if (!append_identifier(item, identifier_)) {
        unidentified_mod_.push_back(&item);
        continue;
      }
      const std::size_t mark = push_item_identifier(identifier_);
      const std::uint32_t position = queues.take(identifier_);
      if (position != IdentifierQueues::kNone)
        take_flags(result, compare(base[position], item));
      else
        add_item(base, item, ChangeForm::kItemAdded, result);
      pop_segment(mark);
    }
    const std::size_t mod_count = unidentified_mod_.size() - mod_first;

    // Second pass: the rest, paired by their ordinal among the unidentified.
    for (std::size_t i = 0; i < mod_count; ++i) {
      const Value& item = *unidentified_mod_[mod_first + i];
      const std::size_t mark = push_item_ordinal(i);
      if (i < base_count) {
        Value& own = base[unidentified_base_[base_first + i]];
        if (own.is_container() && item.is_container())
          take_flags(result, compare(own, item));
        else
          compare_scalar(ValueLayout::bits(base), own, item, ChangeForm::kValueChanged, result);
      } else {
        add_item(base, item, ChangeForm::kValueAdded, result);
      }
      pop_segment(mark);
    }

    if (finds_deletions_) delete_items(base, queues, base_first, base_count, mod_count, result);
    unidentified_base_.resize(base_first);
    unidentified_mod_.resize(mod_first);
  }

  // Queues the identified base items by identifier and pushes the positions
  // of the others onto unidentified_base_.
  [[gnu::noinline]] void index_items(const Array& base, IdentifierQueues& queues) {
    for (std::size_t i = 0; i < base.size(); ++i) {
      identifier_.clear();
      if (append_identifier(base[i], identifier_))
        queues.add(identifier_, static_cast<std::uint32_t>(i), base.size());
      else
        unidentified_base_.push_back(static_cast<std::uint32_t>(i));
    }
  }

  // Identified leftovers by identifier in order of first appearance, then
  // the unidentified base items no mod item was paired with.
  [[gnu::noinline]] void delete_items(Array& base, const IdentifierQueues& queues, std::size_t base_first,
                                      std::size_t base_count, std::size_t mod_count, DiffResult& result) {
    std::vector<std::uint32_t> doomed;
    for (const IdentifierQueues::Group& group : queues.groups()) {
      for (std::uint32_t p = group.head; p != IdentifierQueues::kNone; p = queues.after(p)) {
        const std::size_t mark = push_item_identifier(queues.identifier(group));
        if (delete_item(base[p], ChangeForm::kItemDeleted)) doomed.push_back(p);
        pop_segment(mark);
      }
    }
    for (std::size_t i = mod_count; i < base_count; ++i) {
      const std::uint32_t p = unidentified_base_[base_first + i];
      const std::size_t mark = push_item_ordinal(i);
      if (delete_item(base[p], ChangeForm::kValueDeleted)) doomed.push_back(p);
      pop_segment(mark);
    }
    if (doomed.empty()) return;
    result.has_deletion = true;
    if (options_.apply_delete) remove_positions(base, doomed);
  }

  [[gnu::noinline]] void add_item(Array& base, const Value& item, ChangeForm form, DiffResult& result) {
    if (!admits(kChangeAdd)) return;
    ValueLayout::append_copy(base, item);
    if (options_.logs != nullptr) log(form, Value(), item.clone());
    record_history();
    result.has_change = true;
  }

  // Logs the deletion of `item` when the filters let it through; the caller
  // removes it afterwards when deletions apply.
  [[gnu::noinline]] bool delete_item(Value& item, ChangeForm form) {
    if (!admits(kChangeDelete)) return false;
    if (options_.logs != nullptr) log(form, deleted_value(item), Value());
    return true;
  }

  // Removes the items at `positions` (distinct, in any order) and keeps the
  // others in their order: the result of removing them one by one from the
  // highest down, in one pass.
  [[gnu::noinline]] static void remove_positions(Array& items, const std::vector<std::uint32_t>& positions) {
    std::vector<bool> doomed(items.size(), false);
    for (std::uint32_t p : positions) doomed[p] = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (doomed[i]) continue;
      if (kept != i) items[kept] = std::move(items[i]);
      ++kept;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
  }

  // What the log keeps of a deleted member or item: the value itself when
  // the deletion removes it anyway, else a copy.
  Value deleted_value(Value& doomed) const {
    return options_.apply_delete ? std::move(doomed) : doomed.clone();
  }

  // ---- scalars, shared by members and unidentified items -------------------

  // `container`: the base's array or object that holds `own`.
  void compare_scalar(const ValueBits& container, Value& own, const Value& theirs, ChangeForm form,
                      DiffResult& result) {
    if (!equal_after_normalising_fast(own, theirs)) change_scalar(container, own, theirs, form, result);
  }

  [[gnu::noinline]] void change_scalar(const ValueBits& container, Value& own, const Value& theirs,
                                       ChangeForm form, DiffResult& result) {
    if (!admits(kChangeChange)) return;
    // The old value is replaced below, so it moves into the log.
    if (options_.logs != nullptr) log(form, std::move(own), theirs.clone(), change_owners());
    ValueLayout::replace_with_copy(container, own, theirs);
    record_history();
    result.has_change = true;
  }

  // ---- routes, keys, filters, log, history ---------------------------------

  std::size_t push_member(std::string_view key) {
    const std::size_t mark = route_.size();
    if (mark != 0) route_ += '/';
    route_ += key;
    segment_ends_.push_back(RouteShapes::pack(route_.size(), false));
    return mark;
  }

  std::size_t push_item_identifier(std::string_view identifier) {
    const std::size_t mark = route_.size();
    route_ += "[ID:";
    route_ += identifier;
    route_ += ']';
    segment_ends_.push_back(RouteShapes::pack(route_.size(), true));
    return mark;
  }

  void pop_segment(std::size_t mark) {
    route_.resize(mark);
    segment_ends_.pop_back();
  }

  std::size_t push_item_ordinal(std::size_t ordinal) {
    const std::size_t mark = route_.size();
    char digits[24];
    auto converted = std::to_chars(digits, digits + sizeof digits, ordinal);
    route_ += "[Index:";
    route_.append(digits, converted.ptr);
    route_ += ']';
    segment_ends_.push_back(RouteShapes::pack(route_.size(), true));
    return mark;
  }

  // Whether the filters let a change of `kind` at the current route through.
  // The log makes its keys when they are read, so only a filter needs one
  // here.
  bool admits(std::string_view kind) {
    const bool deleting = kind == kChangeDelete;
    const ChangeKeySet* protected_keys = deleting ? options_.protected_keys : nullptr;
    if (options_.allowed_keys == nullptr && protected_keys == nullptr) return true;
    key_.assign(kind);
    key_ += '|';
    key_ += route_;
    if (protected_keys != nullptr && protected_keys->count(key_) != 0) return false;
    if (options_.allowed_keys != nullptr && options_.allowed_keys->count(key_) == 0) return false;
    return true;
  }

  // Appends an entry at the current route.
  void log(ChangeForm form, Value old_value, Value new_value, ChangeOwners owners = {}) {
    options_.logs->emplace_back(form, route_, std::move(old_value), std::move(new_value), std::move(owners));
    if (options_.route_shapes != nullptr) options_.route_shapes->add(segment_ends_);
  }

  // The names a CHANGE at the current route quotes.
  ChangeOwners change_owners() {
    ChangeOwners owners;
    owners.current_mod = current_mod_name();
    if (labels_from_history_) {
      const SharedName* last = options_.history_map->find(route_);
      owners.previous = last != nullptr ? PreviousOwner::kMod : PreviousOwner::kOriginal;
      if (last != nullptr) owners.previous_mod = *last;
    }
    return owners;
  }

  // The current mod's name, made once per call and shared by its records
  // (with the history map's own copy when there is a map).
  const SharedName& current_mod_name() {
    if (options_.history_map != nullptr) return options_.history_map->mod_name(history_mod_number());
    if (!current_mod_) current_mod_ = std::make_shared<const std::string>(options_.current_mod);
    return current_mod_;
  }

  std::uint32_t history_mod_number() {
    if (history_mod_ == HistoryMap::kNoMod)
      history_mod_ = options_.history_map->mod_number(options_.current_mod);
    return history_mod_;
  }

  void record_history() {
    if (options_.history_map != nullptr) options_.history_map->assign(route_, history_mod_number());
  }

  const DiffOptions& options_;
  std::string route_;
  // The packed end of each segment of route_, as pushed.
  std::vector<std::uint32_t> segment_ends_;
  std::string key_;
  std::string identifier_;  // scratch for the item being matched
  std::vector<MemberSortKey> member_order_;
  std::vector<std::uint32_t> unidentified_base_;
  std::vector<const Value*> unidentified_mod_;
  SharedName current_mod_;  // without a history map
  std::uint32_t history_mod_ = HistoryMap::kNoMod;
  const bool labels_from_history_;
  const bool finds_deletions_;
};

}  // namespace

DiffResult deep_diff_merge(Value& base, const Value& mod, const DiffOptions& options,
                           std::string_view route) {
  DiffWalk walk(options, route);
  return walk.compare(base, mod);
}

}  // namespace zavrin
