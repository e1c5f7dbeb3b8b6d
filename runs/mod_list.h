// The mod manager's list ("config.ini" below the utility folder's "config"):
// which mods are enabled and in which order they load.
//
// Section "order" maps positions (whole numbers, optionally signed) to mod
// names; section "flag" maps the same positions to "1" for an enabled mod.
// The mod manager writes the file in UTF-8 or, on older Korean systems, in
// code page 949, so a file that does not read as UTF-8 INI is read again as
// code page 949. The system never writes this file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zavrin {

// How the text of the list was decoded.
enum class ModListEncoding { None, Utf8, Cp949 };

struct ModListResult {
  // The enabled mod names in load order, surrounding blanks removed, each
  // name once (a name enabled at a second position loads at its first).
  // Empty is valid: nothing to analyse.
  std::vector<std::string> mods;
  // Every name the "order" section holds, enabled or not, surrounding
  // blanks removed, in file order: the mod manager's folders that nothing
  // may write into. Filled as far as the file could be read, also when the
  // list itself fails afterwards (a missing "flag" section, say).
  std::vector<std::string> listed;
  ModListEncoding encoding = ModListEncoding::None;
  // On failure: what is wrong with which file, worded for the user.
  std::string error;

  bool ok() const { return error.empty(); }
};

// Reads the active mod list from the file at `ini_path`.
//
// Fails when the file is missing or cannot be opened (no "order" section to
// read), when it reads neither as UTF-8 (after dropping one leading
// byte-order mark) nor as code page 949 INI text, when it has no section
// "order", when a position of "order" is not a whole number, and when
// "order" has positions but there is no section "flag".
ModListResult read_active_mod_list(const std::string& ini_path);

// The same rules on bytes already in memory; `source` names the file in
// error texts.
ModListResult parse_active_mod_list(std::string_view bytes, const std::string& source);

// Converts code page 949 bytes (Windows' Korean code page, as extended by
// Microsoft) to UTF-8. Fails on any byte sequence the code page does not
// map, so that text in some other encoding is never half-decoded.
bool cp949_to_utf8(std::string_view bytes, std::string& utf8);

// True for a position key: ASCII digits with one optional leading '+' or '-'.
bool is_position(std::string_view key);

// Orders two positions by numeric value, of any length ("2" < "10",
// "-1" < "0", "-0" == "0" == "+00").
int compare_positions(std::string_view a, std::string_view b);

// True when `name` can only mean a folder directly inside the mods folder:
// not empty, not "." or "..", no "/", "\", "|" or NUL, and not an absolute
// path.
// Any other name would make the analysis read outside the mods folder, or
// break the "|"-separated row identifiers.
bool is_plain_folder_name(std::string_view name);

}  // namespace zavrin
