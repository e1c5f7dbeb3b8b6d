#include "io/file_name_case.h"

#include "io/windows/wide_text.h"
#include "io/windows/windows_api.h"

namespace zavrin::io {

bool names_ignore_case() { return true; }

std::string name_key(std::string_view name) {
  std::wstring wide = windows::wide_from_utf8(name);
  if (wide.empty()) return std::string();
  // Without LCMAP_LINGUISTIC_CASING the mapping is the file system's own,
  // one code unit to one, the same in every locale.
  std::wstring upper(wide.size(), L'\0');
  const int length =
      LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()),
                    upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (length <= 0) return std::string(name);
  upper.resize(static_cast<std::size_t>(length));
  return windows::utf8_from_wide(upper);
}

}  // namespace zavrin::io
