// Drives the real window for the documentation's screenshots: started in a
// demo working directory on an X server, it runs an analysis, opens a
// change detail window, a diff viewer and the two conflict windows, and
// saves a PNG of each window into the folder given (through xwd and
// ImageMagick's convert).
//
//   zavrin_screenshots OUT_DIR
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "runs/conflict_view.h"
#include "runs/registry.h"
#include "ui/app.h"
#include "ui/conflict_windows.h"
#include "ui/detail_window.h"
#include "ui/tk/dialogs.h"
#include "ui/tk/interp.h"

namespace {

using namespace zavrin;

// Answers every box at once, so the run goes on without a person.
class QuietDialogs : public tk::Dialogs {
 public:
  void show_warning(std::string_view, std::string_view text) override { note(text); }
  void show_info(std::string_view, std::string_view text) override { note(text); }
  void show_error(std::string_view, std::string_view text) override { note(text); }
  tk::Answer ask_yes_no_cancel(std::string_view, std::string_view text, tk::Answer) override {
    note(text);
    return tk::Answer::Yes;
  }
  std::string choose_directory(const std::string&) override { return ""; }

 private:
  static void note(std::string_view text) {
    std::fprintf(stderr, "box: %.*s\n", int(text.size()), text.data());
  }
};

void settle(tk::Interp& interp) {
  for (int i = 0; i < 50; ++i) {
    interp.call({"update"});
    while (interp.do_one_event()) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool capture(tk::Interp& interp, const std::string& window, const std::string& file) {
  settle(interp);
  const std::string geometry =
      interp.call({"winfo", "width", window}) + "x" + interp.call({"winfo", "height", window}) + "+" +
      interp.call({"winfo", "rootx", window}) + "+" + interp.call({"winfo", "rooty", window});
  const std::string command =
      "xwd -root -silent | convert xwd:- -crop " + geometry + " +repage '" + file + "'";
  return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zavrin_screenshots OUT_DIR\n");
    return 2;
  }
  const std::string out = argv[1];
  tk::Interp::StartResult started = tk::Interp::start(argv[0]);
  if (!started.interp) {
    std::fprintf(stderr, "zavrin_screenshots: %s\n", started.error.c_str());
    return 1;
  }
  tk::Interp& interp = *started.interp;
  QuietDialogs dialogs;
  ui::App app(interp, dialogs);
  interp.call({"wm", "geometry", ".", "+0+0"});
  settle(interp);

  interp.call({app.widgets().btn_analyze, "invoke"});
  while (app.is_processing() || app.worker_running() || app.handover().pending() > 0) {
    if (!interp.do_one_event()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  bool ok = capture(interp, ".", out + "/main_window.png");

  // The first file with changes of every kind it has, opened as a double
  // click would.
  std::string chosen;
  for (const FileRegistry::Item& item : app.workspace().registry.file_registry) {
    if (item.entry.changes.size() >= 3) {
      chosen = item.f_id;
      break;
    }
  }
  if (chosen.empty()) return 1;
  const std::vector<std::string> box = interp.call_list({app.widgets().tree, "bbox", chosen, "#0"});
  if (box.size() != 4) return 1;
  app.on_double_click(std::stoi(box[0]) + 200, std::stoi(box[1]) + std::stoi(box[3]) / 2);
  ui::DetailWindow* detail = app.detail_popup();
  if (detail == nullptr) return 1;
  interp.call({"wm", "geometry", detail->pop(), "+40+120"});
  ok = capture(interp, detail->pop(), out + "/detail_window.png") && ok;

  // The viewer on a change between two containers when there is one.
  const ChangeRecord* shown = &detail->working_changes().front();
  for (const ChangeRecord& change : detail->working_changes()) {
    if (change.old_val.is_container() || change.new_val.is_container()) {
      shown = &change;
      break;
    }
  }
  const std::string viewer = detail->show_diff_window(*shown);
  interp.call({"wm", "geometry", viewer, "+80+200"});
  ok = capture(interp, viewer, out + "/diff_viewer.png") && ok;
  detail->destroy_if_open();

  // The conflicts of the first file that has any, from the side of the mod
  // that wins its first route, and the mods that mod meets.
  const Registry& registry = app.workspace().registry;
  if (registry_conflicts(registry).empty()) return 1;
  const PathConflicts& path = registry_conflicts(registry).paths().front();
  const ConflictMark& last = path.groups.front().marks.back();
  const std::string mod = registry.tree_data.at(last.mod).mod_name;
  const std::string conflicts = app.conflict_windows().open_file_conflicts(file_row_id(mod, path.rel));
  const std::string conflicts_window = interp.call({"winfo", "toplevel", conflicts});
  interp.call({"wm", "geometry", conflicts_window, "+40+120"});
  ok = capture(interp, conflicts_window, out + "/conflicts_window.png") && ok;
  interp.call({"destroy", conflicts_window});
  const std::string mods = app.conflict_windows().open_conflicting_mods(mod_row_id(mod));
  const std::string mods_window = interp.call({"winfo", "toplevel", mods});
  interp.call({"wm", "geometry", mods_window, "+80+200"});
  ok = capture(interp, mods_window, out + "/conflicting_mods_window.png") && ok;
  return ok ? 0 : 1;
}
