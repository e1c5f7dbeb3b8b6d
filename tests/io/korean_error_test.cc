#include "io/korean_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/atomic_write.h"
#include "io/file_read.h"
#include "tests/support/files.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

struct WordingCase {
  std::errc error;
  const char* korean;
};

// The errors a player meets with game folders, each in Korean with the
// system's own words kept after it (those of the C library, which differ
// between systems: mingw's has none for some of these and says so).
TEST(KoreanErrorText, WordsTheCommonErrorsAndKeepsTheSystemsText) {
  const WordingCase cases[] = {
      {std::errc::no_such_file_or_directory, "파일 또는 폴더가 없습니다"},
      {std::errc::permission_denied, "권한이 없습니다"},
      {std::errc::no_space_on_device, "디스크 공간이 부족합니다"},
      {std::errc::read_only_file_system, "읽기 전용 파일 시스템입니다"},
      {std::errc::is_a_directory, "파일이 아니라 폴더입니다"},
      {std::errc::not_a_directory, "폴더가 아닙니다"},
      {std::errc::file_exists, "같은 이름의 파일 또는 폴더가 이미 있습니다"},
      {std::errc::device_or_resource_busy, "다른 프로그램이 사용 중입니다"},
      {std::errc::too_many_symbolic_link_levels, "심볼릭 링크가 너무 많이 이어지거나 순환합니다"},
      {std::errc::filename_too_long, "경로 또는 이름이 너무 깁니다"},
      // Without a wording of its own the system's text still comes through.
      {std::errc::protocol_error, "시스템 오류"},
  };
  for (const WordingCase& c : cases) {
    const std::error_code error = std::make_error_code(c.error);
    EXPECT_EQ(korean_error_text(error), std::string(c.korean) + " (" + error.message() + ")");
  }
  EXPECT_EQ(korean_error_text(std::error_code()), "");
}

TEST(KoreanErrorText, NamesThePathOfAFailedReadOrWrite) {
  TempFolder folder;
  if (have_fifos()) {
    ASSERT_TRUE(make_fifo(folder / u8"pipe.json"));
    EXPECT_EQ(korean_file_error(io::read_file(folder / u8"pipe.json").error),
              (folder / u8"pipe.json").string() + ": 일반 파일이 아닙니다 (Not a regular file)");
  }
  EXPECT_EQ(korean_file_error(io::read_file(folder / u8"absent.ini").error),
            (folder / u8"absent.ini").string() + ": 파일 또는 폴더가 없습니다 (No such file or directory)");

  write_file(folder / u8"plain", "x");
  const WriteResult written = atomic_write(folder / u8"plain" / u8"out.json", "{}", Durability::Flush);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(korean_write_error(written),
            (folder / u8"plain" / u8"out.json").string() + ": 폴더가 아닙니다 (Not a directory)");
  // A write that gave no cause keeps its own text.
  WriteResult without_cause;
  without_cause.error = "cannot write x";
  EXPECT_EQ(korean_write_error(without_cause), "cannot write x");
}

}  // namespace
}  // namespace zavrin::test
