#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

#include "io/path_text.h"

namespace zavrin::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  // mkdtemp picks a name nobody holds, so tests of several builds and
  // checkouts that run at the same time never share a folder.
  std::string pattern = (fs::temp_directory_path() / u8"zavrin-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = io::path_from_utf8(pattern);
}

fs::path TempFolder::operator/(std::string_view name) const { return path_ / io::path_from_utf8(name); }

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Tests take rights away on purpose; give them back so everything goes.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto entry = fs::recursive_directory_iterator(path_, ignored);
       entry != fs::recursive_directory_iterator(); entry.increment(ignored)) {
    if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
      fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

}  // namespace zavrin::test
