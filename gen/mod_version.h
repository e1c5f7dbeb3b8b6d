// The "mod version" of a generated table: what a mod ships for the same file.
// Same structure, a share of the scalar values edited, some rows deleted,
// some new rows added in between, and now and then a member added to or
// dropped from a row. Identifier members are never edited, so an edited row
// still matches its original.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/value.h"

namespace zavrin::gen {

struct ModEdits {
  std::uint64_t seed = 1;
  double change_rate = 0.05;  // share of scalar values edited
  double delete_rate = 0.01;  // share of rows deleted
  double add_rate = 0.01;     // rows added, as a share of the rows there
  // Per row: a member added, and one dropped; five times that per list of
  // plain values: an element added or dropped at its end.
  double member_churn_rate = 0.002;
  // Rows the mod adds get indices from here on (their identifiers follow
  // from the index); give every mod of one workspace its own range.
  std::size_t first_new_index = 1'000'000;
};

// `table` is left alone; the result shares nothing with it.
Value make_mod_version(const Value& table, const ModEdits& shape);

}  // namespace zavrin::gen
