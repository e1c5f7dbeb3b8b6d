/*
 * Picks a list column's width and stretch flag from the list's width at the moment of the call, so
 * a resize needs another call.
 */
#include "ui/column_fit.h"

#include <algorithm>

namespace zavrin::ui {

void fit_to_widest_row(tk::Interp& tk, const ListColumn& column, int needed) {
  const int left_for_it = static_cast<int>(tk.call_int({"winfo", "width", column.list})) - column.others;
  if (needed <= std::max(left_for_it, column.width)) {
    tk.call({column.list, "column", column.column, "-width", column.width, "-stretch", 1});
  } else {
    tk.call({column.list, "column", column.column, "-width", needed, "-stretch", 0});
  }
}

}  // namespace zavrin::ui
