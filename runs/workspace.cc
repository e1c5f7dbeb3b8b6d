/*
 * Turns the registry's selections and the chosen folders into their two saved files. Each save
 * first asks ProtectedPlaces about its target and, on a conflict, returns a refusal before the
 * writer is reached; the silent save goes through the same settings path and translates its
 * outcome for the run's completion report.
 */
#include "runs/workspace.h"

#include "io/path_text.h"
#include "runs/protected_places.h"

namespace zavrin {

std::vector<FileChoice> file_choices(const FileRegistry& registry) {
  std::vector<FileChoice> choices;
  choices.reserve(registry.size());
  for (const FileRegistry::Item& item : registry) {
    const FileEntry& entry = item.entry;
    FileChoice choice;
    choice.mod = entry.mod;
    choice.rel = entry.rel;
    choice.checked_state = entry.checked_state;
    choice.changes.reserve(entry.changes.size());
    for (const ChangeRecord& change : entry.changes) {
      choice.changes.push_back(ChangeChoice{change.change_key(), change.selected});
    }
    choices.push_back(std::move(choice));
  }
  return choices;
}

SettingsSaveResult save_workspace_settings(Workspace& workspace, bool manual) {
  std::vector<FileChoice> choices = file_choices(workspace.registry.file_registry);
  // With no choices the place check is skipped, so an empty registry is never reported as a
  // refused target.
  if (!choices.empty()) {
    const std::string file = io::utf8_of(workspace.settings_file);
    if (auto conflict = ProtectedPlaces(workspace).conflict(TargetKind::SettingsFile, file)) {
      SettingsSaveResult refused;
      refused.manual = manual;
      refused.outcome = SaveOutcome::Failed;
      refused.error = conflict->message();
      return refused;
    }
  }
  return save_custom_settings(workspace.settings, choices, manual, workspace.settings_file);
}

PathsSaveResult save_workspace_paths(const Workspace& workspace) {
  const std::string file = io::utf8_of(workspace.paths_file);
  // Checked whatever the registry holds, since the folders are written even when no analysis has
  // filled it.
  if (auto conflict = ProtectedPlaces(workspace).conflict(TargetKind::PathsFile, file)) {
    PathsSaveResult refused;
    refused.refused = true;
    refused.error = conflict->message();
    return refused;
  }
  return save_paths(workspace.folders.paths, workspace.paths_file);
}

SettingsSaveReport save_settings_silently(Workspace& workspace) {
  SettingsSaveResult saved = save_workspace_settings(workspace, /*manual=*/false);
  SettingsSaveReport report;
  // NotAsked never comes from these cases; it remains for runs that do not call this. A
  // ProtectedPlaces refusal arrives as Failed, so its message reaches the completion.
  switch (saved.outcome) {
    case SaveOutcome::NoAnalysisData:
      report.outcome = SettingsSaveOutcome::NothingToSave;
      break;
    case SaveOutcome::Saved:
      report.outcome = SettingsSaveOutcome::Saved;
      break;
    case SaveOutcome::Failed:
      report.outcome = SettingsSaveOutcome::Failed;
      report.error = saved.error;
      break;
  }
  return report;
}

}  // namespace zavrin
