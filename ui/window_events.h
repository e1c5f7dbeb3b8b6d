// The window's receiver of a run's hand-overs: each call, made on the
// worker, is posted onto the UI thread's hand-over queue and performed
// there in posting order.
#pragma once

#include "runs/run_events.h"

namespace zavrin::ui {

class App;

class WindowRunEvents : public RunEvents {
 public:
  explicit WindowRunEvents(App& app) : app_(app) {}

  void clear_tree() override;
  void clear_search_text() override;
  void insert_mod_row(const std::string& m_node, const std::string& text) override;
  void insert_file_row(const std::string& m_node, const std::string& f_id, const std::string& text,
                       const std::string& status, const std::string& tag) override;
  void progress(std::size_t done, std::size_t total, const std::string& text,
                std::string_view current) override;
  void update_check_status() override;
  void update_mod_ui(const std::string& m_node) override;
  void finish_analysis(const AnalysisOutcome& outcome) override;
  void finish_merge(const MergeOutcome& outcome) override;

 private:
  template <typename Operation>
  void post(Operation operation);

  App& app_;
};

}  // namespace zavrin::ui
