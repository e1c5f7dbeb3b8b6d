#include "ui/window_events.h"

#include "ui/app.h"

namespace zavrin::ui {

using tk::Word;

void WindowRunEvents::clear_tree() {
  App& app = app_;
  app.handover().post([&app] {
    const std::string& tree = app.widgets().tree;
    app.tk().call({tree, "delete", Word(app.tk().call_obj({tree, "children", ""}))});
  });
}

void WindowRunEvents::clear_search_text() {
  App& app = app_;
  app.handover().post([&app] { app.tk().set_var(SEARCH_VAR, ""); });
}

void WindowRunEvents::insert_mod_row(const std::string& m_node, const std::string& text) {
  App& app = app_;
  app.handover().post([&app, m_node, text] {
    app.tk().call({app.widgets().tree, "insert", "", "end", "-id", m_node, "-text", text, "-open", 1});
  });
}

void WindowRunEvents::insert_file_row(const std::string& m_node, const std::string& f_id,
                                      const std::string& text, const std::string& status,
                                      const std::string& tag) {
  App& app = app_;
  app.handover().post([&app, m_node, f_id, text, status, tag] {
    app.tk().call({app.widgets().tree, "insert", m_node, "end", "-id", f_id, "-text", text, "-values",
                   Word::list({status}), "-tags", tag.empty() ? Word::list({}) : Word::list({tag})});
  });
}

void WindowRunEvents::progress(std::size_t done, std::size_t total, const std::string& text,
                               std::string_view /*current*/) {
  App& app = app_;
  app.handover().post([&app, done, total, text] { app.show_run_progress(done, total, text); });
}

void WindowRunEvents::update_check_status() {
  App& app = app_;
  app.handover().post([&app] { app.update_check_status(); });
}

void WindowRunEvents::update_mod_ui(const std::string& m_node) {
  App& app = app_;
  app.handover().post([&app, m_node] { app.update_mod_ui(m_node); });
}

void WindowRunEvents::finish_analysis(const AnalysisOutcome& outcome) {
  App& app = app_;
  app.handover().post([&app, outcome] { app.finish_analysis(outcome); });
}

void WindowRunEvents::finish_merge(const MergeOutcome& outcome) {
  App& app = app_;
  app.handover().post([&app, outcome] { app.finish_merge(outcome); });
}

}  // namespace zavrin::ui
