// The warning about a paths file that could not be used whole.
#include "ui/paths_file_notice.h"

#include <gtest/gtest.h>

namespace zavrin::test {
namespace {

// Builds the result of a file that was found and read, with no error set, so that the notice
// depends on the skipped lines alone.
PathsLoadResult skipped(std::vector<ini::SkippedLine> lines) {
  PathsLoadResult loaded;
  loaded.found = true;
  loaded.skipped_lines = std::move(lines);
  return loaded;
}

TEST(PathsFileNotice, NamesEveryLeftOutLineWithItsTextAndReason) {
  const std::string heading(ui::kPathsLinesSkippedHeading);
  struct Case {
    ini::SkippedLine line;
    std::string told;
  };
  const Case cases[] = {
      {{3, ini::ErrorKind::UnknownLine, "  utility /u ", false},
       "3번째 줄 (utility /u): 구역 머리글도, \"키 = 값\" 줄도, 주석도 아닙니다"},
      {{1, ini::ErrorKind::KeyBeforeSection, "origin = /o", false},
       "1번째 줄 (origin = /o): 구역 머리글([LAST_PATHS])보다 앞에 있습니다"},
      {{4, ini::ErrorKind::RepeatedKey, "Origin = /b", false},
       "4번째 줄 (Origin = /b): 같은 구역에 앞서 나온 키입니다 (앞의 값을 사용합니다)"},
      {{5, ini::ErrorKind::RepeatedSection, "[LAST_PATHS]", false},
       "5번째 줄 ([LAST_PATHS]): 앞에 나온 구역이 다시 나왔습니다 (아래 줄은 앞의 구역에 이어 읽었습니다)"},
      {{6, ini::ErrorKind::RepeatedKey, "    more", true}, "6번째 줄 (more): 건너뛴 줄에 이어지는 줄입니다"},
      // Bytes that are not UTF-8 are not shown (the box could only garble them).
      {{2, ini::ErrorKind::NotUtf8, "origin = D:\\\xb0\xd4", false}, "2번째 줄: UTF-8 텍스트가 아닙니다"},
      {{7, ini::ErrorKind::UnknownLine, std::string(70, 'x') + "가", false},
       "7번째 줄 (" + std::string(60, 'x') + "…): 구역 머리글도, \"키 = 값\" 줄도, 주석도 아닙니다"},
  };
  for (const Case& c : cases) {
    // Each line goes in alone, so its text must directly follow the heading. Blanks around the raw
    // text are dropped, and long text is cut: of 71 characters the first 60 stay, then "…".
    EXPECT_EQ(ui::paths_file_notice(skipped({c.line})), heading + "\n" + c.told);
  }
}

TEST(PathsFileNotice, NamesTenLinesThenCountsTheRest) {
  std::vector<ini::SkippedLine> lines;
  // With 13 lines, numbers 1 to 10 are named and 13 - 10 = 3 are left for the count in the last
  // line.
  for (std::size_t i = 1; i <= 13; ++i) lines.push_back({i, ini::ErrorKind::UnknownLine, "?", false});
  const std::string text = ui::paths_file_notice(skipped(lines));
  EXPECT_NE(text.find("\n10번째 줄 (?)"), std::string::npos) << text;
  EXPECT_EQ(text.find("\n11번째 줄"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.rfind('\n')), "\n… 외 3줄");
}

TEST(PathsFileNotice, AFileThatCannotBeReadSaysWhyAndAWholeFileSaysNothing) {
  PathsLoadResult unreadable;
  unreadable.found = true;
  unreadable.error = "cannot read paths_config.ini: Is a directory";
  EXPECT_EQ(ui::paths_file_notice(unreadable),
            "paths_config.ini 파일을 읽을 수 없어 저장된 폴더를 불러오지 못했습니다:\n"
            "cannot read paths_config.ini: Is a directory");
  PathsLoadResult whole;
  whole.found = true;
  // An empty string means that there is nothing to tell. A file read whole and a default result
  // both give it.
  EXPECT_EQ(ui::paths_file_notice(whole), "");
  EXPECT_EQ(ui::paths_file_notice(PathsLoadResult{}), "");
}

}  // namespace
}  // namespace zavrin::test
