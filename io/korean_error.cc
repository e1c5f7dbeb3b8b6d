/*
 * Turns error codes and the results of failed reads and writes into one line of Korean text. A
 * constant table pairs portable error conditions with wordings; korean_error_text searches it and
 * adds the system's message, and korean_path_error puts the path in front. The functions for reads
 * and writes first settle the results that carry no system code, then hand the rest to
 * korean_path_error.
 */
#include "io/korean_error.h"

#include <array>
#include <string_view>

#include "io/path_text.h"

namespace zavrin::io {
namespace {

struct Wording {
  std::errc condition;
  std::string_view korean;
};

// The errors a player meets with game folders: missing files, rights,
// full or read-only disks, a file where a folder belongs or the reverse,
// names taken or held open by the game, link loops, long paths.
constexpr std::array<Wording, 17> kWordings = {{
    {std::errc::no_such_file_or_directory, "파일 또는 폴더가 없습니다"},
    {std::errc::permission_denied, "권한이 없습니다"},
    {std::errc::operation_not_permitted, "허용되지 않는 작업입니다"},
    {std::errc::no_space_on_device, "디스크 공간이 부족합니다"},
    {std::errc::read_only_file_system, "읽기 전용 파일 시스템입니다"},
    {std::errc::is_a_directory, "파일이 아니라 폴더입니다"},
    {std::errc::not_a_directory, "폴더가 아닙니다"},
    {std::errc::file_exists, "같은 이름의 파일 또는 폴더가 이미 있습니다"},
    {std::errc::device_or_resource_busy, "다른 프로그램이 사용 중입니다"},
    {std::errc::text_file_busy, "다른 프로그램이 사용 중입니다"},
    {std::errc::too_many_symbolic_link_levels, "심볼릭 링크가 너무 많이 이어지거나 순환합니다"},
    {std::errc::filename_too_long, "경로 또는 이름이 너무 깁니다"},
    {std::errc::directory_not_empty, "폴더가 비어 있지 않습니다"},
    {std::errc::io_error, "입출력 오류가 발생했습니다"},
    {std::errc::file_too_large, "파일이 너무 큽니다"},
    {std::errc::too_many_files_open, "열린 파일이 너무 많습니다"},
    {std::errc::not_enough_memory, "메모리가 부족합니다"},
}};

}  // namespace

std::string korean_error_text(const std::error_code& error) {
  if (!error) return {};
  // Stays when no row matches: EXDEV, which remove_tree returns at a mount point, has no row and
  // so reads "시스템 오류 (...)".
  std::string_view korean = "시스템 오류";
  for (const Wording& wording : kWordings) {
    if (error == wording.condition) {
      korean = wording.korean;
      break;
    }
  }
  std::string text(korean);
  text += " (";
  text += error.message();
  text += ")";
  return text;
}

std::string korean_path_error(const std::filesystem::path& path, const std::error_code& error) {
  return utf8_of(path) + ": " + korean_error_text(error);
}

std::string korean_file_error(const FileError& error) {
  // The two kinds with a fixed reason are settled before the cause is looked at, so their wording
  // wins even when a cause is set.
  if (error.kind == FileErrorKind::NotRegularFile) {
    return utf8_of(error.path) + ": 일반 파일이 아닙니다 (" + std::string(kNotRegularFileReason) + ")";
  }
  if (error.kind == FileErrorKind::OutOfMemory) {
    return utf8_of(error.path) + ": 메모리가 부족해 읽을 수 없습니다 (" + std::string(kOutOfMemoryReason) +
           ")";
  }
  if (!error.cause) return utf8_of(error.path) + ": 읽을 수 없습니다";
  return korean_path_error(error.path, error.cause);
}

std::string korean_write_error(const WriteResult& result) {
  // Without a cause there is no code to translate, so the result's own text goes out unchanged,
  // with no path put in front.
  if (!result.cause) return result.error;
  return korean_path_error(result.path, result.cause);
}

std::string korean_write_error(const BelowResult& result) {
  if (!result.cause) return result.error;
  return korean_path_error(result.path, result.cause);
}

}  // namespace zavrin::io
