/*
 * Renders conflict views in two forms, a JSON value tree and plain text lines. The JSON is built
 * from the inside out: changes go into a group and groups into the document, each finished
 * container being moved into its parent. The text form walks the same views directly and marks
 * only what departs from the normal case. Neither form sorts or filters, so the caller's order is
 * the output's order.
 */
#include "cli/conflict_report.h"

#include <utility>

#include "engine/engine.h"

namespace zavrin::cli {
namespace {

Value text(const std::string& value) { return Value::string(value); }

Value change_value(const ConflictChangeView& change) {
  Object fields;
  fields.set("mod", text(change.mod_name));
  fields.set("type", text(change.type));
  fields.set("route", text(change.route));
  // The views are const here, so values are cloned, not moved out.
  fields.set("value", change.value.clone());
  fields.set("selected", Value::boolean(change.selected));
  fields.set("file_selected", Value::boolean(change.file_takes_part));
  return Value::object(std::move(fields));
}

Value group_value(const ConflictView& view) {
  Array changes;
  for (const ConflictChangeView& change : view.changes) changes.push_back(change_value(change));
  Object winner;
  winner.set("mod", text(view.winner));
  winner.set("present", Value::boolean(view.winner_present));
  // "present" tells a route that is absent from one whose value really is null.
  winner.set("value", view.winner_present ? view.winner_value.clone() : Value());
  Object group;
  group.set("path", text(view.rel));
  group.set("route", text(view.route));
  group.set("changes", Value::array(std::move(changes)));
  group.set("winner", Value::object(std::move(winner)));
  return Value::object(std::move(group));
}

}  // namespace

Value conflict_report(const std::vector<ConflictView>& views) {
  Array groups;
  groups.reserve(views.size());
  for (const ConflictView& view : views) groups.push_back(group_value(view));
  Object report;
  report.set("conflicts", Value::array(std::move(groups)));
  return Value::object(std::move(report));
}

std::string conflict_lines(const std::vector<ConflictView>& views) {
  std::string lines;
  for (const ConflictView& view : views) {
    lines += view.rel + ": " + view.route + "\n";
    for (const ConflictChangeView& change : view.changes) {
      lines += "  " + change.mod_name + ": " + change.type + " " + change.route;
      // A DELETE carries no value, so its line ends with the route, apart from the marks below.
      if (change.type != "DELETE") lines += " " + ZavrinAnalyzerEngine::quoted_text(change.value);
      if (!change.selected) lines += " (not selected)";
      if (!change.file_takes_part) lines += " (file off)";
      lines += "\n";
    }
    lines += "  winner: " + view.winner + " ";
    lines +=
        view.winner_present ? ZavrinAnalyzerEngine::quoted_text(view.winner_value) : std::string("(absent)");
    lines += "\n";
  }
  return lines;
}

}  // namespace zavrin::cli
