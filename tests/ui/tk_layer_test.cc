// The thin Tk layer: words never parsed as source, text round trips,
// callbacks at the boundary, the hand-over queue and the Korean labels.
#include <atomic>
#include <cstdint>
#include <thread>

#include "tests/support/special_files.h"
#include "ui/tk/dialogs.h"
#include "ui/tk/handover.h"
#include "window_fixture.h"

using zavrin::tk::Word;

namespace zavrin::test {
namespace {

using TkLayerTest = WindowTest;

TEST_F(TkLayerTest, TextSurvivesTheRoundTripThroughTclStringCommands) {
  const std::string samples[] = {"한글 파일.json",
                                 "😀📦🔍 mixed ⚙️",
                                 std::string("nul\0byte", 8),
                                 "[exit] $x {y} \\",
                                 "",
                                 "\xEF\xBF\xBF \xEE\x80\x80 \xE0\xA0\x80 \xED\x9F\xBF"};
  for (const std::string& sample : samples) {
    tk().set_var("::zavrin_probe", sample);
    EXPECT_EQ(tk().get_var("::zavrin_probe"), sample);
    // String commands that walk characters, which raw 4-byte UTF-8 breaks.
    EXPECT_EQ(tk().call({"string", "range", sample, 0, "end"}), sample);
    EXPECT_EQ(tk().call({"string", "reverse", Word(tk().call({"string", "reverse", sample}))}), sample);
  }
  EXPECT_EQ(tk().call({"string", "length", "😀"}), "2") << "Tcl 8.6 keeps a surrogate pair";
}

// Words of BMP text skip Tcl's conversion: that is only right while Tcl's
// own conversion leaves their bytes as they are, both ways.
TEST_F(TkLayerTest, EveryBmpCharacterCrossesAsTclsConversionWouldCarryIt) {
  Tcl_Encoding utf8 = Tcl_GetEncoding(nullptr, "utf-8");
  for (std::uint32_t c = 1; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string text = "a";
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
    Tcl_DString converted;
    Tcl_ExternalToUtfDString(utf8, text.data(), static_cast<int>(text.size()), &converted);
    const std::string by_tcl(Tcl_DStringValue(&converted),
                             static_cast<std::size_t>(Tcl_DStringLength(&converted)));
    Tcl_DStringFree(&converted);
    const Word word(text);
    int length = 0;
    const char* inside = Tcl_GetStringFromObj(word.get(), &length);
    ASSERT_EQ(std::string(inside, static_cast<std::size_t>(length)), by_tcl) << "U+" << std::hex << c;
    ASSERT_EQ(tk::obj_text(word.get()), text) << "U+" << std::hex << c;
  }
  Tcl_FreeEncoding(utf8);
}

// Titles reach X11 as strict UTF-8 (a surrogate pair written byte-wise made
// the window manager cut the title).
TEST(StrictUtf8, TclsFormBecomesTheUtf8TheWindowSystemReads) {
  struct Case {
    std::string tcl_form, strict;
  };
  const Case cases[] = {
      {"한글 ☑ ascii", "한글 ☑ ascii"},
      {"Rework \xED\xA0\xBD\xED\xB4\xA5)", "Rework 🔥)"},  // the pair of U+1F525
      {"\xF0\x9F\x94\xA5", "🔥"},                          // already strict
      {"a\xED\xA0\x80"
       "b",
       "a\uFFFDb"},  // a lone high half
      {"a\xED\xB0\x80"
       "b",
       "a\uFFFDb"},                // a lone low half
      {"\xED\xA0\xBD", "\uFFFD"},  // a high half at the end
      {"nul\xC0\x80"
       "byte",
       "nul\uFFFDbyte"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(tk::strict_utf8(c.tcl_form), c.strict) << c.strict;
}

// A title is the word Tk stores: the strict form on X11.
TEST_F(TkLayerTest, TitleWordsHoldStrictUtf8OnX11) {
  if (!windows_are_x11()) GTEST_SKIP() << NO_X11_HERE;
  const Word word = tk().title_word("Skill Rework 🔥");
  int length = 0;
  const char* bytes = Tcl_GetStringFromObj(word.get(), &length);
  EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(length)), "Skill Rework 🔥");
  tk().call({"toplevel", ".titled"});
  tk().set_title(".titled", "a 😀 b");
  EXPECT_EQ(tk().call({"wm", "title", ".titled"}), "a 😀 b");
}

TEST_F(TkLayerTest, AWordIsNeverEvaluated) {
  tk().call({"set", "::zavrin_probe", "[exit 3]"});
  EXPECT_EQ(tk().get_var("::zavrin_probe"), "[exit 3]");
  tk().call({"label", ".probe", "-text", "[error boom] $::env(HOME) \\"});
  EXPECT_EQ(tk().call({".probe", "cget", "-text"}), "[error boom] $::env(HOME) \\");
}

TEST_F(TkLayerTest, CallbackExceptionsBecomeTclErrorsAndBackgroundErrorsAreCollected) {
  const std::string name = tk().command([](const tk::Args& args) {
    if (args.at(0) == "throw") throw std::runtime_error("kaputt 😀");
  });
  EXPECT_NO_THROW(tk().call({name, "fine"}));
  try {
    tk().call({name, "throw"});
    ADD_FAILURE() << "no error";
  } catch (const tk::TclError& error) {
    EXPECT_STREQ(error.what(), "kaputt 😀");
  }
  // From an event binding the error goes to bgerror, not to a modal dialog.
  tk().call({"after", "0", Word::list({name, "throw"})});
  settle();
  ASSERT_EQ(tk().background_errors().size(), 1u);
  EXPECT_EQ(tk().background_errors()[0], "kaputt 😀");
  // Keep the fixture's check for unexpected background errors meaningful.
  tk().clear_background_errors();
}

TEST_F(TkLayerTest, HandOversFromAWorkerRunInPostingOrderOnTheUiThread) {
  tk::HandoverQueue queue;
  std::vector<int> seen;
  const std::thread::id ui_thread = std::this_thread::get_id();
  std::atomic<bool> wrong_thread{false};
  constexpr int kCount = 20000;
  std::thread worker([&] {
    for (int i = 0; i < kCount; ++i) {
      queue.post([&, i] {
        if (std::this_thread::get_id() != ui_thread) wrong_thread = true;
        seen.push_back(i);
        // Progress runs "update idletasks", which may run the drain again.
        if (i % 1000 == 0) tk().update_idletasks();
      });
    }
  });
  pump_until([&] { return static_cast<int>(seen.size()) == kCount; });
  worker.join();
  EXPECT_FALSE(wrong_thread);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(queue.pending(), 0u);
}

TEST_F(TkLayerTest, TkDialogLabelsAreKorean) {
  tk::install_korean_dialog_labels(tk());
  struct Label {
    const char* source;
    const char* korean;
  };
  const Label labels[] = {{"&OK", "확인"},
                          {"&Cancel", "취소"},
                          {"&Yes", "예"},
                          {"&No", "아니오"},
                          {"Choose Directory", "폴더 선택"}};
  for (const Label& label : labels) {
    EXPECT_EQ(tk().call({"namespace", "eval", "::tk", Word::list({"::msgcat::mc", label.source})}),
              label.korean);
  }
}

}  // namespace
}  // namespace zavrin::test
