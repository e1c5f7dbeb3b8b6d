#include "ui/diff_viewer.h"

#include "ui/app.h"
#include "ui/display_text.h"
#include "ui/fonts.h"

namespace zavrin::ui {

using tk::Word;

namespace {

// The two halves of the viewer, left to right.
struct Side {
  const char* name;  // the name of its caption and text view
  int column;        // its grid column
  const char* caption;
  const char* caption_colour;
  const char* text_background;
  Value ChangeRecord::*value;
};
const Side kSides[] = {
    {"left", 0, "▶ 기존 (Original / Base) ◀", "#c62828", "#fdfdfd", &ChangeRecord::old_val},
    {"right", 1, "▶ 변경 (Mod Data) ◀", "#2e7d32", "#f9fff9", &ChangeRecord::new_val},
};

// Both halves share the width equally, whatever their texts ask for and
// however narrow the window gets: two grid columns of one uniform group.
// (Packed side by side, the left view took its requested width first and
// the right one shrank to a sliver when the window was narrowed.)
void share_width_equally(tk::Interp& tk, const std::string& frame) {
  for (const Side& side : kSides) {
    tk.call({"grid", "columnconfigure", frame, side.column, "-weight", 1, "-uniform", "halves"});
  }
}

void setup_captions(tk::Interp& tk, const std::string& window) {
  const std::string lbl_frame = window + ".lbl_frame";  // lbl_frame: the caption row
  tk.call({"frame", lbl_frame, "-background", "#eeeeee"});
  tk.call({"pack", lbl_frame, "-fill", "x"});
  share_width_equally(tk, lbl_frame);
  for (const Side& side : kSides) {
    const std::string caption = lbl_frame + "." + side.name;
    tk.call({"label", caption, "-text", side.caption, "-font", kMgFontBold, "-foreground",
             side.caption_colour, "-background", "#eeeeee", "-pady", 5});
    // Centred over its half.
    tk.call({"grid", caption, "-row", 0, "-column", side.column});
  }
}

std::string text_view(const std::string& text_frame, const Side& side) {
  return text_frame + "." + side.name + "_text";
}

// Two text views without scroll bars or wrapping: each scrolls on its own,
// and nothing marks what differs.
void setup_texts(tk::Interp& tk, const std::string& window, const ChangeRecord& change_data) {
  const std::string text_frame = window + ".text_frame";
  tk.call({"frame", text_frame});
  tk.call({"pack", text_frame, "-fill", "both", "-expand", 1, "-padx", 10, "-pady", 10});
  share_width_equally(tk, text_frame);
  tk.call({"grid", "rowconfigure", text_frame, 0, "-weight", 1});
  for (const Side& side : kSides) {
    const std::string text = text_view(text_frame, side);
    tk.call({"text", text, "-wrap", "none", "-font", kMonoFont, "-background", side.text_background});
    tk.call({"grid", text, "-row", 0, "-column", side.column, "-sticky", "nsew"});
  }
  for (const Side& side : kSides) {
    const std::string text = text_view(text_frame, side);
    tk.call({text, "insert", "1.0", format_to_pretty_json(change_data.*side.value)});
    // Disabled once filled, so that typing changes nothing.
    tk.call({text, "configure", "-state", "disabled"});
  }
}

}  // namespace

void open_diff_viewer(App& app, const std::string& window, const ChangeRecord& change_data) {
  tk::Interp& tk = app.tk();
  tk.call({"toplevel", window});
  tk.set_title(window, std::string(kDiffTitlePrefix) + std::string(change_data.type()));
  // Unlike the change detail window, the viewer can be resized.
  tk.call({"wm", "geometry", window, kDiffGeometry});
  // Stays above the change window it was opened from.
  tk.call({"wm", "transient", window, Word(tk.call_obj({"winfo", "parent", window}))});
  app.set_window_icon(window);
  setup_captions(tk, window);
  setup_texts(tk, window, change_data);
  // Escape closes the viewer; the script is the one command, a list.
  tk.call({"bind", window, "<KeyPress-Escape>", Word::list({"destroy", window})});
  tk.call({"focus", window});
}

}  // namespace zavrin::ui
