#include "runs/folder_overlap.h"

#include <filesystem>
#include <system_error>

#include "io/file_name_case.h"
#include "io/path_text.h"

namespace zavrin {

namespace fs = std::filesystem;

namespace {

using Components = std::vector<std::string>;

fs::path absolute_normal(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = path;
  return absolute.lexically_normal();
}

fs::path resolve(const fs::path& path) {
  fs::path absolute = absolute_normal(path);
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  if (ec) return absolute;
  return resolved.lexically_normal();
}

Components components_of(const fs::path& path) {
  Components parts;
  for (const fs::path& part : path) {
    std::string text = io::utf8_of(part);
    if (!text.empty()) parts.push_back(std::move(text));
  }
  return parts;
}

// The folders are compared as the file system tells names apart: letter
// case counts here, not on Windows.
bool same_components(const Components& a, const Components& b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (a[i] != b[i] && io::name_key(a[i]) != io::name_key(b[i])) return false;
  }
  return true;
}

bool same(const Components& a, const Components& b) {
  return a.size() == b.size() && same_components(a, b, a.size());
}

bool contains(const Components& outer, const Components& inner) {
  return outer.size() <= inner.size() && same_components(outer, inner, outer.size());
}

// A protected folder is compared in two forms: where it lies (its parent
// resolved, its own name kept, so a link to a mod counts as being inside the
// files folder) and where it leads (every link followed, so a folder above a
// linked mod's target counts too).
std::vector<Components> forms_of(const std::string& folder) {
  fs::path located = absolute_normal(io::path_from_utf8(folder));
  if (!located.has_filename() && located.has_parent_path()) located = located.parent_path();
  std::vector<Components> forms;
  Components where_it_leads = components_of(resolve(located));
  forms.push_back(where_it_leads);
  if (located.has_filename()) {
    Components where_it_lies = components_of(resolve(located.parent_path()));
    where_it_lies.push_back(io::utf8_of(located.filename()));
    if (!same(where_it_lies, where_it_leads)) forms.push_back(std::move(where_it_lies));
  }
  return forms;
}

enum Relation : unsigned { kSame = 1, kContains = 2, kInside = 4 };

// Which of the three relations the save folder has to any form of `folder`.
unsigned relation_to(const Components& save, const std::string& folder) {
  unsigned relation = 0;
  for (const Components& form : forms_of(folder)) {
    if (same(save, form)) {
      relation |= kSame;
    } else if (contains(save, form)) {
      relation |= kContains;
    } else if (contains(form, save)) {
      relation |= kInside;
    }
  }
  return relation;
}

const char* name_of(ProtectedFolderKind kind) {
  switch (kind) {
    case ProtectedFolderKind::Origin:
      return "원본 Data 폴더";
    case ProtectedFolderKind::Utility:
      return "모드 유틸리티 폴더";
    case ProtectedFolderKind::ModsFolder:
      return "모드 files 폴더";
    case ProtectedFolderKind::ModList:
      return "모드 목록 파일(config.ini)";
    case ProtectedFolderKind::WorkingDirectory:
      return "작업 폴더(설정 파일 위치)";
    case ProtectedFolderKind::Mod:
      return "모드 폴더";
  }
  return "";
}

}  // namespace

std::string resolved_folder(const std::string& folder) {
  fs::path result;
  for (std::string& part : components_of(resolve(io::path_from_utf8(folder))))
    result /= io::path_from_utf8(part);
  return io::utf8_of(result);
}

std::string FolderOverlap::message() const {
  return std::string("병합 저장 폴더가 ") + name_of(kind) +
         "와 겹쳐 병합할 수 없습니다. 다른 저장 폴더를 지정해 주세요. (병합 저장 폴더: " + save_folder +
         ", " + name_of(kind) + ": " + protected_folder + ")";
}

std::optional<FolderOverlap> find_folder_overlap(const std::string& save_folder,
                                                 const std::vector<ProtectedFolder>& folders) {
  const Components save = components_of(resolve(io::path_from_utf8(save_folder)));
  for (const ProtectedFolder& folder : folders) {
    if (folder.path.empty()) continue;
    const bool any_overlap =
        folder.kind == ProtectedFolderKind::Origin || folder.kind == ProtectedFolderKind::Mod;
    const unsigned refused = any_overlap ? (kSame | kContains | kInside) : (kSame | kContains);
    if ((relation_to(save, folder.path) & refused) != 0) {
      return FolderOverlap{folder.kind, save_folder, folder.path};
    }
  }
  return std::nullopt;
}

}  // namespace zavrin
