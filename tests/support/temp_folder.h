// A real, empty folder below the system's temporary folder for one test,
// removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zavrin::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // A name below the folder, as UTF-8 text or as a u8"" literal.
  std::filesystem::path operator/(std::string_view name) const;
  std::filesystem::path operator/(std::u8string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace zavrin::test
