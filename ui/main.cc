// ZavrinJSONAnalyzer: the desktop window. It takes no arguments; it works on
// "paths_config.ini" and "merge_settings.json" in the working directory.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include "engine/allocator_tuning.h"
#include "ui/app.h"
#include "ui/tk/dialogs.h"
#include "ui/tk/interp.h"

int main(int /*argc*/, char** argv) {
  using namespace zavrin;
  tune_allocator();
  tk::Interp::StartResult started = tk::Interp::start(argv[0], ui::kWindowClass);
  if (!started.interp) {
    std::fprintf(stderr, "ZavrinJSONAnalyzer: cannot open the window: %s\n", started.error.c_str());
    return 1;
  }
  tk::Interp& interp = *started.interp;
  {
    tk::install_korean_dialog_labels(interp);
    tk::TkDialogs dialogs(interp);
    ui::App app(interp, dialogs);
    interp.main_loop();
    if (app.worker_running()) {
      // Closing the window ends the program at once, also during a run:
      // every file the run writes is replaced in one step, so nothing is
      // left half-written.
      std::fflush(stdout);
      std::fflush(stderr);
      _exit(0);
    }
  }
  return 0;
}
