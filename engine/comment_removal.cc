#include "engine/comment_removal.h"

#include <cstring>

#include "engine/byte_scan.h"
#include "engine/utf8.h"

namespace zavrin {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The white-space set's ASCII members; the others are multi-byte.
inline bool is_ascii_white_space(unsigned char c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
}

class Cutter {
 public:
  Cutter(std::string_view text, TextPass pass, std::string& storage, PositionMap& map)
      : text_(text), comments_(pass == TextPass::Comments), out_(storage), map_(map) {}

  std::string_view run();

 private:
  // The next byte outside literals that needs a look: a quote, and a slash
  // or a comma depending on the pass.
  std::size_t next_stop(std::size_t pos) const {
    const char* from = text_.data() + pos;
    const char* end = text_.data() + text_.size();
    const char* found = comments_ ? byte_scan::find_first<'"', '/', '"', false>(from, end)
                                  : byte_scan::find_first<'"', ',', '"', false>(from, end);
    return static_cast<std::size_t>(found - text_.data());
  }
  std::size_t literal_end(std::size_t open_quote) const;
  std::size_t comment_end(std::size_t slash);
  std::size_t block_close(std::size_t from);
  std::size_t comma_cut_end(std::size_t comma);
  void cut(std::size_t from, std::size_t to);

  std::string_view text_;
  bool comments_;  // else trailing commas
  std::string& out_;
  PositionMap& map_;
  std::size_t copied_ = 0;  // text_[0, copied_) has been dealt with
  bool cutting_ = false;    // out_ holds the result so far
  // The nearest "*/" at or after close_searched_from_ (kNone: there is none),
  // so that a text full of unclosed "/*" is still searched only once.
  std::size_t close_searched_from_ = kNone;
  std::size_t close_at_ = kNone;
};

std::string_view Cutter::run() {
  std::size_t pos = 0;
  const std::size_t size = text_.size();
  while ((pos = next_stop(pos)) < size) {
    char c = text_[pos];
    if (c == '"') {
      pos = literal_end(pos);
    } else if (c == '/') {
      std::size_t end = comment_end(pos);
      if (end == pos) {
        ++pos;  // a lone slash, or a "/*" that never closes: it stays
      } else {
        cut(pos, end);
        pos = end;
      }
    } else {
      std::size_t end = comma_cut_end(pos);
      if (end == pos) {
        ++pos;
      } else {
        cut(pos, end);
        pos = end + 1;  // past the bracket, which stays
      }
    }
  }
  if (!cutting_) return text_;
  out_.append(text_.data() + copied_, size - copied_);
  return out_;
}

// Past the closing quote of the literal opened at `open_quote`; a literal
// that is never closed runs to the end of the text. A backslash and the next
// character go together, so a quote is escaped exactly when an odd number of
// backslashes stands right before it.
std::size_t Cutter::literal_end(std::size_t open_quote) const {
  const char* data = text_.data();
  const char* end = data + text_.size();
  std::size_t from = open_quote + 1;
  for (;;) {
    const char* found = byte_scan::find_first<'"', '"', '"', false>(data + from, end);
    if (found == end) return text_.size();
    std::size_t quote = static_cast<std::size_t>(found - data);
    std::size_t run_start = quote;
    while (run_start > open_quote + 1 && data[run_start - 1] == '\\') --run_start;
    if ((quote - run_start) % 2 == 0) return quote + 1;
    from = quote + 1;
  }
}

std::size_t Cutter::block_close(std::size_t from) {
  if (close_searched_from_ == kNone || from < close_searched_from_ ||
      (close_at_ != kNone && from > close_at_)) {
    close_searched_from_ = from;
    close_at_ = text_.find("*/", from);
  }
  return close_at_;
}

// The end of the comment that starts at `slash`, or `slash` when none does.
// A line comment stops before its LF; only LF ends it, since line ends are
// unified before this pass.
std::size_t Cutter::comment_end(std::size_t slash) {
  if (slash + 1 >= text_.size()) return slash;
  char next = text_[slash + 1];
  if (next == '*') {
    std::size_t close = block_close(slash + 2);
    return close == kNone ? slash : close + 2;
  }
  if (next == '/') {
    const void* lf = std::memchr(text_.data() + slash + 2, '\n', text_.size() - slash - 2);
    return lf == nullptr ? text_.size()
                         : static_cast<std::size_t>(static_cast<const char*>(lf) - text_.data());
  }
  return slash;
}

// Where the cut of a trailing comma at `comma` ends (the offset of the
// closing bracket), or `comma` when the comma is not trailing.
std::size_t Cutter::comma_cut_end(std::size_t comma) {
  std::size_t pos = comma + 1;
  const std::size_t size = text_.size();
  while (pos < size) {
    unsigned char c = static_cast<unsigned char>(text_[pos]);
    if (c < 0x80) {
      if (!is_ascii_white_space(c)) break;
      ++pos;
      continue;
    }
    std::size_t length = utf8::white_space_length(text_, pos);
    if (length == 0) break;
    pos += length;
  }
  if (pos < size && (text_[pos] == ']' || text_[pos] == '}')) return pos;
  return comma;
}

void Cutter::cut(std::size_t from, std::size_t to) {
  if (!cutting_) {
    out_.clear();
    out_.reserve(text_.size());
    cutting_ = true;
  }
  out_.append(text_.data() + copied_, from - copied_);
  map_.cut(out_.size(), to - from);
  copied_ = to;
}

std::string run_pass(std::string_view text, TextPass pass) {
  std::string storage;
  PositionMap map;
  run_text_pass(text, pass, storage, map);
  return map.empty() ? std::string(text) : storage;
}

}  // namespace

std::string_view run_text_pass(std::string_view text, TextPass pass, std::string& storage, PositionMap& map) {
  return Cutter(text, pass, storage, map).run();
}

std::string remove_comments(std::string_view text) { return run_pass(text, TextPass::Comments); }

std::string remove_trailing_commas(std::string_view text) { return run_pass(text, TextPass::TrailingCommas); }

}  // namespace zavrin
