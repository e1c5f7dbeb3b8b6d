// The real main window in this process, on the X server named by DISPLAY,
// with scripted dialogs, a scratch working directory and helpers that send
// real Tk events (button press / release pairs, key releases).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runs/registry.h"
#include "tests/support/files.h"
#include "tests/support/workspace_fixture.h"
#include "ui/app.h"
#include "ui/tk/dialogs.h"
#include "ui/tk/interp.h"

namespace zavrin::test {

// One shown box or chooser, as "warning|title|text", "info|...",
// "error|...", "question|...", "choose_directory".
class ScriptedDialogs : public tk::Dialogs {
 public:
  void show_warning(std::string_view title, std::string_view text) override;
  void show_info(std::string_view title, std::string_view text) override;
  void show_error(std::string_view title, std::string_view text) override;
  tk::Answer ask_yes_no_cancel(std::string_view title, std::string_view text,
                               tk::Answer default_answer) override;
  std::string choose_directory(const std::string& initial_folder) override;

  std::deque<tk::Answer> answers;       // taken in order; Cancel when none is left
  std::deque<std::string> directories;  // taken in order; "" (cancelled) when none is left
  std::vector<std::string> shown;
  std::vector<tk::Answer> question_defaults;  // the focused answer of each question
  std::vector<std::string> chooser_folders;   // where each chooser opened
  // Runs as each box or chooser is shown, to see the window as it is then.
  std::function<void()> on_show;

 private:
  void note(std::string entry);
};

// The workspace of the window tests: the folders of WorkspaceFixture, and
// <root>/save as the save folder and <root>/work as the working directory of
// the window.
class WindowWorkspace : public WorkspaceFixture {
 public:
  WindowWorkspace();

  std::filesystem::path save() const { return root() / "save"; }
  std::filesystem::path work() const { return root() / "work"; }

  // Writes work/paths_config.ini naming the folders (origin empty when
  // `with_origin` is false, save empty when `with_save` is).
  void write_paths_file(bool with_origin, bool with_save = true);
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the window in workspace_.work() (call after writing the files
  // the start reads).
  void open_window();

  ui::App& app() { return *app_; }
  tk::Interp& tk() { return *interp_; }
  const ui::Widgets& w() { return app_->widgets(); }

  // Runs Tk's event loop until `done` holds (or a minute passed, which
  // fails the test rather than hanging it).
  void pump_until(const std::function<bool()>& done);
  // Handles what is pending now: idle tasks, queued events, hand-overs.
  void settle();

  // A press and release of the left button at (x, y) inside `widget`.
  void click(const std::string& widget, int x, int y);
  void double_click(const std::string& widget, int x, int y);
  // Drags the thumb of the horizontal scroll bar `bar` past its far end.
  void drag_to_end(const std::string& bar);
  // The pointer moves onto `button`, then a press and release of the left
  // button in its middle: what a user's click sends a Tk button.
  void press_button(const std::string& button);
  // A key release in the search entry after typing `text` into it.
  void type_search(std::string_view text);
  // A press and release of the key `keysym` in `widget`, which gets the
  // keyboard focus first.
  void press_key(const std::string& widget, const std::string& keysym);

  // The left edge, top and height of a row's cell in column "#0" of `tree`.
  struct Box {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Box cell_box(const std::string& tree, const std::string& row, const std::string& column = "#0");

  std::string row_text(const std::string& row) { return tk().call({w().tree, "item", row, "-text"}); }
  // Where the text of a row's cell in `column` starts and ends on the
  // screen, as the list lays the cell out: the text element as the list
  // identifies it, the end by the width of `text` in `font`.
  struct Span {
    int first = -1, last = -1;
  };
  Span text_span(const std::string& list, const std::string& row, const std::string& column,
                 const std::string& text, const std::string& font);
  std::vector<std::string> children(const std::string& row) {
    return tk().call_list({w().tree, "children", row});
  }
  std::string option(const std::string& widget, const std::string& name) {
    return tk().call({widget, "cget", name});
  }

  // Presses the analysis button and waits for the run's completion.
  void analyse();
  // Presses the merge button and waits for the run's completion.
  void merge();
  // The same with real clicks on the buttons.
  void click_analyse();
  void click_merge();
  void wait_for_run();

  WindowWorkspace workspace_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<tk::Interp> interp_;
  std::unique_ptr<ui::App> app_;

 private:
  void press_release(const std::string& widget, int x, int y);
  std::filesystem::path previous_directory_;
  long event_time_ = 1000000;
};

}  // namespace zavrin::test

namespace zavrin::test {

// A small workspace whose analysis shows every status:
//   origin: items.json, same.json
//   "Alpha": items.json (CHANGE a, ADD new), extra/new.json (added file)
//   "Beta 😀 [exit]": items.json (DELETE b), same.json (unchanged), broken.json (unreadable)
//   "Empty": a folder without JSON files
// The mod row identifiers are "MOD|" + name, the file rows
// "FILE|" + name + "|" + rel.
void add_sample_workspace(WindowWorkspace& workspace, bool with_origin = true);
inline constexpr const char* kAlpha = "Alpha";
inline constexpr const char* kBeta = "Beta 😀 [exit]";

// The window opened on the sample workspace and analysed once, which shows
// exactly one box: the completion of the analysis.
class SampleWindowTest : public WindowTest {
 protected:
  void SetUp() override;

  static std::string file(const std::string& mod, const std::string& rel) {
    return "FILE|" + mod + "|" + rel;
  }
  FileEntry& entry(const std::string& f_id) { return *app().workspace().registry.file_registry.find(f_id); }
};

}  // namespace zavrin::test
