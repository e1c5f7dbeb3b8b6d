// The one-line progress display of `zavrin analyze` and `zavrin merge` on
// standard error: files done / total and the current path, redrawn in place.
// It draws only on a terminal, so logs and pipes get nothing but the summary.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace zavrin::cli {

class ProgressLine {
 public:
  // Draws on `out` only when `enabled`; `width` is the terminal's column
  // count (the line is cut to width - 1 columns so it never wraps).
  ProgressLine(std::FILE* out, bool enabled, std::size_t width);

  // Standard error, enabled when it is a terminal, with the terminal's width.
  static ProgressLine for_stderr();

  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine();

  void update(std::size_t done, std::size_t total, std::string_view text);
  // Clears the line, so that the next output starts on a clean line.
  void clear();

  bool enabled() const { return enabled_; }

 private:
  std::FILE* out_;
  bool enabled_;
  std::size_t width_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
};

// `text` cut to at most `columns` terminal columns (East Asian wide and
// full-width characters take two), never inside a character.
std::string fit_to_columns(std::string_view text, std::size_t columns);

}  // namespace zavrin::cli
