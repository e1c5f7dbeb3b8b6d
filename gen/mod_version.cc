/*
 * Turns a copy of a table into a mod's version of it by random edits. Top-level arrays named after
 * a row kind go through edited_rows(), which drops, edits and inserts whole rows; the other
 * members only have their values edited in place. One generator, seeded from the mod's seed, is
 * passed through all the steps, so an extra or reordered draw changes every choice after it.
 * Inserted rows come from make_row() instead, which seeds itself from the mod's seed and a running
 * index.
 */
#include "gen/mod_version.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gen/rng.h"
#include "gen/table_generator.h"

namespace zavrin::gen {
namespace {

// Holds the identifier spellings the row builders use. A new spelling there must be added here, or
// edits would break the match between a row and its original.
bool is_identifier_member(std::string_view key) {
  return key == "Key" || key == "id" || key == "ID" || key == "name" || key == "Name";
}

constexpr std::array<std::string_view, 4> kEditedTexts = {"밸런스 패치로 수치가 조정되었습니다.",
                                                          "모드 전용 설명입니다.", "Rebalanced by the mod.",
                                                          "효과가 강화됩니다."};

// Moves by at least 1 and at most a tenth: 1000 by 1 to 100, 5 by exactly 1. Values beyond half
// the range are halved instead, which keeps the sum from overflowing and the smallest int64 from
// being negated.
std::int64_t nudged(std::int64_t i, Rng& rng) {
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 2;
  if (i > kLimit || i < -kLimit) return i / 2;
  const std::int64_t magnitude = i < 0 ? -i : i;
  const std::int64_t step = rng.between(1, magnitude / 10 > 1 ? magnitude / 10 : 1);
  return rng.chance(0.5) ? i + step : i - step;
}

// Grows the value by 1 to 30 percent. Only magnitudes from 1 up are rounded to two decimals, since
// 0.004 would round to 0. Zero stays zero under the factor, so the last line makes it 1.
double nudged(double d, Rng& rng) {
  if (!std::isfinite(d)) return 1.0;
  double changed = d * (1 + static_cast<double>(rng.between(1, 30)) / 100);
  if (std::fabs(d) >= 1) changed = std::round(changed * 100) / 100;
  return changed != d ? changed : d + 1;
}

// Another value of the same kind (mostly): what an edit by hand gives.
Value edited(const Value& v, Rng& rng) {
  switch (v.kind()) {
    case Kind::Null:
      return Value::integer(rng.between(1, 100));
    case Kind::Bool:
      return Value::boolean(!v.as_bool());
    case Kind::Integer: {
      if (v.is_small_integer()) return Value::integer(nudged(v.as_int64(), rng));
      // Too large for arithmetic in int64, so only the last digit of the text changes, 9 wrapping
      // to 0; sign and length stay.
      std::string digits = v.integer_digits();
      digits.back() = digits.back() == '9' ? '0' : static_cast<char>(digits.back() + 1);
      return Value::integer_from_digits(digits);
    }
    case Kind::Real:
      return Value::real(nudged(v.as_real(), rng));
    case Kind::String: {
      // Of 20 rolls, two touch only spacing, eight append a suffix and ten replace the whole text.
      const auto roll = rng.below(20);
      // Edits that only touch spacing: the diff must see through them.
      const std::string text(v.as_string());
      if (roll == 0) return Value::string(text + " ");
      if (roll == 1) return Value::string("\u00A0" + text);
      if (roll < 10) return Value::string(text + " (수정)");
      return Value::string(std::string(rng.pick(kEditedTexts)));
    }
    default:
      return v.clone();
  }
}

// False for an empty list, which is what lets churn_list() call back() and pop_back() without a
// check of its own.
bool holds_only_scalars(const Array& items) {
  for (const Value& item : items) {
    if (item.is_container()) return false;
  }
  return !items.empty();
}

// Lists of plain values grow or shrink by one now and then: a tag added, a
// drop rate left out.
void churn_list(Array& items, Rng& rng, double rate) {
  if (!holds_only_scalars(items) || !rng.chance(rate)) return;
  if (rng.chance(0.5)) {
    items.push_back(edited(items.back(), rng));
  } else {
    items.pop_back();
  }
}

void edit_values(Value& v, Rng& rng, const ModEdits& shape) {
  if (v.is_object()) {
    Object& members = v.as_object();
    for (std::size_t i = 0; i < members.size(); ++i) {
      // Skips whatever lies below the member too, as the walk does not go into it.
      if (is_identifier_member(members.members()[i].first)) continue;
      edit_values(members.value_at(i), rng, shape);
    }
  } else if (v.is_array()) {
    for (Value& item : v.as_array()) edit_values(item, rng, shape);
    churn_list(v.as_array(), rng, shape.member_churn_rate * 5);
  } else if (rng.chance(shape.change_rate)) {
    v = edited(v, rng);
  }
}

// A member a mod invents, or one it leaves out.
void churn_members(Value& row, Rng& rng, double rate) {
  Object& members = row.as_object();
  if (rng.chance(rate)) members.set("modNote", Value::string("모드에서 추가한 항목"));
  // A row keeps at least two members, and an identifier in last place stays.
  if (rng.chance(rate) && members.size() > 2) {
    const std::string last(members.members().back().first);
    if (!is_identifier_member(last)) members.erase({last});
  }
}

Array edited_rows(const Array& rows, RowKind kind, const ModEdits& shape, Rng& rng, std::size_t& next_index) {
  // Where the new rows go: spread over the array, as mods insert next to
  // related rows.
  const auto added =
      static_cast<std::size_t>(std::llround(shape.add_rate * static_cast<double>(rows.size())));
  // Positions run from 0 to rows.size() inclusive; the last one stands for after the final row.
  std::vector<std::size_t> insert_before;
  for (std::size_t i = 0; i < added; ++i) insert_before.push_back(rng.below(rows.size() + 1));
  std::vector<std::size_t> inserts_at(rows.size() + 1, 0);
  for (std::size_t at : insert_before) ++inserts_at[at];

  Array out;
  out.reserve(rows.size() + added);
  // Goes one step past the last row so that inserts falling there are still written before the
  // break.
  for (std::size_t i = 0; i <= rows.size(); ++i) {
    for (std::size_t n = 0; n < inserts_at[i]; ++n) out.push_back(make_row(kind, shape.seed, next_index++));
    if (i == rows.size()) break;
    // New rows for this position are already out, so deleting the row does not lose them.
    if (rng.chance(shape.delete_rate)) continue;
    Value row = rows[i].clone();
    edit_values(row, rng, shape);
    if (row.is_object()) churn_members(row, rng, shape.member_churn_rate);
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace

Value make_mod_version(const Value& table, const ModEdits& shape) {
  Value mod = table.clone();
  if (!mod.is_object()) return mod;
  Rng rng(mix_seed(shape.seed, 0x30D));
  // Runs on across the row arrays, so no two added rows share an index, whatever their kind.
  std::size_t next_index = shape.first_new_index;
  Object& members = mod.as_object();
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto kind = row_kind_named(members.members()[i].first);
    Value& member = members.value_at(i);
    if (kind && member.is_array()) {
      member = Value::array(edited_rows(member.as_array(), *kind, shape, rng, next_index));
    } else {
      edit_values(member, rng, shape);
    }
  }
  return mod;
}

}  // namespace zavrin::gen
