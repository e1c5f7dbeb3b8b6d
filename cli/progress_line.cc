#include "cli/progress_line.h"

#include <unicode/uchar.h>

#include "engine/utf8.h"
#include "io/stream_write.h"
#include "io/terminal.h"

namespace zavrin::cli {

namespace {

// Redrawing for every file of a large workspace would make the terminal the
// bottleneck; a few redraws a second are all a reader can follow.
constexpr std::chrono::milliseconds kRedrawInterval{50};

std::size_t columns_of(char32_t cp) {
  if (cp == utf8::kInvalid) return 1;
  const int width = u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_EAST_ASIAN_WIDTH);
  return (width == U_EA_WIDE || width == U_EA_FULLWIDTH) ? 2 : 1;
}

}  // namespace

std::string fit_to_columns(std::string_view text, std::size_t columns) {
  std::string out;
  std::size_t used = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = utf8::decode(text, pos);
    // Control characters would move the cursor; show them as blanks.
    if (cp < 0x20 || cp == 0x7F) {
      if (used + 1 > columns) break;
      out.push_back(' ');
      used += 1;
      continue;
    }
    const std::size_t width = columns_of(cp);
    if (used + width > columns) break;
    out.append(text.substr(start, pos - start));
    used += width;
  }
  return out;
}

ProgressLine::ProgressLine(std::FILE* out, bool enabled, std::size_t width)
    : out_(out), enabled_(enabled), width_(width) {}

ProgressLine ProgressLine::for_stderr() {
  const bool tty = io::is_terminal(stderr);
  return ProgressLine(stderr, tty, tty ? io::terminal_columns(stderr).value_or(80) : 80);
}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::update(std::size_t done, std::size_t total, std::string_view text) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && done < total && now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  std::string line = std::to_string(done) + "/" + std::to_string(total) + " ";
  // Escaped before the cut, so the width counts what the terminal shows and
  // the terminal gets UTF-8 only.
  line.append(utf8::escape_unencodable(text));
  const std::size_t columns = width_ > 1 ? width_ - 1 : 1;
  // Carriage return, the new text, then erase what a longer line left.
  io::write_to_stream(out_, "\r" + fit_to_columns(line, columns) + "\x1b[K");
  std::fflush(out_);
  drawn_ = true;
}

void ProgressLine::clear() {
  if (!enabled_ || !drawn_) return;
  io::write_to_stream(out_, "\r\x1b[K");
  std::fflush(out_);
  drawn_ = false;
}

}  // namespace zavrin::cli
