// The HTML report: the escaping of every text from the data, the page's
// bytes, `--html` on analyze and merge (the places it may not be written,
// the digests of the files a merge wrote), and the page itself in a real
// headless Chromium, driven by mouse clicks and typed keys.

#include "cli/html_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/html_text.h"
#include "engine/sha256.h"
#include "io/path_text.h"
#include "tests/cli/headless_browser.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/workspace_fixture.h"
#include "tests/support/zavrin_program.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;
using cli::append_script_json_string;
using cli::html_text;

struct EscapeCase {
  const char* name;
  std::string text;
  std::string html;
  std::string script_json;
};

const EscapeCase kEscapeCases[] = {
    {"Markup", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
     R"("\u003cscript\u003ealert(1)\u003c/script\u003e")"},
    {"AmpersandAndQuotes", "a&b \"c\" 'd'", "a&amp;b &quot;c&quot; &#39;d&#39;", R"("a\u0026b \"c\" 'd'")"},
    {"CommentOpener", "<!--", "&lt;!--", R"("\u003c!--")"},
    {"KoreanAndEmoji", "한글 😀", "한글 😀", R"("\ud55c\uae00 \ud83d\ude00")"},
    {"LineBreaksAndTab", "a\r\nb\tc", "a&#13;&#10;b\tc", R"("a\r\nb\tc")"},
    {"ControlCharacters", std::string("\x01\x7f", 2), std::string("\x01\x7f", 2), R"("\u0001\u007f")"},
    {"LineSeparators", "\u2028\u2029", "\u2028\u2029", R"("\u2028\u2029")"},
    // Not UTF-8: a file name's byte of another encoding, a lone surrogate.
    {"ByteOfAnotherEncoding", "a\xb1z", "a\\udcb1z", R"("a\udcb1z")"},
    {"LoneSurrogate", "\xed\xa0\x80", "\\ud800", R"("\ud800")"},
    {"Backslash", "a\\b", "a\\b", R"("a\\b")"},
};

class HtmlEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(HtmlEscape, AsMarkupText) { EXPECT_EQ(html_text(GetParam().text), GetParam().html); }

TEST_P(HtmlEscape, AsAStringOfTheDataBlock) {
  std::string out;
  append_script_json_string(out, GetParam().text);
  EXPECT_EQ(out, GetParam().script_json);
}

