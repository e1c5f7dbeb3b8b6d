// The boxes and the folder chooser the window shows, behind one interface
// so that tests can answer them from a script.
#pragma once

#include <string>
#include <string_view>

namespace zavrin::tk {

class Interp;

enum class Answer { Yes, No, Cancel };

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  virtual void show_warning(std::string_view title, std::string_view text) = 0;
  virtual void show_info(std::string_view title, std::string_view text) = 0;
  virtual void show_error(std::string_view title, std::string_view text) = 0;
  // Yes / No / Cancel; closing the box counts as Cancel. `default_answer`
  // is the focused button, the one Enter presses: Cancel where Yes would
  // destroy something.
  virtual Answer ask_yes_no_cancel(std::string_view title, std::string_view text, Answer default_answer) = 0;
  // The modal directory chooser, without title, opened at `initial_folder`;
  // it accepts only a folder that exists. The empty string when the user
  // cancelled.
  virtual std::string choose_directory(const std::string& initial_folder) = 0;
};

// Tk's own boxes (tk_messageBox, tk_chooseDirectory) over the main window.
class TkDialogs : public Dialogs {
 public:
  explicit TkDialogs(Interp& interp);

  void show_warning(std::string_view title, std::string_view text) override;
  void show_info(std::string_view title, std::string_view text) override;
  void show_error(std::string_view title, std::string_view text) override;
  Answer ask_yes_no_cancel(std::string_view title, std::string_view text, Answer default_answer) override;
  std::string choose_directory(const std::string& initial_folder) override;

 private:
  // `default_button` empty: Tk's default (the first button).
  std::string message_box(std::string_view icon, std::string_view type, std::string_view title,
                          std::string_view text, std::string_view default_button = {});
  Interp& interp_;
};

// Registers Korean texts for every label Tk's dialogs show on X11 (the
// buttons of the message boxes, the directory chooser's captions and its
// messages) in Tk's message catalogue, and makes Korean the catalogue's
// language.
void install_korean_dialog_labels(Interp& interp);

}  // namespace zavrin::tk
