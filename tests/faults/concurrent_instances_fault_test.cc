// Several copies of the program on one working directory at once (windows,
// scripts): each saves the selections of its own mods into the one
// settings file. Every mod that any of them saved must be in the file
// afterwards, and no lock file may be left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/json_reader.h"
#include "io/path_text.h"
#include "tests/faults/fault_support.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

constexpr int kInstances = 8;

TEST(ConcurrentInstances, EveryModAnyInstanceSavedIsInTheSettingsFile) {
  TempFolder dir;
  std::vector<std::string> all_mods;
  for (int i = 0; i < kInstances; ++i) {
    // Each instance has a mod manager of its own with two mods.
    const fs::path utility = dir / ("utility" + std::to_string(i));
    std::vector<std::string> mods = {"A" + std::to_string(i), "B" + std::to_string(i)};
    write_file(utility / u8"config" / u8"config.ini", enabled_mod_list(mods));
    for (const std::string& mod : mods) {
      write_file(utility / u8"files" / io::path_from_utf8(mod) / u8"t.json", "{\"by\": \"" + mod + "\"}");
      all_mods.push_back(mod);
    }
  }
  std::vector<pid_t> started;
  for (int i = 0; i < kInstances; ++i) {
    started.push_back(
        start_zavrin(dir.path(), {"analyze", "--no-origin", "--utility", "utility" + std::to_string(i)}));
  }
  for (pid_t child : started) EXPECT_EQ(wait_for_child(child), 0);

  ReadResult saved = read_strict_bytes(read_file(dir / u8"merge_settings.json"));
  ASSERT_TRUE(saved.ok()) << saved.error.text();
  ASSERT_TRUE(saved.value.is_object());
  std::vector<std::string> found;
  for (const auto& [mod, files] : saved.value.as_object()) found.emplace_back(mod.view());
  std::sort(found.begin(), found.end());
  std::sort(all_mods.begin(), all_mods.end());
  EXPECT_EQ(found, all_mods);
  // Nothing beside the settings file: no lock file, no temporary file.
  std::vector<std::string> names = entry_names(dir.path());
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& name) { return name.rfind("utility", 0) == 0; }),
              names.end());
  EXPECT_EQ(names, std::vector<std::string>{"merge_settings.json"});
}

}  // namespace
}  // namespace zavrin::test
