/*
 * Drives the real main window from inside the test process: dialogs answer from scripted queues,
 * and generated Tk events replace mouse and keyboard. A test writes its workspace files first,
 * then calls open_window, since the helpers that reach widgets need the App it builds. Runs work
 * on a worker thread, so the run helpers keep Tk's event loop turning until the worker has
 * returned and its hand-overs are handled. Simulated clicks share one clock, event_time_, that
 * only moves forward.
 */
#include "window_fixture.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#endif

namespace zavrin::test {

namespace fs = std::filesystem;

#ifdef _WIN32
namespace {

// Under wine a window test program now and then stops in its exit, after
// every test has passed and GoogleTest has printed its summary, until
// every other program of the run has ended. Once the tests are done, the
// program ends at once with their verdict.
class EndWhenTestsAreDone : public ::testing::EmptyTestEventListener {
  void OnTestProgramEnd(const ::testing::UnitTest& unit_test) override {
    // TerminateProcess does not flush stdio buffers, so output still held there would be lost
    // without these two calls.
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), unit_test.Passed() ? 0 : 1);
  }
};

// Registers the listener during static initialisation, before main; the value itself carries
// nothing. GoogleTest's listener list takes ownership of the object.
const bool kEndsWhenTestsAreDone = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new EndWhenTestsAreDone);
  return true;
}();

}  // namespace
#endif

// The entry is stored before on_show runs, so the callback finds it in `shown`. The callers take
// their answer only afterwards, so the callback can still queue one for this very box.
void ScriptedDialogs::note(std::string entry) {
  shown.push_back(std::move(entry));
  if (on_show) on_show();
}

void ScriptedDialogs::show_warning(std::string_view title, std::string_view text) {
  note("warning|" + std::string(title) + "|" + std::string(text));
}

void ScriptedDialogs::show_info(std::string_view title, std::string_view text) {
  note("info|" + std::string(title) + "|" + std::string(text));
}

void ScriptedDialogs::show_error(std::string_view title, std::string_view text) {
  note("error|" + std::string(title) + "|" + std::string(text));
}

// The default answer is only recorded, never returned: with one answer queued, the first question
// gets it and the second gets Cancel.
tk::Answer ScriptedDialogs::ask_yes_no_cancel(std::string_view title, std::string_view text,
                                              tk::Answer default_answer) {
  question_defaults.push_back(default_answer);
  note("question|" + std::string(title) + "|" + std::string(text));
  if (answers.empty()) return tk::Answer::Cancel;
  const tk::Answer answer = answers.front();
  answers.pop_front();
  return answer;
}

std::string ScriptedDialogs::choose_directory(const std::string& initial_folder) {
  chooser_folders.push_back(initial_folder);
  note("choose_directory");
  if (directories.empty()) return "";
  std::string directory = directories.front();
  directories.pop_front();
  return directory;
}

// The folder must exist before write_paths_file writes into it and open_window makes it current.
WindowWorkspace::WindowWorkspace() { fs::create_directories(work()); }

// A folder left out keeps its key with an empty value, so all three keys are always present.
void WindowWorkspace::write_paths_file(bool with_origin, bool with_save) {
  const std::string origin_text = with_origin ? origin().string() : "";
  const std::string save_text = with_save ? save().string() : "";
  write_file(work() / u8"paths_config.ini", "[LAST_PATHS]\r\norigin = " + origin_text + "\r\nutility = " +
                                                utility().string() + "\r\nsave = " + save_text + "\r\n\r\n");
}

void WindowTest::SetUp() {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr)
      << "The window tests need an X server: set DISPLAY (./test starts Xvfb for them).";
  previous_directory_ = fs::current_path();
  tk::Interp::StartResult started = tk::Interp::start(nullptr);
  ASSERT_TRUE(started.interp) << "Tk could not start: " << started.error;
  interp_ = std::move(started.interp);
}

// GoogleTest calls this even after a fatal failure in SetUp, hence the null checks. The worker
// must have returned before the App goes, and pumping keeps its hand-overs served meanwhile.
void WindowTest::TearDown() {
  if (app_) {
    pump_until([this] { return !app_->worker_running(); });
    settle();
  }
  if (interp_) {
    // Errors in Tk callbacks have no caller to reach; they fail the test here, read before the
    // interpreter goes.
    EXPECT_TRUE(interp_->background_errors().empty()) << interp_->background_errors().front();
  }
  // The App holds a reference to the interpreter, so it is destroyed first.
  app_.reset();
  interp_.reset();
  fs::current_path(previous_directory_);
}