INSTANTIATE_TEST_SUITE_P(Texts, HtmlEscape, ::testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

ChangeRecord change(ChangeForm form, const char* route, Value old_val, Value new_val, bool selected) {
  return ChangeRecord{ChangeLogEntry(form, route, std::move(old_val), std::move(new_val)), selected};
}

// One mod with one file of four changes.
void fill_registry(Registry& registry, const std::string& mod) {
  FileEntry entry;
  entry.mod = mod;
  entry.rel = "t.json";
  entry.checked_state = "PARTIAL";
  entry.status = "삭제/변경 포함";
  entry.tag = "DELETED";
  // Routes that share their beginnings, one beyond the 16-bit range.
  entry.changes.push_back(
      change(ChangeForm::kMemberChanged, "😀a/x", Value::integer(1), Value::string("it's"), true));
  entry.changes.push_back(
      change(ChangeForm::kMemberChanged, "😀a/y", Value::integer(2), Value::integer(3), false));
  entry.changes.push_back(change(ChangeForm::kMemberDeleted, "😀a/xy", Value::boolean(true), Value(), true));
  entry.changes.push_back(change(ChangeForm::kMemberAdded, "b", Value(), Value::null(), false));
  registry.file_registry.insert(file_row_id(mod, "t.json"), std::move(entry));
  registry.tree_data.push_back({mod, {file_row_id(mod, "t.json")}, ""});
}

// The text of the data block `id` of the page.
std::string data_block(const std::string& page, const std::string& id = "report-data") {
  const std::string open = "<script type=\"application/json\" id=\"" + id + "\">";
  const std::size_t start = page.find(open);
  if (start == std::string::npos) return "(no block " + id + ")";
  const std::size_t end = page.find("</script>", start);
  return page.substr(start + open.size(), end - start - open.size());
}

TEST(HtmlReportPage, HoldsTheRecordsInItsDataBlockExactly) {
  Registry registry;
  fill_registry(registry, "M<1>");
  cli::HtmlReportInput input;
  input.registry = &registry;
  input.made_at = "2026-01-02 03:04:05 UTC";
  input.conflicts = std::vector<cli::ReportConflict>{
      {"t.json",
       "a",
       {{"M<1>", "CHANGE", "'x'", "a", true}, {"M2", "DELETE", "", "a/b", false}},
       "M2",
       "(없음)"}};
  cli::ReportMerge merge;
  merge.written.push_back({"t.json", std::string(64, 'f')});
  merge.unwritten.push_back({"u.json", "읽을 수 없어 저장하지 않음"});
  input.merge = std::move(merge);
  const std::string page = cli::html_report_text(input);
  EXPECT_EQ(
      data_block(page),
      "{\"mods\":[[\"M\\u003c1\\u003e\",1]],\r\n"
      "\"written\":[[\"t.json\",\"" +
          std::string(64, 'f') +
          "\"]],\r\n"
          "\"unwritten\":[[\"u.json\",\"\\uc77d\\uc744 \\uc218 \\uc5c6\\uc5b4 \\uc800\\uc7a5\\ud558\\uc9c0 "
          "\\uc54a\\uc74c\"]]}");
  // Mods by their place in load order, a name only when it is no mod's.
  EXPECT_EQ(data_block(page, "conflict-data"),
            R"x([["t.json",[["a",[[0,1,"'x'","",1],["M2",2,"","a/b",0]],"M2","(\uc5c6\uc74c)"]]]])x");
  // A file: rel, status, tag, state, read error, kinds, selections, then
  // the routes as the length each shares with the one before (in UTF-16
  // units, as the script slices) and the rest, the old and the new values.
  // An addition shows no old value, a deletion no new one; a null set by a
  // change shows as None.
  EXPECT_EQ(data_block(page, "mod-data-0"),
            R"([["t.json","\uc0ad\uc81c/\ubcc0\uacbd \ud3ec\ud568","DELETED","PARTIAL","","1120","1010",)"
            R"([0,4,4,0],["\ud83d\ude00a/x","y","xy","b"],["1","2","True",""],["\"it's\"","3","","None"]]])");
}

TEST(HtmlReportPage, EndsEveryLineInCrLfAndNamesItsOneScriptInItsPolicy) {
  Registry registry;
  fill_registry(registry, "M");
  cli::HtmlReportInput input;
  input.registry = &registry;
  const std::string page = cli::html_report_text(input);
  for (std::size_t at = page.find('\n'); at != std::string::npos; at = page.find('\n', at + 1)) {
    ASSERT_GT(at, 0u);
    ASSERT_EQ(page[at - 1], '\r') << "a bare LF at byte " << at;
  }
  EXPECT_EQ(page.substr(0, 17), "<!DOCTYPE html>\r\n");
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
  EXPECT_NE(page.find("script-src 'sha256-"), std::string::npos);
  // Nothing from outside: no address anywhere in the page.
  EXPECT_EQ(page.find("http:"), std::string::npos);
  EXPECT_EQ(page.find("https:"), std::string::npos);
  EXPECT_EQ(page.find(" src="), std::string::npos);
  // Without a conflict finder, no conflict section that would claim none.
  EXPECT_EQ(page.find("conflicts-section"), std::string::npos);
}

TEST(HtmlReportPage, ShowsTheTimeOfDayInUtc) {
  EXPECT_EQ(cli::report_time_text(0), "1970-01-01 00:00:00 UTC");
  EXPECT_EQ(cli::report_time_text(1798167845), "2026-12-25 03:04:05 UTC");
}

// ---- zavrin analyze and merge with --html ------------------------------------

