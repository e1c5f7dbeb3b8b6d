/*
 * Turns a finished load of the paths file into one warning text. A failed load gives the prefix
 * and its error and nothing else. Otherwise the skipped lines are listed in the order received,
 * each with its number, an excerpt and a reason, up to a fixed limit.
 */
#include "ui/paths_file_notice.h"

#include "engine/utf8.h"

namespace zavrin::ui {
namespace {

// Long enough to recognise the line, short enough for one box line.
constexpr std::size_t kLineTextShown = 60;

std::string_view reason_text(const ini::SkippedLine& line) {
  // Tested before the reason, so a continuation line gets this text whatever its `reason` holds.
  if (line.continuation) return "건너뛴 줄에 이어지는 줄입니다";
  switch (line.reason) {
    case ini::ErrorKind::NotUtf8:
      return "UTF-8 텍스트가 아닙니다";
    case ini::ErrorKind::KeyBeforeSection:
      return "구역 머리글([LAST_PATHS])보다 앞에 있습니다";
    case ini::ErrorKind::UnknownLine:
      return "구역 머리글도, \"키 = 값\" 줄도, 주석도 아닙니다";
    case ini::ErrorKind::RepeatedSection:
      return "앞에 나온 구역이 다시 나왔습니다 (아래 줄은 앞의 구역에 이어 읽었습니다)";
    case ini::ErrorKind::RepeatedKey:
      return "같은 구역에 앞서 나온 키입니다 (앞의 값을 사용합니다)";
    case ini::ErrorKind::None:
      break;
  }
  return "읽을 수 없습니다";
}

// The line as written, stripped and cut short; nothing for bytes that are
// not UTF-8, which the box could only show garbled.
std::string shown_text(std::string_view text) {
  if (!utf8::is_valid_file_utf8(text)) return std::string();
  text = utf8::trim(text);
  std::size_t pos = 0;
  // decode moves `pos` past a whole character, so the cut never splits one. The limit counts code
  // points: 60 Hangul syllables keep 180 bytes.
  for (std::size_t count = 0; pos < text.size() && count < kLineTextShown; ++count) utf8::decode(text, pos);
  std::string shown(text.substr(0, pos));
  // A text of exactly 60 code points ends with `pos` at its size and gets no ellipsis.
  if (pos < text.size()) shown += "…";
  return shown;
}

}  // namespace

std::string paths_file_notice(const PathsLoadResult& loaded) {
  if (!loaded.ok()) return std::string(kPathsUnreadablePrefix) + loaded.error;
  if (loaded.skipped_lines.empty()) return std::string();
  std::string text(kPathsLinesSkippedHeading);
  std::size_t shown = 0;
  for (const ini::SkippedLine& line : loaded.skipped_lines) {
    if (shown == kSkippedLinesShown) break;
    ++shown;
    text += "\n" + std::to_string(line.line) + "번째 줄";
    const std::string written = shown_text(line.text);
    if (!written.empty()) text += " (" + written + ")";
    text += ": ";
    text += reason_text(line);
  }
  // With 13 skipped lines the loop stops at 10 and this adds "외 3줄"; with exactly 10 it adds
  // nothing.
  if (loaded.skipped_lines.size() > shown) {
    text += "\n… 외 " + std::to_string(loaded.skipped_lines.size() - shown) + "줄";
  }
  return text;
}

}  // namespace zavrin::ui
