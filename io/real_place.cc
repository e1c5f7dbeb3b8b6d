#include "io/real_place.h"

#include <system_error>

namespace zavrin::io {

namespace fs = std::filesystem;

RealPlace real_place(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) absolute = path;

  // The part that exists, every link in it resolved, and the names below
  // it that do not. A link is resolved as the system resolves it, so "x/.."
  // after a link to a folder is the parent of the folder it leads to.
  fs::path existing = absolute.root_path();
  std::vector<std::string> missing;
  for (const fs::path& part : absolute.relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!missing.empty()) {
        missing.pop_back();
      } else {
        existing = existing.parent_path();
      }
      continue;
    }
    if (missing.empty()) {
      fs::path resolved = fs::canonical(existing / part, error);
      if (!error) {
        existing = std::move(resolved);
        continue;
      }
    }
    missing.push_back(name);
  }

  std::vector<std::string> parts;
  for (const fs::path& part : existing.relative_path()) {
    if (!part.empty()) parts.push_back(part.string());
  }
  RealPlace place;
  fs::path step = existing.root_path();
  for (std::size_t i = 0; i <= parts.size(); ++i) {
    if (i > 0) step /= parts[i - 1];
    IdentityResult identity = identity_of(step, Links::Follow);
    if (!identity.ok()) {
      if (i == 0) return RealPlace{};
      // Gone since it was resolved: from here on nothing counts as there.
      place.missing.assign(parts.begin() + static_cast<std::ptrdiff_t>(i - 1), parts.end());
      place.missing.insert(place.missing.end(), missing.begin(), missing.end());
      return place;
    }
    place.chain.push_back(identity.identity);
  }
  place.missing = std::move(missing);
  return place;
}

bool lies_within(const RealPlace& inner, const RealPlace& outer) {
  if (!inner.known() || !outer.known()) return false;
  const FileIdentity& deepest = outer.chain.back();
  for (std::size_t i = 0; i < inner.chain.size(); ++i) {
    if (inner.chain[i] != deepest) continue;
    if (outer.missing.empty()) return true;
    // Below a part that is not there, only the same names can lie: `inner`
    // must also stop existing right here and go on with those names.
    if (i + 1 != inner.chain.size() || inner.missing.size() < outer.missing.size()) continue;
    bool same_names = true;
    for (std::size_t k = 0; k < outer.missing.size() && same_names; ++k) {
      same_names = inner.missing[k] == outer.missing[k];
    }
    if (same_names) return true;
  }
  return false;
}

}  // namespace zavrin::io
