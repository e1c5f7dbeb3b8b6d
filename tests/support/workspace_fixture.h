// Small workspaces on disk for the run tests: a scratch folder, files
// written into it, and a RunEvents that records every hand-over.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "runs/registry.h"
#include "runs/run_events.h"
#include "runs/workspace.h"

namespace zavrin::test {

// A fresh folder below the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Writes `bytes` as the whole file, creating missing folders above it.
void write_file(const std::filesystem::path& file, std::string_view bytes);
std::string read_file(const std::filesystem::path& file);

// The mod manager's list for `mods` in load order, all enabled, positions
// 0, 1, 2, ...
std::string enabled_mod_list(const std::vector<std::string>& mods);

// An original data folder, a utility folder with its mod list and mods
// folder, and a settings file, all inside one scratch folder.
//
//   <root>/origin/...            original data (only when with_origin)
//   <root>/utility/config/config.ini
//   <root>/utility/files/<mod>/...
//   <root>/merge_settings.json
class WorkspaceFixture {
 public:
  explicit WorkspaceFixture(bool with_origin = true);

  std::filesystem::path origin() const { return dir_.path() / "origin"; }
  std::filesystem::path utility() const { return dir_.path() / "utility"; }
  std::filesystem::path mods() const { return utility() / "files"; }
  std::filesystem::path settings_file() const { return dir_.path() / "merge_settings.json"; }
  std::filesystem::path root() const { return dir_.path(); }

  void set_mod_list(const std::vector<std::string>& mods);
  void add_original(std::string_view rel, std::string_view text);
  // `path` below the mod's folder, as it lies on disk (may start with "Data/").
  void add_mod_file(std::string_view mod, std::string_view path, std::string_view text);

  // Folders set on `workspace` as the window would hold them after a start
  // with this fixture's paths file; the settings file points into the fixture.
  void configure(Workspace& workspace) const;

 private:
  TempDir dir_;
  bool with_origin_;
};

// Records each hand-over as one line, e.g. "insert_file_row MOD|A FILE|A|x.json [☑ x.json] [-] []".
// Checks on every call that the registry lock is free: a receiver on the
// run's own thread (the CLI) takes it, so the run must never call out while
// holding it.
class RecordingEvents : public RunEvents {
 public:
  explicit RecordingEvents(const Registry* registry = nullptr) : registry_(registry) {}

  void clear_tree() override;
  void clear_search_text() override;
  void insert_mod_row(const std::string& m_node, const std::string& text) override;
  void insert_file_row(const std::string& m_node, const std::string& f_id, const std::string& text,
                       const std::string& status, const std::string& tag) override;
  void progress(std::size_t done, std::size_t total, const std::string& text,
                std::string_view current) override;
  void update_check_status() override;
  void update_mod_ui(const std::string& m_node) override;
  void warning(const std::string& text) override;
  void finish_analysis(const AnalysisOutcome& outcome) override;
  void finish_merge(const MergeOutcome& outcome) override;

  std::vector<std::string> lines;
  std::vector<std::string> warnings;
  std::size_t lock_held_calls = 0;  // hand-overs made while the registry lock was held
  std::size_t finishes = 0;
  AnalysisOutcome analysis;  // the last finish_analysis

 private:
  void check_lock();
  const Registry* registry_;
};

}  // namespace zavrin::test