void WindowTest::open_window() {
  // The App reads its folders and saved selections from the working directory, so this precedes
  // its construction.
  fs::current_path(workspace_.work());
  app_ = std::make_unique<ui::App>(*interp_, dialogs_);
  tk().call({"update"});
}

void WindowTest::settle() {
  tk().call({"update"});
  while (interp_->do_one_event()) {
  }
  // The events just handled may have scheduled new idle work, such as redraws.
  tk().call({"update"});
}

// The condition is tested before each event, so later events stay queued once it holds. A timeout
// is a non-fatal failure: the caller carries on. The deadline is checked only between events and
// cannot interrupt a handler.
void WindowTest::pump_until(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "the window never got there";
      return;
    }
    if (!interp_->do_one_event()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void WindowTest::click(const std::string& widget, int x, int y) {
  // Separate clicks lie far apart in event time, so that Tk never takes
  // two of them for a double click.
  event_time_ += 5000;
  press_release(widget, x, y);
}

void WindowTest::press_release(const std::string& widget, int x, int y) {
  tk().call({"event", "generate", widget, "<ButtonPress-1>", "-x", x, "-y", y, "-time", event_time_});
  event_time_ += 10;
  tk().call({"event", "generate", widget, "<ButtonRelease-1>", "-x", x, "-y", y, "-time", event_time_});
  event_time_ += 10;
  tk().call({"update", "idletasks"});
}

// Only the first pair moves the clock far ahead: starting from 1000000, the presses come at
// 1005000 and 1005020, within Tk's double-click time.
void WindowTest::double_click(const std::string& widget, int x, int y) {
  click(widget, x, y);
  press_release(widget, x, y);
}

void WindowTest::drag_to_end(const std::string& bar) {
  tk().call({"update"});
  const int width = static_cast<int>(tk().call_int({"winfo", "width", bar}));
  const int y = static_cast<int>(tk().call_int({"winfo", "height", bar})) / 2;
  int thumb = 0;
  // Probes pixel by pixel along the bar's middle line; reaching `width` means no thumb was found,
  // and no event is sent.
  while (thumb < width && !std::string_view(tk().call({bar, "identify", thumb, y})).ends_with("thumb"))
    ++thumb;
  ASSERT_LT(thumb, width) << bar << " shows no thumb: nothing to scroll";
  event_time_ += 5000;
  tk().call({"event", "generate", bar, "<ButtonPress-1>", "-x", thumb, "-y", y, "-time", event_time_});
  tk().call({"event", "generate", bar, "<B1-Motion>", "-x", width + 50, "-y", y, "-time", event_time_ + 10});
  tk().call(
      {"event", "generate", bar, "<ButtonRelease-1>", "-x", width + 50, "-y", y, "-time", event_time_ + 20});
  event_time_ += 30;
  tk().call({"update"});
}

void WindowTest::press_button(const std::string& button) {
  // The button must already be laid out: Tk reports a width of 1 before that, which would put the
  // middle at 0.
  const int x = std::stoi(tk().call({"winfo", "width", button})) / 2;
  const int y = std::stoi(tk().call({"winfo", "height", button})) / 2;
  // A Tk button invokes its command on the release only while the pointer
  // is inside it, which it learns from <Enter>.
  tk().call({"event", "generate", button, "<Enter>", "-x", x, "-y", y});
  click(button, x, y);
  tk().call({"event", "generate", button, "<Leave>"});
}

void WindowTest::type_search(std::string_view text) {
  tk().call({"focus", "-force", w().search_entry});
  // The generated release inserts no text, so the variable must hold the search text before the
  // handler runs.
  tk().set_var(ui::kSearchVar, text);
  tk().call({"event", "generate", w().search_entry, "<KeyRelease>", "-keysym", "a"});
  tk().call({"update", "idletasks"});
}

void WindowTest::press_key(const std::string& widget, const std::string& keysym) {
  // Tk redirects key events to the window with the focus, so without this they could land in
  // another widget.
  tk().call({"focus", "-force", widget});
  tk().call({"event", "generate", widget, "<KeyPress>", "-keysym", keysym});
  // The press may have closed the window (Escape).
  if (tk().call({"winfo", "exists", widget}) == "1") {
    tk().call({"event", "generate", widget, "<KeyRelease>", "-keysym", keysym});
  }
  tk().call({"update"});
}

WindowTest::Box WindowTest::cell_box(const std::string& tree, const std::string& row,
                                     const std::string& column) {
  // A treeview gives an empty bbox for a row out of view; `see` opens its ancestors and scrolls to
  // it.
  tk().call({tree, "see", row});
  tk().call({"update", "idletasks"});
  const std::vector<std::string> box = tk().call_list({tree, "bbox", row, column});
  Box result;
  if (box.size() == 4) {
    result.x = std::stoi(box[0]);
    result.y = std::stoi(box[1]);
    result.width = std::stoi(box[2]);
    result.height = std::stoi(box[3]);
  } else {
    ADD_FAILURE() << "row " << row << " has no box";
  }
  return result;
}

WindowTest::Span WindowTest::text_span(const std::string& list, const std::string& row,
                                       const std::string& column, const std::string& text,
                                       const std::string& font) {
  const Box box = cell_box(list, row, column);
  Span span;
  // Scans the cell's middle line for the first pixel of the text element. If that is at 124 and
  // the text measures 60, the span is 124 to 184; the end is not clipped to the cell.
  for (int x = box.x; x < box.x + box.width && span.first < 0; ++x) {
    if (tk().call({list, "identify", "element", x, box.y + box.height / 2}) == "text") span.first = x;
  }
  if (span.first < 0) {
    ADD_FAILURE() << "row " << row << " shows no text in " << column;
    return span;
  }
  span.last = span.first + static_cast<int>(tk().call_int({"font", "measure", font, text}));
  return span;
}

// The worker's return is not enough, because its widget updates arrive through the hand-over
// queue, which must drain too.
void WindowTest::wait_for_run() {
  pump_until([this] { return !app_->worker_running() && !app_->is_processing(); });
  pump_until([this] { return app_->handover().pending() == 0; });
  settle();
}

void WindowTest::analyse() {
  // `invoke` runs the command without pointer events, and does nothing on a disabled button.
  tk().call({w().btn_analyze, "invoke"});
  wait_for_run();
}

void WindowTest::merge() {
  tk().call({w().btn_merge, "invoke"});
  wait_for_run();
}

void WindowTest::click_analyse() {
  press_button(w().btn_analyze);
  wait_for_run();
}

void WindowTest::click_merge() {
  press_button(w().btn_merge);
  wait_for_run();
}

}  // namespace zavrin::test

