// zavrin diff: the changes a mod's copy of a data file makes to a base copy,
// found the way the analysis finds them.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/left_at_exit.h"
#include "cli/output.h"
#include "cli/usage.h"
#include "engine/engine.h"
#include "io/path_text.h"

namespace zavrin::cli {
namespace {

// Shown as the command's help through kDiffCommand. The exit statuses named here come from
// run_diff, so a change to its return values must be made here too.
constexpr std::string_view kDiffDetails =
    "Compares MOD.json with BASE.json as the analysis compares a mod's copy of a data\n"
    "file with the file before it, deletions included, and prints the message of every\n"
    "change, one per line: [추가], [변경], [삭제됨], [항목추가], [항목삭제됨],\n"
    "[배열값변경], [배열추가], [배열삭제됨]. The mod is named after MOD's file name.\n"
    "Both files are read as game data files: comments, trailing commas, a byte-order\n"
    "mark, NaN and Infinity are accepted.\n"
    "\n"
    "  --json   print the change records instead (type, msg, change_key, old_val,\n"
    "           new_val) as one JSON array, laid out as merged files are: 4-space\n"
    "           indent, CR LF line breaks, no final line break\n"
    "\n"
    "Exit status: 0 no change, 1 changes, 2 trouble (a file is missing, unreadable\n"
    "or not JSON, or a wrong call); the reason goes to standard error.\n";

// The name messages give the mod: the analysis names a mod after its folder,
// here the file stands alone, so its own name serves.
std::string mod_name_of(const std::string& path) { return io::utf8_of(io::path_from_utf8(path).filename()); }

// Moves old_val and new_val out of the log instead of copying them, which is why `logs` is not
// const: afterwards the entries are still there, but their values must not be read again. The set
// order is the member order the help text gives. An empty log gives an empty array.
Value change_records(std::vector<ChangeLogEntry>& logs) {
  Array changes;
  changes.reserve(logs.size());
  for (ChangeLogEntry& logged : logs) {
    Object change;
    change.set("type", Value::string(std::string(logged.type())));
    change.set("msg", Value::string(logged.msg()));
    change.set("change_key", Value::string(logged.change_key()));
    change.set("old_val", std::move(logged.old_val));
    change.set("new_val", std::move(logged.new_val));
    changes.push_back(Value::object(std::move(change)));
  }
  return Value::array(std::move(changes));
}

// Ends each message with a line break, the last one too, so two entries print as two full lines.
// An empty log prints nothing.
std::string messages(const std::vector<ChangeLogEntry>& logs) {
  std::string text;
  for (const ChangeLogEntry& entry : logs) {
    text.append(entry.msg());
    text.push_back('\n');
  }
  return text;
}

// Loads both files, lets the engine's merge fill the log, then prints that log as records or as
// plain messages. The exit status comes from the log alone, in the same way for both forms of
// output.
int run_diff(const Words& words) {
  // The 2 is the number of operands; operands[0] and operands[1] below are read only after ok()
  // has confirmed the call.
  ParsedCall call = parse_call(words, {"--json"}, 2);
  if (!call.ok()) return usage_error(&kDiffCommand, call.problem);
  const std::string& base_path = call.operands[0];
  const std::string& mod_path = call.operands[1];

  // Both documents and the log, with the record text made of them, live
  // until the process ends.
  struct Diffed {
    LoadResult base;
    LoadResult mod;
    std::vector<ChangeLogEntry> logs;
    Value records;
  };
  // The references taken below point into this holder, so both printing branches work on the same
  // log without copying it.
  LeftAtExit<Diffed> diffed;
  LoadResult& base = diffed->base;
  LoadResult& mod = diffed->mod;
  base = ZavrinAnalyzerEngine::safe_load_json(base_path);
  mod = ZavrinAnalyzerEngine::safe_load_json(mod_path);
  // Both results are checked before returning, so a call with two bad files reports both reasons
  // and not just the first.
  if (!base.ok()) report_error(base_path + ": " + base.error.text());
  if (!mod.ok()) report_error(mod_path + ": " + mod.error.text());
  if (!base.ok() || !mod.ok()) return kExitTrouble;

  std::vector<ChangeLogEntry>& logs = diffed->logs;
  DiffOptions options;
  // The merge reports through this pointer. Its merged document is not used here: the log is the
  // whole result of the comparison.
  options.logs = &logs;
  options.current_mod = mod_name_of(mod_path);
  // Items the mod's copy leaves out count as changes too, as the help text promises.
  options.apply_delete = true;
  ZavrinAnalyzerEngine::deep_diff_merge(base.document, mod.document, options);

  // One change or a thousand give the same status, 1; only an empty log gives 0.
  const int status = logs.empty() ? kExitSuccess : kExitDifferences;
  if (call.has_flag("--json")) {
    // Kept in the holder and not in a local, so that a large record tree is not torn down on
    // return. This empties the values in `logs`, so it has to come after every other use of them.
    diffed->records = change_records(logs);
    write_stdout(ZavrinAnalyzerEngine::file_text(diffed->records));
  } else {
    write_text_stdout(messages(logs));
  }
  return finish_output(status);
}

}  // namespace

const Command kDiffCommand = {
    "diff",
    "BASE.json MOD.json [--json]",
    "print the changes a mod's copy of a JSON file makes to a base copy",
    kDiffDetails,
    run_diff,
};

}  // namespace zavrin::cli
