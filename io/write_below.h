// Writing a file into a folder tree that must keep every write inside it
// (the save folder): no link below the folder is ever followed and no
// mount point crossed, so a link or a mount that leads to the game's data
// or a mod cannot carry a write out of the folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "io/durability.h"

namespace zavrin::io {

enum class BelowOutcome {
  Written,
  // A link or a mount point stood in the way: nothing was written and
  // nothing changed; `blocker` and `blocked_by` say what and where.
  Blocked,
  // The write failed (no room, no right, a file where a folder belongs);
  // `error` says why. Folders made on the way may stay.
  Failed,
};

enum class Blocker { None, Link, MountPoint };

struct BelowResult {
  BelowOutcome outcome = BelowOutcome::Failed;
  std::string error;
  Blocker blocked_by = Blocker::None;
  // The part of `rel` that is the link or the mount point ("sub", or the
  // whole `rel` when the file's own place is a mount point).
  std::string blocker;

  bool ok() const { return outcome == BelowOutcome::Written; }
};

// Writes `bytes` as the file at `rel` ("/"-separated UTF-8 names, no "." or
// "..") below the folder `root`, replacing what is there in one step, like
// atomic_write. The root itself is reached as given, through any link;
// below it:
//  - a missing folder on the way is made;
//  - a link or a mount point where a folder belongs blocks the write;
//  - a link at the file's own place is replaced by the file (the link
//    goes, its target is untouched); a file that is a mount point blocks.
// A replaced regular file keeps its permission bits.
BelowResult write_file_below(const std::filesystem::path& root, std::string_view rel, std::string_view bytes,
                             Durability durability);

}  // namespace zavrin::io
