// The hidden temporary entries the program makes beside what it writes,
// and their removal once a killed run has left them behind.
//
// Every one is named "." + a name + ".tmp-" + six letters or digits: a
// replacing write's temporary file (".items.json.tmp-a1B2c3") and the
// folder that holds the save folder's old content while a merge replaces
// it (".zavrin-previous.tmp-a1B2c3"). None ends in ".json" or ".ini", so
// tools that pick up data files pass them over.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace zavrin::io {

// The base of the holding folder's name.
inline constexpr std::string_view kHoldingFolderBase = "zavrin-previous";

// True for a name of the pattern above.
bool is_temp_name(std::string_view name);

// How old a temporary entry must be before a later run takes it for left
// behind: no run writes for that long, so nothing still in use is touched.
inline constexpr std::chrono::hours kStaleTempAge{24};

// Removes from `folder` (not below it) the temporary files of the pattern
// and the holding folders (with what they hold) that were last changed
// more than kStaleTempAge ago. Links and other kinds of entry are left
// alone, and so is everything that fails to go. Returns how many went.
std::size_t remove_stale_temp_files(const std::filesystem::path& folder);

struct TempFolderResult {
  std::filesystem::path folder;  // when ok
  std::error_code error;

  bool ok() const { return !error; }
};

// Makes a new, empty, private holding folder in `parent` with a fresh name
// of the pattern ("." + kHoldingFolderBase + ".tmp-XXXXXX").
TempFolderResult create_holding_folder(const std::filesystem::path& parent);

}  // namespace zavrin::io