// A hostile mod name: markup, an ampersand, quotes and an emoji. A Windows
// folder name may hold no < > or ", so there a character reference stands
// for the markup: shown as typed, it must not become a tag either.
#ifdef _WIN32
const std::string kHostileMod = "&lt;img src=x onerror=window.pwned=1&gt;&'😀";
#else
const std::string kHostileMod = "<img src=x onerror=\"window.pwned=1\">&'😀";
#endif

class HtmlReportCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    write("paths_config.ini", "[LAST_PATHS]\r\norigin = game\r\nutility = manager\r\nsave = out\r\n\r\n");
    write("game/items.json",
          R"({"items": [{"ID": 7, "cost": 10, "name": "sword"}], "<b>k</b>": "x", "😀": {"x": 1, "y": 2}})");
    write(
        "manager/files/" + kHostileMod + "/Data/items.json",
        R"({"items": [{"ID": 7, "cost": 12, "name": "sword"}], "<b>k</b>": "</script><script>window.pwned=2</script>",)"
        R"( "😀": {"x": 5, "y": 6}})");
    write("manager/files/Second/items.json",
          R"({"items": [{"ID": 7, "cost": 15, "name": "sword"}], "<b>k</b>": "x", "😀": {"x": 5, "y": 6}})");
    write("manager/files/Second/new/extra.json", R"({"extra": [1, 2]})");
    write("manager/config/config.ini", enabled_mod_list({kHostileMod, "Second"}));
  }

  void write(const std::string& name, const std::string& bytes) { write_file(dir_ / name, bytes); }
  fs::path path(const std::string& name) const { return dir_.path() / io::path_from_utf8(name); }
  ProgramRun zavrin(const std::vector<std::string>& args) { return run_zavrin(dir_.path(), args); }

  TempFolder dir_;
};

