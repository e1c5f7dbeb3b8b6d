// The folder rows' buttons and the settings button.
#include "runs/workspace.h"
#include "settings/app_constants.h"
#include "settings/merge_settings.h"
#include "settings/paths_file.h"
#include "ui/app.h"

namespace zavrin::ui {

void App::show_path_label(const std::string& key) {
  const std::string& path = *workspace_.folders.paths.find(key);
  const std::string& label = widgets_.lbls.at(key);
  if (path.empty()) {
    tk_.call({label, "configure", "-text", NOT_SET_TEXT, "-foreground", NOT_SET_COLOUR});
  } else {
    tk_.call({label, "configure", "-text", path, "-foreground", SET_COLOUR});
  }
}

void App::pick_dir(const std::string& key) {
  std::string* path = workspace_.folders.paths.find(key);
  if (path == nullptr) return;
  const std::string chosen = dialogs_.choose_directory();
  if (chosen.empty()) return;  // cancelled: nothing changes, the file stays
  *path = chosen;
  show_path_label(key);
  if (key == "utility") sync_utility_paths(workspace_.folders.ini_info, chosen);
  save_paths_file();
}

void App::clear_origin_dir() {
  workspace_.folders.paths.origin.clear();
  show_path_label("origin");
  save_paths_file();
}

void App::save_paths_file() {
  // A paths file that cannot be written is not shown: the folder stays in
  // effect until the program ends. A folder whose path would add lines to
  // the file, or a file that would lie inside the game's data or a mod, is
  // not written on purpose, and the user learns why.
  const PathsSaveResult saved = save_workspace_paths(workspace_);
  if (!saved.folder_with_line_break.empty()) {
    dialogs_.show_warning(WARNING_TITLE, saved.error);
  } else if (saved.refused) {
    dialogs_.show_error(ERROR_TITLE, saved.error);
  }
}

void App::save_settings_manually() {
  const SettingsSaveResult result = save_workspace_settings(workspace_, /*manual=*/true);
  const SaveMessage message = result.message();
  switch (message.kind) {
    case SaveMessage::Kind::Warning:
      dialogs_.show_warning(message.title, message.text);
      break;
    case SaveMessage::Kind::Information:
      dialogs_.show_info(message.title, message.text);
      break;
    case SaveMessage::Kind::Error:
      dialogs_.show_error(message.title, message.text);
      break;
  }
}

void App::save_settings_quietly() { tell_settings_save_failure(save_settings_silently(workspace_)); }

void App::tell_settings_save_failure(const SettingsSaveReport& report) {
  if (report.failed()) {
    dialogs_.show_error(ERROR_TITLE, std::string(SETTINGS_SAVE_ERROR_PREFIX) + report.error);
  }
}

}  // namespace zavrin::ui
