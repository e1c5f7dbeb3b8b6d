// Replacing a file in one step, so that a crash or a closed window never
// leaves a half-written file behind: the bytes go to a hidden temporary file
// in the target's folder, which is then renamed over the target.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "io/durability.h"
#include "io/write_result.h"

namespace zavrin::io {

// Writes `bytes` as the whole new content of `target`.
//
// The temporary file is "." + the target's name + ".tmp-" + a random suffix,
// in the same folder, so its name never ends in ".json" or ".ini" and tools
// that pick up data files ignore it. A target that is a symbolic link (or a
// chain of them, a dangling one included) is replaced at the path it
// resolves to: the link stays and its target gets the new content. A new
// file gets the usual permissions (0666 less the umask); a replaced file
// keeps its permission bits.
//
// A target that is a character device or a named pipe (/dev/null,
// /dev/stdout, a pipe a script reads from) is written into as it stands,
// never replaced: renaming over it would put a plain file where the system
// or the reader expects the device. A pipe without a reader fails at once
// instead of waiting for one; a block device or a socket is refused.
//
// On failure the temporary file is removed, the target is left as it was,
// and the error text says what went wrong.
WriteResult atomic_write(const std::filesystem::path& target, std::string_view bytes, Durability durability);

// The path a write to `target` ends up replacing: `target` itself unless it
// is a symbolic link, else the end of its chain of links (relative link
// contents are taken relative to the link's folder). Fails (returns an empty
// path and sets `error`) on a chain that loops or runs too long.
std::filesystem::path resolve_write_target(const std::filesystem::path& target, std::string& error);

}  // namespace zavrin::io
