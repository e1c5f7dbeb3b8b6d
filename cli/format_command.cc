// zavrin format: a JSON file rewritten in the layout of every file the tool
// writes, as a merged copy of it would look.
#include <filesystem>
#include <string>
#include <utility>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/usage.h"
#include "engine/engine.h"
#include "engine/read_error.h"
#include "io/file_read.h"
#include "io/file_status.h"
#include "io/path_text.h"

namespace zavrin::cli {
namespace {

constexpr std::string_view kFormatDetails =
    "Reads FILE as a game data file (comments, trailing commas, a byte-order mark,\n"
    "raw control characters in strings, NaN and Infinity are accepted) and writes it to\n"
    "standard output as merged files are written: 4-space indent, members in file\n"
    "order, CR LF line breaks, no final line break.\n"
    "\n"
    "  --strict   read FILE as the merge settings file is read instead: no comments,\n"
    "             no trailing commas, no byte-order mark, no raw control characters\n"
    "\n"
    "Exit status: 0 written, 2 the file is missing, unreadable or not JSON (the reason\n"
    "goes to standard error), or a wrong call.\n";

// Reads the document at `path` in the chosen mode. Returns the error text for
// standard error, empty on success.
std::string load(const std::string& path, bool strict, Value& document) {
  if (!strict) {
    LoadResult loaded = ZavrinAnalyzerEngine::safe_load_json(path);
    if (!loaded.ok()) return path + ": " + loaded.error.text();
    document = std::move(loaded.document);
    return {};
  }
  const std::filesystem::path file_path = io::path_from_utf8(path);
  if (!io::something_exists(file_path)) return path + ": " + std::string(kFileNotFoundText);
  io::FileBytes file = io::read_file(file_path);
  if (!file.ok()) return file.error.text();  // names the path itself
  ReadResult read = ZavrinAnalyzerEngine::read_strict_bytes(file.bytes);
  if (!read.ok()) return path + ": " + read.error.text();
  document = std::move(read.value);
  return {};
}

int run_format(const Words& words) {
  ParsedCall call = parse_call(words, {"--strict"}, 1);
  if (!call.ok()) return usage_error(&kFormatCommand, call.problem);

  Value document;
  std::string error = load(call.operands[0], call.has_flag("--strict"), document);
  if (!error.empty()) {
    report_error(error);
    return kExitTrouble;
  }
  write_stdout(ZavrinAnalyzerEngine::file_text(document));
  return finish_output(kExitSuccess);
}

}  // namespace

const Command kFormatCommand = {
    "format",       "FILE [--strict]", "write a JSON file to standard output in the layout merged files have",
    kFormatDetails, run_format,
};

}  // namespace zavrin::cli
