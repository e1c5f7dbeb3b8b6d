// The labels' pictographs where Tk can draw only the Basic Multilingual Plane.
#include "ui/pictographs.h"

#include <gtest/gtest.h>

namespace zavrin::test {
namespace {

TEST(LabelText, OnlyWhereTheBasicPlaneIsAllThatIsDrawnThePictographsOutsideItGo) {
  struct Case {
    const char* text;
    const char* bmp_only;
  };
  const Case cases[] = {
      {"📁 폴더 설정", "폴더 설정"},
      {"🔍 검색:", "검색:"},
      {"⚙️ 선택 항목 병합 실행",
       "⚙ 선택 항목 병합 실행"},  // inside the plane: stays, without U+FE0F
      {"💾 설정 내역 저장", "설정 내역 저장"},
      {"끝에 📦", "끝에 "},
      {"두 개 📦🔥 붙음", "두 개 붙음"},
      {"한글만", "한글만"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::label_text(c.text, true), c.bmp_only) << c.text;
    EXPECT_EQ(ui::label_text(c.text, false), c.text) << c.text;
  }
}

}  // namespace
}  // namespace zavrin::test