TEST_F(HtmlReportCommand, AnalyzeWritesThePageWithEveryModAndFile) {
  const ProgramRun run = zavrin({"analyze", "--html", "report.html", "--no-save-settings"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = read_file(path("report.html"));
  EXPECT_NE(page.find("누적 분석 보고서"), std::string::npos);
  EXPECT_NE(page.find(html_text(kHostileMod)), std::string::npos);
  EXPECT_EQ(page.find(kHostileMod), std::string::npos) << "the mod name reached the page as markup";
  EXPECT_EQ(page.find("window.pwned=2</script>"), std::string::npos);
  for (const char* block : {"report-data", "mod-data-0", "mod-data-1"}) {
    EXPECT_EQ(data_block(page, block).find('<'), std::string::npos) << block;
  }
  EXPECT_NE(data_block(page, "mod-data-0").find("\"items[ID:7]/cost\""), std::string::npos);
  EXPECT_NE(data_block(page, "mod-data-1").find("[\"new/extra.json\","), std::string::npos);
}

TEST_F(HtmlReportCommand, MergeNamesEveryWrittenFileWithTheDigestOfItsBytes) {
  const ProgramRun run = zavrin({"merge", "--html", "merged.html", "--no-save-settings"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string data = data_block(read_file(path("merged.html")));
  for (const char* rel : {"items.json", "new/extra.json"}) {
    const std::string digest = sha256_hex(read_file(path("out") / io::path_from_utf8(rel)));
    EXPECT_NE(data.find("[\"" + std::string(rel) + "\",\"" + digest + "\"]"), std::string::npos) << rel;
  }
  EXPECT_NE(data.find("\"unwritten\":[]"), std::string::npos);
}

TEST_F(HtmlReportCommand, APageWhereItMayNotBeWrittenIsRefusedBeforeAnything) {
  struct Case {
    std::vector<std::string> args;
    std::string page;
  };
  const std::vector<Case> cases = {
      {{"analyze", "--html", "game/report.html"}, "game/report.html"},
      {{"analyze", "--html", "manager/files/Second/r.html"}, "manager/files/Second/r.html"},
      {{"merge", "--html", "out/r.html"}, "out/r.html"},
      {{"analyze", "--html", "merge_settings.json"}, "merge_settings.json"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = zavrin(c.args);
    EXPECT_EQ(run.status, 1) << c.page;
    EXPECT_FALSE(fs::exists(path(c.page))) << c.page;
    EXPECT_FALSE(fs::exists(path("out"))) << c.page;
    EXPECT_FALSE(fs::exists(path("merge_settings.json"))) << c.page;
  }
}

TEST_F(HtmlReportCommand, ReportAndPageInOnePlaceAreAWrongCall) {
  for (const char* place : {"same.txt", "-"}) {
    const ProgramRun run = zavrin({"analyze", "--report", place, "--html", place});
    EXPECT_EQ(run.status, 2) << place;
    EXPECT_FALSE(fs::exists(path("same.txt")));
  }
}

// ---- The page in a real browser ----------------------------------------------

class HtmlReportInBrowser : public HtmlReportCommand {
 protected:
  void SetUp() override {
    if (HeadlessBrowser::executable().empty())
      GTEST_SKIP() << "no chromium installed (apt-get install chromium)";
    HtmlReportCommand::SetUp();
    const ProgramRun run = zavrin({"merge", "--html", "merged.html", "--no-save-settings"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(browser_.error().empty()) << browser_.error();
    ASSERT_TRUE(browser_.open(path("merged.html"))) << browser_.error();
  }
  // A skipped test never started the browser.
  void TearDown() override {
    if (!IsSkipped()) {
      EXPECT_TRUE(browser_.error().empty()) << browser_.error();
    }
  }

  std::string js(const std::string& expression) { return browser_.evaluate(expression); }
  // The text of the first element `selector` matches ("null" for none).
  std::string text_of(const std::string& selector) {
    return js("(function(){var e=document.querySelector(" + json_quoted(selector) +
              ");return e?e.textContent:null;})()");
  }
  // A folded element is filled by its toggle event, which the browser runs
  // after the click: waits until `selector` matches (true) or the page has
  // drawn a few hundred frames without it (false).
  bool wait_for(const std::string& selector) {
    return js("new Promise(function(done){var frames=0;(function look(){"
              "if(document.querySelector(" +
              json_quoted(selector) +
              "))return done(true);if(++frames>300)return done(false);requestAnimationFrame(look);})();})") ==
           "true";
  }
  std::string shown_rels() {
    return js(
        "Array.from(document.querySelectorAll('#mod-list details.file .rel'),"
        "function(e){return e.textContent;}).join('|')");
  }

  HeadlessBrowser browser_{1280, 900};
};

TEST_F(HtmlReportInBrowser, AHostileNameShowsAsTextAndRunsNothing) {
  EXPECT_EQ(text_of("#mods-table tr:nth-child(2) .mod-name"), kHostileMod);
  EXPECT_EQ(text_of("#mods-table tr:nth-child(3) .mod-name"), "Second");
  EXPECT_EQ(text_of("#mod-list details.mod .mod-name"), "📦 " + kHostileMod);
  // The page's one script, and a data block per mod, one for the conflicts
  // and one for the rest.
  EXPECT_EQ(js("document.querySelectorAll('script:not([type=\"application/json\"])').length"), "1");
  EXPECT_EQ(js("document.querySelectorAll('script').length"), "5");
  EXPECT_EQ(js("document.querySelectorAll('img').length"), "0");
  EXPECT_EQ(js("typeof window.pwned"), "undefined");
  EXPECT_EQ(text_of("#shown-count"), "표시 중인 파일: 3 / 3");
}

TEST_F(HtmlReportInBrowser, UnfoldingShowsFilesInTheirStatusColourAndChangesWithTheirRoute) {
  // Folded, nothing of a mod's files is built yet.
  EXPECT_EQ(js("document.querySelectorAll('details.file').length"), "0");
  ASSERT_TRUE(browser_.click_on("#mod-list details.mod[data-mod='1'] > summary"));
  ASSERT_TRUE(wait_for("details.file[data-file='2']"));
  EXPECT_EQ(shown_rels(), "items.json|new/extra.json");
  const std::string colour = "(function(s){return getComputedStyle(document.querySelector(s)).color;})";
  EXPECT_EQ(js(colour + "('details.file[data-file=\"1\"] .status')"), "rgb(25, 118, 210)");
  EXPECT_EQ(text_of("details.file[data-file='1'] .status"), "수정됨");
  EXPECT_EQ(js(colour + "('details.file[data-file=\"2\"] .status')"), "rgb(46, 125, 50)");
  EXPECT_EQ(text_of("details.file[data-file='2'] .status"), "모드에 의해 추가됨");

  ASSERT_TRUE(browser_.click_on("details.file[data-file='1'] > summary"));
  ASSERT_TRUE(wait_for("details.file[data-file='1'] .change"));
  EXPECT_EQ(js("Array.from(document.querySelectorAll('details.file[data-file=\"1\"] .change:not(.head)'),"
               "function(r){return r.textContent;}).join('|')"),
            "☑CHANGE<b>k</b>'</script><script>window.pwned=2</script>''x'|☑CHANGEitems[ID:7]/cost1215");
}

// Routes go out as the part each shares with the one before and the rest;
// the page puts them together again, characters beyond 16 bits included.
TEST_F(HtmlReportInBrowser, EveryRouteIsShownWhole) {
  ASSERT_TRUE(browser_.click_on("#mod-list details.mod[data-mod='0'] > summary"));
  ASSERT_TRUE(wait_for("details.file[data-file='0']"));
  ASSERT_TRUE(browser_.click_on("details.file[data-file='0'] > summary"));
  ASSERT_TRUE(wait_for("details.file[data-file='0'] .change"));
  EXPECT_EQ(js("Array.from(document.querySelectorAll('details.file[data-file=\"0\"] .change .route'),"
               "function(r){return r.textContent;}).join('|')"),
            "<b>k</b>|items[ID:7]/cost|😀/x|😀/y");
}

TEST_F(HtmlReportInBrowser, TypingInTheSearchFieldFiltersFilesAndRoutes) {
  ASSERT_TRUE(browser_.click_on("#search"));
  browser_.type("EXTRA");
  EXPECT_EQ(text_of("#shown-count"), "표시 중인 파일: 1 / 3");
  EXPECT_EQ(shown_rels(), "new/extra.json");

  ASSERT_TRUE(browser_.open(path("merged.html"))) << browser_.error();
  ASSERT_TRUE(browser_.click_on("#search"));
  // A route: the files that change it, each with just those changes.
  browser_.type("/Cost");
  EXPECT_EQ(text_of("#shown-count"), "표시 중인 파일: 2 / 3");
  EXPECT_EQ(shown_rels(), "items.json|items.json");
  ASSERT_TRUE(browser_.click_on("details.file[data-file='0'] > summary"));
  ASSERT_TRUE(wait_for("details.file[data-file='0'] .route"));
  EXPECT_EQ(js("document.querySelector('details.file[data-file=\"0\"] .rows').textContent"),
            "선택종류경로이전 값새 값☑CHANGEitems[ID:7]/cost1012");

  ASSERT_TRUE(browser_.open(path("merged.html"))) << browser_.error();
  ASSERT_TRUE(browser_.click_on("#search"));
  // A mod's name shows all its files.
  browser_.type("second");
  EXPECT_EQ(shown_rels(), "items.json|new/extra.json");
}

// Both mods change the cost of one item: the later one wins.
TEST_F(HtmlReportInBrowser, TheMergesConflictsShowTheirWinner) {
  ASSERT_TRUE(browser_.click_on("#conflicts-section > summary"));
  ASSERT_TRUE(wait_for("#conflicts-list .winner-name"));
  EXPECT_EQ(
      js("Array.from(document.querySelectorAll('#conflicts-list .conflict:not(.head)'),function(r){"
         "return r.querySelector('.route').textContent+' '+r.querySelector('.winner-cell').textContent;})"
         ".join('|')"),
      "<b>k</b> ★ Second 'x'|items[ID:7]/cost ★ Second 15");
  EXPECT_EQ(text_of("#conflicts-list .conflict:not(.head) .conflict-mod .mod-name"), kHostileMod);
}

TEST_F(HtmlReportInBrowser, WrittenFilesShowTheDigestOfTheirBytes) {
  ASSERT_TRUE(browser_.click_on("#written-section > summary"));
  ASSERT_TRUE(wait_for("#written-list .digest"));
  EXPECT_EQ(text_of("#written-list .row:not(.head) .path"), "items.json");
  EXPECT_EQ(text_of("#written-list .row:not(.head) .digest"), sha256_hex(read_file(path("out/items.json"))));
  EXPECT_EQ(text_of("#unwritten-count"), "0개");
}

TEST_F(HtmlReportInBrowser, AConflictShowsEveryModAndMarksTheWinner) {
  Registry registry;
  fill_registry(registry, "M1");
  cli::HtmlReportInput input;
  input.registry = &registry;
  input.conflicts = std::vector<cli::ReportConflict>{
      {"t.json",
       "items[ID:7]/cost",
       {{"M1", "CHANGE", "12", "items[ID:7]/cost", true},
        {kHostileMod, "CHANGE", "15", "items[ID:7]/cost", true}},
       kHostileMod,
       "15"},
      // A whole record deleted against a change inside it, the deletion
      // not selected: the change stands.
      {"t.json",
       "items[ID:8]",
       {{"M1", "DELETE", "", "items[ID:8]", false}, {"M2", "CHANGE", "1", "items[ID:8]/cost", true}},
       "M2",
       "1"}};
  write("conflicts.html", cli::html_report_text(input));
  ASSERT_TRUE(browser_.open(path("conflicts.html"))) << browser_.error();
  EXPECT_EQ(text_of("#conflicts-count"), "2개");
  ASSERT_TRUE(browser_.click_on("#conflicts-section > summary"));
  ASSERT_TRUE(wait_for("#conflicts-list .winner-name"));
  EXPECT_EQ(text_of("#conflicts-list .conflict:not(.head) .route"), "items[ID:7]/cost");
  EXPECT_EQ(text_of("#conflicts-list .conflict:not(.head) .winner-name"), kHostileMod);
  EXPECT_EQ(text_of("#conflicts-list .conflict:not(.head) .conflict-mod.winner .mod-name"), kHostileMod);
  // One winner in each.
  EXPECT_EQ(js("document.querySelectorAll('#conflicts-list .conflict-mod.winner').length"), "2");
  EXPECT_EQ(js("document.querySelector('#conflicts-list .conflict:nth-child(3) .mods').textContent"),
            "☐ M1 DELETE ☑ M2 CHANGE items[ID:8]/cost 1");
  EXPECT_EQ(text_of("#conflicts-list .conflict:nth-child(3) .winner-name"), "M2");
  EXPECT_EQ(js("typeof window.pwned"), "undefined");
}

// The picture of the page for the documentation, with a mod and a file
// unfolded (written beside the build, not into the checkout).
TEST_F(HtmlReportInBrowser, TakesAScreenshotOfTheUnfoldedPage) {
  ASSERT_TRUE(browser_.click_on("#mod-list details.mod[data-mod='1'] > summary"));
  ASSERT_TRUE(wait_for("details.file[data-file='1']"));
  ASSERT_TRUE(browser_.click_on("details.file[data-file='1'] > summary"));
  ASSERT_TRUE(wait_for("details.file[data-file='1'] .change"));
  ASSERT_TRUE(browser_.click_on("#written-section > summary"));
  ASSERT_TRUE(wait_for("#written-list .digest"));
  js("window.scrollTo(0, 0)");
  const std::string png = browser_.screenshot();
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  write_file(io::path_from_utf8(ZAVRIN_BINARY_DIR) / u8"html_report.png", png);
}

}  // namespace
}  // namespace zavrin::test
