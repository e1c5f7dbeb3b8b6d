/*
 * Writes each hand-over of a run as a line in one shared list, so their order can be compared too.
 * Every override checks the registry lock before it records anything. Warning texts and the last
 * analysis outcome are also kept whole, since their lines say less than they carry.
 */
#include "tests/support/recording_events.h"

namespace zavrin::test {

// Without a registry there is nothing to check, and lock_held_calls stays 0. Otherwise the lock is
// tried without waiting and, when gained, given back at once, so the check itself never leaves it
// held.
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
  // For example, 2 of 5 with text "t" and current "x" gives "progress 2/5 [t] [x]".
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
  // The line carries no text; the wording goes to warnings, so the two lists are compared
  // separately.
  lines.push_back("warning");
  warnings.push_back(text);
}

void RecordingEvents::finish_analysis(const AnalysisOutcome& outcome) {
  check_lock();
  ++finishes;
  analysis = outcome;
  lines.push_back(outcome.ok() ? "finish_analysis ok" : "finish_analysis failed");
}

void RecordingEvents::finish_merge(const MergeOutcome& outcome) {
  check_lock();
  // finishes counts both kinds of ending, analysis and merge, in one number.
  ++finishes;
  lines.push_back(outcome.ok() ? "finish_merge ok" : "finish_merge failed");
}

}  // namespace zavrin::test
