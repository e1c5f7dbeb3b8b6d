// The folder rows' buttons and the settings button.
#include <filesystem>
#include <system_error>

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
    tk_.call({label, "configure", "-text", kNotSetText, "-foreground", kNotSetColour});
  } else {
    tk_.call({label, "configure", "-text", path, "-foreground", kSetColour});
  }
}

namespace {

// The chooser opens at the row's folder when it still is one, else at the
// working directory.
std::string chooser_start(const std::string& row_folder) {
  std::error_code error;
  if (!row_folder.empty() && std::filesystem::is_directory(row_folder, error)) return row_folder;
  const std::filesystem::path working_directory = std::filesystem::current_path(error);
  return error ? std::string(".") : working_directory.string();
}

// The file as the user finds it, from the root.
std::string full_path(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  return (error ? file : absolute.lexically_normal()).string();
}

}  // namespace

void App::pick_dir(const std::string& key) {
  std::string* path = workspace_.folders.paths.find(key);
  if (path == nullptr) return;
  const std::string chosen = dialogs_.choose_directory(chooser_start(*path));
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
    dialogs_.show_warning(kWarningTitle, saved.error);
  } else if (saved.refused) {
    dialogs_.show_error(kErrorTitle, saved.error);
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
      dialogs_.show_info(message.title, message.text + "\n\n" + std::string(kSettingsWrittenPrefix) +
                                            full_path(workspace_.settings_file));
      break;
    case SaveMessage::Kind::Error:
      dialogs_.show_error(message.title, message.text);
      break;
  }
}

void App::save_settings_quietly() { tell_settings_save_failure(save_settings_silently(workspace_)); }

void App::tell_settings_save_failure(const SettingsSaveReport& report) {
  if (!report.ok()) {
    dialogs_.show_error(kErrorTitle, std::string(kSettingsSaveErrorPrefix) + report.error);
  }
}

}  // namespace zavrin::ui