namespace zavrin::test {

void add_sample_workspace(WindowWorkspace& workspace, bool with_origin) {
  workspace.set_mod_list({kAlpha, kBeta, "Empty"});
  if (with_origin) {
    workspace.add_original("items.json",
                           "{\"a\": 1, \"b\": \"칼\", \"c\": true, \"list\": [{\"id\": 1, \"v\": 1}]}");
    workspace.add_original("same.json", "{\"x\": 1}");
  }
  // Against the original, `a` goes from 1 to 2 and `new` is added; the rest is equal.
  workspace.add_mod_file(kAlpha, "items.json",
                         "{\"a\": 2, \"b\": \"칼\", \"c\": true, \"list\": [{\"id\": 1, \"v\": 1}], "
                         "\"new\": {\"k\": \"값\", \"n\": [1, 2]}}");
  workspace.add_mod_file(kAlpha, "extra/new.json", "[{\"id\": 7}]");
  // Here `b` is missing and `c` turns from true to false.
  workspace.add_mod_file(kBeta, "Data/items.json",
                         "{\"a\": 1, \"c\": false, \"list\": [{\"id\": 1, \"v\": 1}]}");
  workspace.add_mod_file(kBeta, "same.json", "{\"x\": 1}");
  // Cut off after the colon, so it cannot be parsed.
  workspace.add_mod_file(kBeta, "broken.json", "{\"x\": ");
  std::filesystem::create_directories(workspace.mods() / u8"Empty" / u8"docs");
  write_file(workspace.mods() / u8"Empty" / u8"docs" / u8"readme.txt", "no data here");
  workspace.write_paths_file(with_origin);
}

void SampleWindowTest::SetUp() {
  WindowTest::SetUp();
  // A failed ASSERT leaves only the base SetUp; going on would dereference a null interpreter.
  if (HasFatalFailure()) return;
  add_sample_workspace(workspace_);
  open_window();
  analyse();
  ASSERT_EQ(dialogs_.shown.size(), 1u) << dialogs_.shown.back();
}

}  // namespace zavrin::test
