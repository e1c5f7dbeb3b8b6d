/*
 * Creates a uniquely named folder on construction and removes it with its contents on destruction.
 * Cleanup passes error codes throughout, because an exception leaving a destructor would end the
 * test program.
 */
#include "tests/support/temp_folder.h"

#include <system_error>

#include "io/path_text.h"
#include "tests/support/scratch_name.h"

namespace zavrin::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() : path_(create_unique_folder("zavrin-test-")) {}

fs::path TempFolder::operator/(std::string_view name) const { return path_ / io::path_from_utf8(name); }

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Tests take rights away on purpose; give them back so everything goes.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto entry = fs::recursive_directory_iterator(path_, ignored);
       entry != fs::recursive_directory_iterator(); entry.increment(ignored)) {
    // Rights are restored before the iterator moves on and enters the folder. Links are skipped,
    // as changing their rights would reach the target, perhaps outside this folder.
    if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
      fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

}  // namespace zavrin::test
