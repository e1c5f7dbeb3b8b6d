#include "runs/workspace.h"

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
      choice.changes.push_back(ChangeChoice{change.change_key, change.selected});
    }
    choices.push_back(std::move(choice));
  }
  return choices;
}

SettingsSaveReport save_settings_silently(Workspace& workspace) {
  SettingsSaveResult saved =
      save_custom_settings(workspace.settings, file_choices(workspace.registry.file_registry),
                           /*manual=*/false, workspace.settings_file);
  SettingsSaveReport report;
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
