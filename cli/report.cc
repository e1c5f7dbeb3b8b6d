/*
 * Builds the JSON report from the inside out: change records become objects inside their file's
 * object, mod groups become objects of their own, and two arrays join them under one top object.
 * The registry is only read, and each finished part is moved into its parent. The order of the set
 * calls gives the member order that users of the report rely on. The text form passes the finished
 * value to the engine's file writer.
 */
#include "cli/report.h"

#include <utility>

#include "engine/engine.h"

namespace zavrin::cli {
namespace {

Value text(const std::string& value) { return Value::string(value); }

// The change is const and stays in the registry, so its two values are cloned for the report
// instead of moved.
Value change_value(const ChangeRecord& change) {
  Object fields;
  fields.set("type", Value::string(std::string(change.type())));
  fields.set("msg", Value::string(change.msg()));
  fields.set("change_key", Value::string(change.change_key()));
  fields.set("old_val", change.old_val.clone());
  fields.set("new_val", change.new_val.clone());
  fields.set("selected", Value::boolean(change.selected));
  return Value::object(std::move(fields));
}

Value file_value(const std::string& f_id, const FileEntry& entry) {
  Array changes;
  changes.reserve(entry.changes.size());
  for (const ChangeRecord& change : entry.changes) changes.push_back(change_value(change));
  Object file;
  file.set("f_id", text(f_id));
  file.set("mod", text(entry.mod));
  file.set("rel", text(entry.rel));
  file.set("path", text(entry.path));
  file.set("checked_state", text(entry.checked_state));
  file.set("status", text(entry.status));
  file.set("tag", text(entry.tag));
  file.set("changes", Value::array(std::move(changes)));
  return Value::object(std::move(file));
}

// Holds just the ids of the group's files; a reader finds the details by matching each id with an
// f_id in the report's "files" list.
Value mod_value(const ModGroup& group) {
  Array files;
  files.reserve(group.files.size());
  for (const std::string& f_id : group.files) files.push_back(text(f_id));
  Object mod;
  mod.set("mod_name", text(group.mod_name));
  mod.set("files", Value::array(std::move(files)));
  return Value::object(std::move(mod));
}

}  // namespace

Value registry_report(const Registry& registry) {
  Array mods;
  mods.reserve(registry.tree_data.size());
  for (const ModGroup& group : registry.tree_data) mods.push_back(mod_value(group));
  Array files;
  files.reserve(registry.file_registry.size());
  for (const FileRegistry::Item& item : registry.file_registry)
    files.push_back(file_value(item.f_id, item.entry));
  Object report;
  report.set("mods", Value::array(std::move(mods)));
  report.set("files", Value::array(std::move(files)));
  return Value::object(std::move(report));
}

std::string registry_report_text(const Registry& registry) {
  return ZavrinAnalyzerEngine::file_text(registry_report(registry));
}

}  // namespace zavrin::cli
