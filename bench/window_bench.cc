// window_bench: the desktop window on a generated workspace of about 5,000
// file rows, on the X server named by DISPLAY (bench/window_bench.sh starts
// an Xvfb for it).
//
//   window_bench [--files N] [--runs N] [--zavrin PATH] [--keep]
//
// Measures, and checks against the window's targets:
//   - pressing the analysis button (a real button event) until the
//     completion box, next to the wall time of `zavrin analyze` on the same
//     workspace (target: at most 2x);
//   - the UI thread's time per hand-over during those runs, and the longest
//     stretch the hand-over held the UI thread at once;
//   - a click on the tree while an analysis runs, sent from another X
//     connection as a user's click would arrive, until the tree's handler
//     ran (target: 50 ms);
//   - one search rebuild after a key release with its redraw (target: 50 ms);
//   - start-up, from the start of a new process to the first drawn window,
//     built the way the program builds it (target: 0.5 s).
//
// The start-up is measured in child processes of this program, started as
// `window_bench --startup-child` in the workspace.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/window_bench_clicks.h"
#include "gen/workspace_generator.h"
#include "runs/analysis_run.h"
#include "runs/registry.h"
#include "ui/app.h"
#include "ui/tk/dialogs.h"
#include "ui/tk/handover.h"
#include "ui/tk/interp.h"

#ifndef ZAVRIN_EXECUTABLE
#define ZAVRIN_EXECUTABLE "zavrin"
#endif

namespace {

namespace fs = std::filesystem;
using namespace zavrin;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long long monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

struct Summary {
  double median = 0, p95 = 0, max = 0;
};

Summary summarise(std::vector<double> values) {
  Summary s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  s.median = values[values.size() / 2];
  s.p95 = values[std::min(values.size() - 1, values.size() * 95 / 100)];
  s.max = values.back();
  return s;
}

const char* verdict(bool ok) { return ok ? "ok" : "MISSED"; }

// Answers every box at once and notes when the analysis completion came.
class BenchDialogs : public tk::Dialogs {
 public:
  void show_warning(std::string_view, std::string_view text) override { failed(text); }
  void show_info(std::string_view, std::string_view text) override {
    if (text == kAnalysisDoneText) {
      completed_at = Clock::now();
      completed = true;
    }
  }
  void show_error(std::string_view, std::string_view text) override { failed(text); }
  tk::Answer ask_yes_no_cancel(std::string_view, std::string_view text, tk::Answer) override {
    failed(text);
    return tk::Answer::Cancel;
  }
  std::string choose_directory(const std::string&) override { return ""; }

  bool completed = false;
  Clock::time_point completed_at;

