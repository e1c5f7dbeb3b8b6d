/*
 * Turns a run's events into Tk commands and App calls. Each method captures its arguments by value
 * in a closure and passes it to post(), which binds it to the App; widget paths are read only when
 * the closure runs. File rows name their parent by id, so a mod's row must be posted before its
 * files.
 */
#include "ui/window_events.h"

#include <utility>

#include "ui/app.h"

namespace zavrin::ui {

using tk::Word;

// Runs `operation` on the UI thread once the hand-overs posted before it
// have run. It gets the window, not this receiver, so that nothing queued
// depends on the receiver's lifetime (every run starts with a new one).
template <typename Operation>
void WindowRunEvents::post(Operation operation) {
  // A local reference is captured because naming app_ in the lambda would capture `this`. The App
  // itself must outlive the queued work.
  App& app = app_;
  app.handover().post([&app, operation = std::move(operation)] { operation(app); });
}

void WindowRunEvents::clear_tree() {
  post([](App& app) {
    const std::string& tree = app.widgets().tree;
    // Item "" is the root, so its children are the mod rows, and deleting those takes their file
    // rows along. The ids go as one list argument, which may be empty.
    app.tk().call({tree, "delete", Word(app.tk().call_obj({tree, "children", ""}))});
  });
}

void WindowRunEvents::clear_search_text() {
  post([](App& app) { app.tk().set_var(kSearchVar, ""); });
}

void WindowRunEvents::insert_mod_row(const std::string& m_node, const std::string& text) {
  post([m_node, text](App& app) {
    app.tk().call({app.widgets().tree, "insert", "", "end", "-id", m_node, "-text", text, "-open", 1});
  });
}

void WindowRunEvents::insert_file_row(const std::string& m_node, const std::string& f_id,
                                      const std::string& text, const std::string& status,
                                      const std::string& tag) {
  post([m_node, f_id, text, status, tag](App& app) {
    // Tk reads -values as a list: a bare "a b" would fill two columns, the one-element list fills
    // one.
    app.tk().call({app.widgets().tree, "insert", m_node, "end", "-id", f_id, "-text", text, "-values",
                   Word::list({status}), "-tags", tag.empty() ? Word::list({}) : Word::list({tag})});
  });
}

void WindowRunEvents::progress(std::size_t done, std::size_t total, const std::string& text,
                               std::string_view /*current*/) {
  post([done, total, text](App& app) { app.show_run_progress(done, total, text); });
}

void WindowRunEvents::update_check_status() {
  post([](App& app) { app.update_check_status(); });
}

void WindowRunEvents::update_mod_ui(const std::string& m_node) {
  post([m_node](App& app) { app.update_mod_ui(m_node); });
}

void WindowRunEvents::finish_analysis(const AnalysisOutcome& outcome) {
  post([outcome](App& app) { app.finish_analysis(outcome); });
}

void WindowRunEvents::finish_merge(const MergeOutcome& outcome) {
  post([outcome](App& app) { app.finish_merge(outcome); });
}

}  // namespace zavrin::ui
