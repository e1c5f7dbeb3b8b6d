/*
 * Splits a relative path into its names, and joins the leading ones again to say where a write was
 * blocked.
 */
#include "io/below_steps.h"

namespace zavrin::io {

std::vector<std::string> names_of(std::string_view rel) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // The <= keeps an empty last name: "a/" gives "a", then "" at start 2, and start 3 ends the
  // loop.
  while (start <= rel.size()) {
    std::size_t end = rel.find('/', start);
    if (end == std::string_view::npos) end = rel.size();
    names.emplace_back(rel.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

BelowResult blocked(Blocker by, const std::vector<std::string>& names, std::size_t count) {
  BelowResult result;
  result.outcome = BelowOutcome::Blocked;
  result.blocked_by = by;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) result.blocker += '/';
    result.blocker += names[i];
  }
  return result;
}

}  // namespace zavrin::io
