/*
 * Turns a relative path into the spelling used on disk below the original folder. find adds the
 * name chosen for each segment to `spelt`, which is then the key under which folder() lists and
 * keeps the next level. `rel` is filled only after original_missing has judged the whole spelling.
 */
#include "runs/original_lookup.h"

#include <algorithm>
#include <utility>

#include "engine/unicode_text.h"
#include "io/folder_listing.h"
#include "io/path_join.h"
#include "io/path_text.h"
#include "runs/base_document.h"

namespace zavrin {

const OriginalLookup::Folder& OriginalLookup::folder(const std::string& below) {
  // The slot is made before the listing, so a folder that cannot be listed is remembered too, with
  // `listed` false, and is not tried again.
  auto [slot, inserted] = folders_.try_emplace(below);
  Folder& found = slot->second;
  if (!inserted) return found;
  const std::string path = below.empty() ? origin_dir_ : io::join_path(origin_dir_, below);
  const io::FolderListing listing = io::list_folder(io::path_from_utf8(path));
  if (!listing.ok()) return found;
  found.listed = true;
  for (const io::FolderEntry& entry : listing.entries) {
    found.by_fold[unicode::fold_case(entry.name)].push_back(entry.name);
    found.is_folder[entry.name] = entry.kind == io::FileKind::Directory || entry.leads_to_folder;
  }
  // Byte order of UTF-8 names is code-point order.
  for (auto& alike : found.by_fold) std::sort(alike.second.begin(), alike.second.end());
  return found;
}

OriginalCopy OriginalLookup::find(const std::string& rel) {
  OriginalCopy copy;
  if (origin_dir_.empty()) return copy;
  std::string spelt;  // the segments found so far, "/"-separated
  std::size_t start = 0;
  while (start <= rel.size()) {
    const std::size_t slash = rel.find('/', start);
    const bool last = slash == std::string::npos;
    const std::string segment = rel.substr(start, last ? std::string::npos : slash - start);
    const Folder& here = folder(spelt);
    std::string chosen = segment;
    // In a folder that could not be listed the segment is kept as given, and the check after the
    // loop decides whether the path exists.
    if (here.listed && here.is_folder.count(segment) == 0) {
      auto alike = here.by_fold.find(unicode::fold_case(segment));
      if (alike == here.by_fold.end()) return copy;
      // A folder on the way must be a folder; the file itself may be
      // anything, which original_missing then judges.
      std::vector<std::string> names;
      // For "Data/a.json" beside a file "DATA" and a folder "data", only "data" is kept here,
      // though "DATA" sorts first.
      for (const std::string& name : alike->second) {
        if (last || here.is_folder.at(name)) names.push_back(name);
      }
      if (names.empty()) return copy;
      chosen = names.front();
      if (names.size() > 1 && copy.ambiguity.empty()) copy.ambiguity = ambiguous_original_text(rel, names);
    }
    spelt = spelt.empty() ? chosen : spelt + "/" + chosen;
    if (last) break;
    start = slash + 1;
  }
  if (original_missing(origin_dir_, spelt)) {
    copy.ambiguity.clear();
    return copy;
  }
  copy.rel = std::move(spelt);
  return copy;
}

// `names` must not be empty: its front is named as the choice, the same one find takes.
std::string ambiguous_original_text(const std::string& rel, const std::vector<std::string>& names) {
  std::string text = "원본 폴더에 " + rel + "와(과) 대소문자만 다른 이름이 여러 개 있어 (";
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : ", ") + names[i];
  return text + ") 코드 순서로 첫 번째인 " + names.front() + "을(를) 원본으로 씁니다.";
}

}  // namespace zavrin
