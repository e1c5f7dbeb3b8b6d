// What the fault tests share beyond the common test support: the cut-down
// sizes of the sanitizer build, the paths file of their workspaces, the
// temporary files a replacing write leaves, and the checks that a run
// ended in order.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runs/registry.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/recording_events.h"
#include "tests/support/text_lines.h"
#include "tests/support/workspace_fixture.h"
#include "tests/support/zavrin_program.h"

namespace zavrin::test {

// The sanitizer build checks every access and runs several times slower:
// there the largest inputs are cut down to a size that still shows the
// fault but not the scale.
#ifdef ZAVRIN_FAULTS_REDUCED
inline constexpr bool kReducedInputs = true;
#else
inline constexpr bool kReducedInputs = false;
#endif

// "paths_config.ini" in the fixture's root, naming its folders relative to
// it ("origin", "utility") and `save` as the save folder, as the window
// writes it.
void write_paths_file(const WorkspaceFixture& fixture, std::string_view save = "out");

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

// Every entry below `root`, links not followed, by its path relative to
// `root`: "folder", "link -> <target>", "file <64-bit FNV-1a of its bytes>"
// or "other". Taken before and after a run, it shows that nothing there
// changed, was added or went.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::filesystem::path& root);

// The snapshot of what no run may ever change: the fixture's original data
// folder and its mod manager's folder, each entry under "origin/" or
// "utility/".
Snapshot protected_snapshot(const WorkspaceFixture& fixture);

}  // namespace zavrin::test
