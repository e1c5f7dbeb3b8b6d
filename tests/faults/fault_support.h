// What the fault tests share beyond the run tests' workspaces: starting the
// real zavrin (also as an unprivileged user, or to kill it half-way),
// snapshots of folders to prove that nothing was lost, and the checks that
// a run ended in order.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runs/registry.h"
#include "tests/runs/run_fixture.h"

namespace zavrin::test {

// The sanitizer build checks every access and runs several times slower:
// there the largest inputs are cut down to a size that still shows the
// fault but not the scale.
#ifdef ZAVRIN_FAULTS_REDUCED
inline constexpr bool kReducedInputs = true;
#else
inline constexpr bool kReducedInputs = false;
#endif

// The user id and group id of "nobody" on Debian.
inline constexpr unsigned kNobody = 65534;

// Whether a child can run without root's right to read and write anything:
// true when the tests do not run as root, or when root may become nobody.
bool can_run_unprivileged();

// Makes the child process unprivileged (nobody) when it runs as root.
// False when that fails. Only for a freshly forked child.
bool drop_privileges();

// Gives everyone every right on `root` and everything below it, so that
// an unprivileged child can read the workspace and write where the test
// allows it. Links are left alone.
void open_to_everyone(const std::filesystem::path& root);

// Runs `body` in a forked child without privileges and returns what it
// returned; nullopt when the child could not drop them or died.
std::optional<std::string> run_unprivileged(const std::function<std::string()>& body);

enum class RunAs { Self, Unprivileged };

struct ProgramRun {
  int status = -1;  // the exit status, or 128 + the signal
  std::string out;
  std::string err;
};

// Runs zavrin with `args` in the working directory `dir`, standard input
// from /dev/null, and collects both output streams.
ProgramRun run_zavrin(const std::filesystem::path& dir, const std::vector<std::string>& args,
                      RunAs who = RunAs::Self);

// Starts zavrin the same way with its output discarded; the caller waits for
// (or kills) the returned process.
pid_t start_zavrin(const std::filesystem::path& dir, const std::vector<std::string>& args);

// The lines of `text` without their line breaks.
std::vector<std::string> lines_of(std::string_view text);

// The written layout: CR LF between lines, none after the last.
std::string crlf(const std::vector<std::string>& lines);

// "paths_config.ini" in the fixture's root, naming its folders relative to
// it ("origin", "utility") and `save` as the save folder, as the window
// writes it.
void write_paths_file(const WorkspaceFixture& fixture, std::string_view save = "out");

// Every regular file below `root` (links not followed), by its path
// relative to `root`, with its bytes.
using FolderContents = std::map<std::string, std::string>;
FolderContents folder_contents(const std::filesystem::path& root);

// Paths (relative to `root`) of the hidden temporary files a replacing write
// makes (".<name>.tmp-XXXXXX"), anywhere below `root`.
std::vector<std::string> temp_files_below(const std::filesystem::path& root);

// A run that ended in order: exactly one finish, as the last hand-over,
// with the expected result; no hand-over made while the registry lock was
// held; the lock free afterwards.
void expect_ended_in_order(const RecordingEvents& events, const Registry& registry,
                           std::string_view last_line);

// The rows an analysis inserted, one per file row: "<f_id> [<status>] [<tag>]".
std::vector<std::string> file_rows(const RecordingEvents& events);

}  // namespace zavrin::test
