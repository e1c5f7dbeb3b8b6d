// A list column that grows to its widest row, so that the list's
// horizontal scroll bar reaches the end of every row.
//
// A stretching column of Tk's lists is fitted to the width that is left
// (one set wider does not stay so), and a column of fixed width cuts a
// longer row at its edge: either way the bar cannot reach the row's end.
// While the widest row fits, the column keeps its own width and
// stretches; beyond that it takes the width the row needs and stops
// stretching.
#pragma once

#include <string>

#include "ui/tk/interp.h"

namespace zavrin::ui {

struct ListColumn {
  std::string list;    // the ttk::treeview
  std::string column;  // "#0" or the name of a data column
  int width = 0;       // its own width in the layout, also its least width
  int others = 0;      // the widths of the list's other columns together
};

// `needed`: the width the widest row needs in the column, in pixels.
void fit_to_widest_row(tk::Interp& tk, const ListColumn& column, int needed);

}  // namespace zavrin::ui
