// A RunEvents for tests of the runs: every hand-over of a run as one line of
// text, to compare whole runs at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runs/registry.h"
#include "runs/run_events.h"

namespace zavrin::test {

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
