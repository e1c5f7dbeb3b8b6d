#include "run_fixture.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "settings/paths_file.h"

namespace zavrin::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "zavrin-runs-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests make folders unreadable on purpose; give them back before removing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void write_file(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string enabled_mod_list(const std::vector<std::string>& mods) {
  std::string order = "[order]\r\n";
  std::string flag = "[flag]\r\n";
  for (std::size_t i = 0; i < mods.size(); ++i) {
    order += std::to_string(i) + " = " + mods[i] + "\r\n";
    flag += std::to_string(i) + " = 1\r\n";
  }
  return order + flag;
}

WorkspaceFixture::WorkspaceFixture(bool with_origin) : with_origin_(with_origin) {
  fs::create_directories(mods());
  if (with_origin_) fs::create_directories(origin());
}

void WorkspaceFixture::set_mod_list(const std::vector<std::string>& mods) {
  write_file(utility() / "config" / "config.ini", enabled_mod_list(mods));
  for (const std::string& mod : mods) fs::create_directories(this->mods() / mod);
}

void WorkspaceFixture::add_original(std::string_view rel, std::string_view text) {
  write_file(origin() / std::string(rel), text);
}

void WorkspaceFixture::add_mod_file(std::string_view mod, std::string_view path, std::string_view text) {
  write_file(mods() / std::string(mod) / std::string(path), text);
}

void WorkspaceFixture::configure(Workspace& workspace) const {
  workspace.folders.paths.origin = with_origin_ ? origin().string() : std::string();
  workspace.folders.paths.utility = utility().string();
  sync_utility_paths(workspace.folders.ini_info, workspace.folders.paths.utility);
  workspace.settings_file = settings_file();
}

void RecordingEvents::check_lock() {
  if (registry_ == nullptr) return;
  if (registry_->lock.try_lock()) {
    registry_->lock.unlock();
  } else {
    ++lock_held_calls;
  }
}

void RecordingEvents::clear_tree() {
  check_lock();
  lines.push_back("clear_tree");
}

void RecordingEvents::clear_search_text() {
  check_lock();
  lines.push_back("clear_search_text");
}

void RecordingEvents::insert_mod_row(const std::string& m_node, const std::string& text) {
  check_lock();
  lines.push_back("insert_mod_row " + m_node + " [" + text + "]");
}

void RecordingEvents::insert_file_row(const std::string& m_node, const std::string& f_id,
                                      const std::string& text, const std::string& status,
                                      const std::string& tag) {
  check_lock();
  lines.push_back("insert_file_row " + m_node + " " + f_id + " [" + text + "] [" + status + "] [" + tag +
                  "]");
}

void RecordingEvents::progress(std::size_t done, std::size_t total, const std::string& text,
                               std::string_view current) {
  check_lock();
  lines.push_back("progress " + std::to_string(done) + "/" + std::to_string(total) + " [" + text + "] [" +
                  std::string(current) + "]");
}

void RecordingEvents::update_check_status() {
  check_lock();
  lines.push_back("update_check_status");
}

void RecordingEvents::update_mod_ui(const std::string& m_node) {
  check_lock();
  lines.push_back("update_mod_ui " + m_node);
}

void RecordingEvents::warning(const std::string& text) {
  check_lock();
  lines.push_back("warning");
  warnings.push_back(text);
}

void RecordingEvents::finish_analysis(const AnalysisOutcome& outcome) {
  check_lock();
  ++finishes;
  analysis = outcome;
  lines.push_back(outcome.ok ? "finish_analysis ok" : "finish_analysis failed");
}

void RecordingEvents::finish_merge(const MergeOutcome& outcome) {
  check_lock();
  ++finishes;
  lines.push_back(outcome.ok ? "finish_merge ok" : "finish_merge failed");
}

}  // namespace zavrin::test
