/*
 * Shows message boxes and the folder chooser through Tk commands, and registers Korean labels for
 * them. The warning, info, error and question methods share one helper, which returns the name of
 * the pressed button; only the question reads it. The labels must be registered before a dialog
 * opens, since Tk looks them up while building it.
 */
#include "ui/tk/dialogs.h"

#include <utility>

#include "ui/tk/interp.h"

namespace zavrin::tk {

TkDialogs::TkDialogs(Interp& interp) : interp_(interp) {}

namespace {

// These are the names Tk takes for -default and returns as the result, so they must match the
// strings compared in ask_yes_no_cancel.
const char* button_name(Answer answer) {
  switch (answer) {
    case Answer::Yes:
      return "yes";
    case Answer::No:
      return "no";
    case Answer::Cancel:
      break;
  }
  return "cancel";
}

}  // namespace

std::string TkDialogs::message_box(std::string_view icon, std::string_view type, std::string_view title,
                                   std::string_view text, std::string_view default_button) {
  Words words{"tk_messageBox",           "-parent",  ".", "-icon", icon, "-type", type, "-title",
              interp_.title_word(title), "-message", text};
  // A name passed on here must be one of the buttons of `type`, or Tk reports an error instead of
  // showing the box.
  if (!default_button.empty()) {
    words.emplace_back("-default");
    words.emplace_back(default_button);
  }
  return interp_.call(words);
}

void TkDialogs::show_warning(std::string_view title, std::string_view text) {
  message_box("warning", "ok", title, text);
}

void TkDialogs::show_info(std::string_view title, std::string_view text) {
  message_box("info", "ok", title, text);
}

void TkDialogs::show_error(std::string_view title, std::string_view text) {
  message_box("error", "ok", title, text);
}

Answer TkDialogs::ask_yes_no_cancel(std::string_view title, std::string_view text, Answer default_answer) {
  const std::string answer = message_box("question", "yesnocancel", title, text, button_name(default_answer));
  // Only an exact "yes" or "no" counts as such; every other result becomes Cancel.
  if (answer == "yes") return Answer::Yes;
  if (answer == "no") return Answer::No;
  return Answer::Cancel;
}

std::string TkDialogs::choose_directory(const std::string& initial_folder) {
  return interp_.call({"tk_chooseDirectory", "-parent", ".", "-initialdir", initial_folder, "-mustexist", 1});
}

// Each source text is a lookup key: one differing character, such as a missing "&", leaves that
// label untranslated. Translations must keep "%1$s", where the folder or file name is filled in.
void install_korean_dialog_labels(Interp& interp) {
  // Source texts exactly as Tk's msgbox.tcl, tkfbox.tcl and choosedir.tcl
  // pass them to [mc]; an "&" there marks the underlined letter, which the
  // Korean labels do without.
  static const std::pair<const char*, const char*> kLabels[] = {
      {"&OK", "확인"},
      {"OK", "확인"},
      {"&Cancel", "취소"},
      {"Cancel", "취소"},
      {"&Yes", "예"},
      {"&No", "아니오"},
      {"&Abort", "중단"},
      {"&Retry", "다시 시도"},
      {"&Ignore", "무시"},
      {"Choose Directory", "폴더 선택"},
      {"&Directory:", "폴더:"},
      {"&Selection:", "선택:"},
      {"Show &Hidden Directories", "숨김 폴더 보기"},
      {"Show &Hidden Files and Directories", "숨김 파일 및 폴더 보기"},
      {"Directory \"%1$s\" does not exist.", "폴더 \"%1$s\"이(가) 없습니다."},
      {"Cannot change to the directory \"%1$s\".\nPermission denied.",
       "폴더 \"%1$s\"(으)로 이동할 수 없습니다.\n권한이 없습니다."},
      {"Invalid file name \"%1$s\".", "잘못된 파일 이름 \"%1$s\"."},
      {"Open", "열기"},
      {"&Open", "열기"},
  };
  // Loading the package creates the ::msgcat commands used below, so it comes first.
  interp.call({"package", "require", "msgcat"});
  // The locale has to match the "ko" given to mcset, or lookups would pass over these entries.
  interp.call({"::msgcat::mclocale", "ko"});
  for (const auto& [source, korean] : kLabels) {
    // mcset files the text under the namespace it is called from: Tk's
    // dialogs look their labels up in ::tk.
    interp.call({"namespace", "eval", "::tk", Word::list({"::msgcat::mcset", "ko", source, korean})});
  }
}

}  // namespace zavrin::tk
