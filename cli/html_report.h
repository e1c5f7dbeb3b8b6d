// The analysis (and a merge) as one HTML page a player can share: no
// external scripts, fonts or images, UTF-8, readable from disk without a
// network. Korean like the window: the folders and the time, the mods in
// load order with their counts, per mod its files with the window's status
// colours, per file its changes, the conflicts, and after a merge the files
// written with their SHA-256 and those left unwritten with the reason.
//
// Large lists are folded and built by the page's script only when unfolded,
// from one JSON data block; the script is fixed text and the page's content
// policy lets no other script run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/html_conflicts.h"
#include "runs/registry.h"
#include "runs/run_events.h"
#include "settings/paths_file.h"

namespace zavrin::cli {

struct ReportWrittenFile {
  std::string rel;
  std::string sha256;  // 64 lower-case hexadecimal digits
};

struct ReportUnwrittenFile {
  std::string rel;
  std::string reason;  // Korean, for the player
};

struct ReportMerge {
  bool deletions_applied = false;
  std::vector<ReportWrittenFile> written;
  std::vector<ReportUnwrittenFile> unwritten;
};

struct HtmlReportInput {
  const Registry* registry = nullptr;
  Paths folders;
  std::string made_at;  // when the report was made, as shown
  // Left out, the page has no conflict section (rather than one that
  // claims there are none).
  std::optional<std::vector<ReportConflict>> conflicts;
  std::optional<ReportMerge> merge;  // only for a merge
};

// The merge's part of the report: `written_sha256` holds the digest of each
// of `outcome.written_paths`, in the same order.
ReportMerge report_merge(const MergeOutcome& outcome, bool deletions_applied);

// The whole page, lines ending in CR LF.
std::string html_report_text(const HtmlReportInput& input);

// "2026-12-21 01:40:00 UTC" for the given seconds since 1970 (UTC).
std::string report_time_text(long long seconds_since_epoch);

}  // namespace zavrin::cli