 private:
  static void failed(std::string_view text) {
    std::fprintf(stderr, "window_bench: unexpected box: %.*s\n", static_cast<int>(text.size()), text.data());
    std::exit(1);
  }
};

// ---- Start-up (in a child process) ------------------------------------------

// Builds the window as the program's main does, then waits until it is
// mapped and drawn: its idle redraws done and the X server through with
// them (a round trip). Prints the monotonic clock at the main entry, after
// Tcl and Tk started, after the window was built and when it was drawn.
int startup_child(const char* argv0) {
  const long long entered = monotonic_ns();
  tk::Interp::StartResult started = tk::Interp::start(argv0);
  if (!started.interp) {
    std::fprintf(stderr, "window_bench: %s\n", started.error.c_str());
    return 1;
  }
  tk::Interp& interp = *started.interp;
  const long long tk_ready = monotonic_ns();
  tk::install_korean_dialog_labels(interp);
  tk::TkDialogs dialogs(interp);
  ui::App app(interp, dialogs);
  const long long built = monotonic_ns();
  bool mapped = false;
  const std::string on_map = interp.command([&mapped](const tk::Args&) { mapped = true; });
  interp.call({"bind", ".", "<Map>", on_map});
  while (!mapped) Tcl_DoOneEvent(TCL_ALL_EVENTS);
  interp.update_idletasks();
  interp.call({"winfo", "pointerxy", "."});  // a round trip: the drawing has reached the server
  const long long drawn = monotonic_ns();
  std::printf("%lld %lld %lld %lld\n", entered, tk_ready, built, drawn);
  std::fflush(stdout);
  _exit(0);  // as the program ends: no orderly tear-down to wait for
}

struct StartupTimes {
  double to_main = 0, tk_start = 0, build = 0, first_draw = 0, total = 0;
};

bool run_startup_child(StartupTimes& times) {
  std::error_code error;
  const std::string self = fs::read_symlink("/proc/self/exe", error).string();
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return false;
  std::fflush(nullptr);  // the child must not print what is still buffered here
  const long long spawned = monotonic_ns();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    execl(self.c_str(), self.c_str(), "--startup-child", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  long long entered = 0, tk_ready = 0, built = 0, drawn = 0;
  if (std::sscanf(out.c_str(), "%lld %lld %lld %lld", &entered, &tk_ready, &built, &drawn) != 4) return false;
  auto to_ms = [](long long ns) { return static_cast<double>(ns) / 1e6; };
  times.to_main = to_ms(entered - spawned);
  times.tk_start = to_ms(tk_ready - entered);
  times.build = to_ms(built - tk_ready);
  times.first_draw = to_ms(drawn - built);
  times.total = to_ms(drawn - spawned);
  return true;
}

// ---- zavrin analyze ----------------------------------------------------------

double time_cli_analysis(const std::string& zavrin) {
  std::fflush(nullptr);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(zavrin.c_str(), "zavrin", "analyze", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double took = ms(Clock::now() - start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "window_bench: %s analyze failed (status %d)\n", zavrin.c_str(), status);
    std::exit(1);
  }
  return took;
}

// ---- The window --------------------------------------------------------------

class WindowBench {
 public:
  WindowBench(tk::Interp& interp) : tk_(interp), app_(interp, dialogs_) {
    tk_.call({"wm", "geometry", ".", "+0+0"});
    bool mapped = false;
    const std::string on_map = tk_.command([&mapped](const tk::Args&) { mapped = true; });
    tk_.call({"bind", ".", "<Map>", on_map});
    while (!mapped) Tcl_DoOneEvent(TCL_ALL_EVENTS);
    tk_.call({"bind", ".", "<Map>", ""});
    tk_.call({"update"});
  }

  struct AnalysisRun {
    double wall_ms = 0;
    tk::HandoverStats stats;
  };

  // Presses the analysis button and runs the event loop as the program
  // does until the completion box. `on_started` runs once the worker runs.
  AnalysisRun analyse(const std::function<void()>& on_started = nullptr) {
    AnalysisRun run;
    dialogs_.completed = false;
    app_.handover().measure_into(&run.stats);
    const std::string& button = app_.widgets().btn_analyze;
    const int x = static_cast<int>(tk_.call_int({"winfo", "width", button}) / 2);
    const int y = static_cast<int>(tk_.call_int({"winfo", "height", button}) / 2);
    tk_.call({"event", "generate", button, "<Enter>", "-x", x, "-y", y});
    const auto pressed = Clock::now();
    tk_.call({"event", "generate", button, "<ButtonPress-1>", "-x", x, "-y", y, "-time", next_time()});
    tk_.call({"event", "generate", button, "<ButtonRelease-1>", "-x", x, "-y", y, "-time", next_time()});
    if (!app_.is_processing()) {
      std::fprintf(stderr, "window_bench: the analysis button did not start a run\n");
      std::exit(1);
    }
    if (on_started) on_started();
    while (!dialogs_.completed) Tcl_DoOneEvent(TCL_ALL_EVENTS);
    run.wall_ms = ms(dialogs_.completed_at - pressed);
    app_.handover().measure_into(nullptr);
    settle();
    return run;
  }

  std::size_t rows() {
    std::lock_guard<std::mutex> guard(app_.workspace().registry.lock);
    return count_checked(app_.workspace().registry.file_registry).total;
  }

  std::size_t shown_file_rows() {
    std::size_t n = 0;
    for (const std::string& mod : tk_.call_list({app_.widgets().tree, "children", ""})) {
      n += tk_.call_list({app_.widgets().tree, "children", mod}).size();
    }
    return n;
  }

  struct SearchTime {
    double rebuild_ms = 0;  // the key release's handler
    double total_ms = 0;    // with the redraw, until the X server has it
  };

  // A key release in the search entry holding `query`, until the rebuilt
  // tree is drawn and the X server has taken the drawing.
  SearchTime search(std::string_view query) {
    const std::string& entry = app_.widgets().search_entry;
    tk_.call({"focus", "-force", entry});
    tk_.set_var(ui::kSearchVar, query);
    settle();
    SearchTime time;
    const auto start = Clock::now();
    tk_.call({"event", "generate", entry, "<KeyRelease>", "-keysym", "a"});
    time.rebuild_ms = ms(Clock::now() - start);
    tk_.update_idletasks();
    tk_.call({"winfo", "pointerxy", "."});
    time.total_ms = ms(Clock::now() - start);
    return time;
  }

  // Clicks on the tree every `period` from a second X connection while an
  // analysis runs; returns the time from each press until the tree's
  // release handler ran.
  std::vector<double> click_latencies_during_analysis(std::chrono::milliseconds period, AnalysisRun& run) {
    const std::string& tree = app_.widgets().tree;
    const unsigned long window = std::stoul(tk_.call({"winfo", "id", tree}), nullptr, 16);
    const int root_x = static_cast<int>(tk_.call_int({"winfo", "rootx", tree}));
    const int root_y = static_cast<int>(tk_.call_int({"winfo", "rooty", tree}));

    // The event time of click i is kClickBase + i * kClickStep: far apart, so
    // that Tk never takes two clicks for a double click, and it names the
    // click in the handler.
    constexpr unsigned long kClickBase = 50'000'000, kClickStep = 1000;
    std::mutex mutex;
    std::vector<Clock::time_point> sent, handled;
    const std::string on_release = tk_.command([&](const tk::Args& args) {
      const unsigned long time = std::stoul(args.at(0));
      if (time < kClickBase) return;
      const std::size_t i = (time - kClickBase) / kClickStep;
      std::lock_guard<std::mutex> guard(mutex);
      if (i < handled.size()) handled[i] = Clock::now();
    });
    // Appended: the window's own release handler runs first.
    tk_.call({"bind", tree, "<ButtonRelease-1>", "+" + on_release + " %t"});

    std::atomic<bool> stop{false};
    auto clicker = [&] {
      bench::XClicker x;
      if (!x.ok()) return;
      for (unsigned long i = 0; !stop.load(); ++i) {
        std::this_thread::sleep_for(period);
        if (stop.load()) break;
        {
          std::lock_guard<std::mutex> guard(mutex);
          sent.push_back(Clock::now());
          handled.push_back(Clock::time_point{});
        }
        x.click(window, 300, 60 + static_cast<int>(i % 10) * 25, root_x, root_y, kClickBase + i * kClickStep);
      }
    };
    std::thread clicks;
    run = analyse([&] { clicks = std::thread(clicker); });
    stop = true;
    clicks.join();
    // Clicks still under way when the run ended are answered now.
    const auto give_up = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < give_up) {
      if (!tk_.do_one_event()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    tk_.call({"bind", tree, "<ButtonRelease-1>", click_binding_});
    std::vector<double> latencies;
    std::size_t unanswered = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      if (handled[i] == Clock::time_point{}) {
        ++unanswered;
      } else if (handled[i] - sent[i] >= Clock::duration::zero() && sent[i] < dialogs_.completed_at) {
        latencies.push_back(ms(handled[i] - sent[i]));
      }
    }
    if (unanswered > 0) std::fprintf(stderr, "window_bench: %zu clicks never reached the tree\n", unanswered);
    return latencies;
  }

  void remember_click_binding() {
    click_binding_ = tk_.call({"bind", app_.widgets().tree, "<ButtonRelease-1>"});
  }

 private:
  long next_time() { return event_time_ += 5000; }
  void settle() {
    tk_.call({"update"});
    while (tk_.do_one_event()) {
    }
  }

  tk::Interp& tk_;
  BenchDialogs dialogs_;
  ui::App app_;
  long event_time_ = 1'000'000;
  std::string click_binding_;
};

// ---- The workspace -----------------------------------------------------------

// About `files` file rows: twenty enabled mods, each editing files / 20 of
// files / 5 small original tables (so every table has about five carriers),
// plus the odd extra table.
gen::WorkspaceShape shape_for(std::size_t files) {
  gen::WorkspaceShape shape;
  shape.seed = 7;
  shape.mod_count = 20;
  shape.disabled_mods = 2;
  shape.tables_per_mod = std::max<std::size_t>(1, files / shape.mod_count);
  shape.table_count = std::max<std::size_t>(1, files / 5);
  shape.table_bytes = 2000;
  return shape;
}

int usage() {
  std::fprintf(stderr, "usage: window_bench [--files N] [--runs N] [--zavrin PATH] [--keep]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--startup-child") return startup_child(argv[0]);

  std::size_t files = 5000;
  int runs = 3;
  std::string zavrin = ZAVRIN_EXECUTABLE;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--files" && i + 1 < argc) {
      files = std::strtoul(argv[++i], nullptr, 10);
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--zavrin" && i + 1 < argc) {
      zavrin = argv[++i];
    } else if (arg == "--keep") {
      keep = true;
    } else {
      return usage();
    }
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "window_bench: no DISPLAY (bench/window_bench.sh starts an Xvfb)\n");
    return 1;
  }

  std::string pattern = (fs::temp_directory_path() / "zavrin-window-bench.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  std::printf("generating about %zu files in %s ...\n", files, root.c_str());
  const gen::WorkspaceResult generated = gen::generate_workspace(root, shape_for(files));
  if (!generated.ok()) {
    std::fprintf(stderr, "window_bench: %s\n", generated.error.c_str());
    return 1;
  }
  std::printf("%zu JSON files, %.1f MB (enabled mods: %zu files)\n", generated.written.files,
              static_cast<double>(generated.written.bytes) / 1048576.0, generated.written.mod_files);
  fs::current_path(root);

  // The command-line analysis: once to warm the page cache and write the
  // settings file both sides then read, then the measured runs.
  time_cli_analysis(zavrin);
  std::vector<double> cli;
  for (int i = 0; i < runs; ++i) cli.push_back(time_cli_analysis(zavrin));

  tk::Interp::StartResult started = tk::Interp::start(argv[0]);
  if (!started.interp) {
    std::fprintf(stderr, "window_bench: %s\n", started.error.c_str());
    return 1;
  }
  tk::Interp& interp = *started.interp;
  int status = 0;
  {
    WindowBench window(interp);
    window.remember_click_binding();

    std::vector<double> window_walls;
    tk::HandoverStats stats;
    for (int i = 0; i < runs; ++i) {
      const WindowBench::AnalysisRun run = window.analyse();
      window_walls.push_back(run.wall_ms);
      stats.operations += run.stats.operations;
      stats.drains += run.stats.drains;
      stats.busy += run.stats.busy;
      stats.longest_operation = std::max(stats.longest_operation, run.stats.longest_operation);
      stats.longest_drain = std::max(stats.longest_drain, run.stats.longest_drain);
    }
    const std::size_t rows = window.rows();

    WindowBench::AnalysisRun clicked_run;
    const std::vector<double> clicks =
        window.click_latencies_during_analysis(std::chrono::milliseconds(37), clicked_run);

    std::vector<double> search_all, search_some, rebuild_all, rebuild_some;
    for (int i = 0; i < 5; ++i) {
      const WindowBench::SearchTime time = window.search("");
      search_all.push_back(time.total_ms);
      rebuild_all.push_back(time.rebuild_ms);
    }
    const std::size_t all_shown = window.shown_file_rows();
    for (int i = 0; i < 5; ++i) {
      const WindowBench::SearchTime time = window.search("skills");
      search_some.push_back(time.total_ms);
      rebuild_some.push_back(time.rebuild_ms);
    }
    const std::size_t some_shown = window.shown_file_rows();
    window.search("");

    std::vector<StartupTimes> startups(5);
    for (StartupTimes& s : startups) {
      if (!run_startup_child(s)) {
        std::fprintf(stderr, "window_bench: the start-up child failed\n");
        return 1;
      }
    }
    std::vector<double> totals;
    for (const StartupTimes& s : startups) totals.push_back(s.total);
    const StartupTimes& typical = *std::find_if(startups.begin(), startups.end(), [&](const StartupTimes& s) {
      return s.total == summarise(totals).median;
    });

    const Summary cli_s = summarise(cli);
    const Summary win_s = summarise(window_walls);
    const Summary click_s = summarise(clicks);
    const Summary search_all_s = summarise(search_all);
    const Summary search_some_s = summarise(search_some);
    const Summary startup_s = summarise(totals);
    const double per_handover_us =
        stats.operations ? std::chrono::duration<double, std::micro>(stats.busy).count() / stats.operations
                         : 0;
    const double ratio = cli_s.median > 0 ? win_s.median / cli_s.median : 0;

    std::printf("\nfile rows in the tree: %zu (%d runs each, medians)\n\n", rows, runs);
    std::printf("%-46s %10s %10s  %s\n", "measure", "median", "max", "target");
    std::printf("%-46s %8.0f ms %8.0f ms\n", "zavrin analyze (wall)", cli_s.median, cli_s.max);
    std::printf("%-46s %8.0f ms %8.0f ms  %.2fx CLI, <= 2x: %s\n",
                "window: analysis button -> completion box", win_s.median, win_s.max, ratio,
                verdict(ratio <= 2.0));
    std::printf("%-46s %8.1f us %8.2f ms  (%zu hand-overs, %zu drains)\n",
                "UI thread per hand-over (mean, longest)", per_handover_us, ms(stats.longest_operation),
                stats.operations, stats.drains);
    std::printf("%-46s %10s %8.2f ms\n", "longest drain (UI thread held at once)", "",
                ms(stats.longest_drain));
    std::printf("%-46s %8.1f ms %8.1f ms  <= 50 ms: %s (%zu clicks, p95 %.1f ms)\n",
                "click on the tree during an analysis", click_s.median, click_s.max,
                verdict(click_s.max <= 50.0), clicks.size(), click_s.p95);
    std::printf("%-46s %8.1f ms %8.1f ms  <= 50 ms: %s (%zu rows shown; rebuild alone %.1f ms)\n",
                "search rebuild + redraw, all rows", search_all_s.median, search_all_s.max,
                verdict(search_all_s.max <= 50.0), all_shown, summarise(rebuild_all).median);
    std::printf("%-46s %8.1f ms %8.1f ms  <= 50 ms: %s (%zu rows shown; rebuild alone %.1f ms)\n",
                "search rebuild + redraw, \"skills\"", search_some_s.median, search_some_s.max,
                verdict(search_some_s.max <= 50.0), some_shown, summarise(rebuild_some).median);
    std::printf("%-46s %8.0f ms %8.0f ms  <= 500 ms: %s\n", "start-up: process start -> first drawn window",
                startup_s.median, startup_s.max, verdict(startup_s.max <= 500.0));
    std::printf(
        "  of which: to main %.0f ms, Tcl/Tk start %.0f ms, window built %.0f ms, first draw %.0f ms\n",
        typical.to_main, typical.tk_start, typical.build, typical.first_draw);

    const bool all_ok = ratio <= 2.0 && click_s.max <= 50.0 && !clicks.empty() && search_all_s.max <= 50.0 &&
                        search_some_s.max <= 50.0 && startup_s.max <= 500.0;
    status = all_ok ? 0 : 3;
  }
  interp.call({"destroy", "."});
  if (!keep) {
    fs::current_path(fs::temp_directory_path());
    std::error_code error;
    fs::remove_all(root, error);
  } else {
    std::printf("workspace kept in %s\n", root.c_str());
  }
  return status;
}
