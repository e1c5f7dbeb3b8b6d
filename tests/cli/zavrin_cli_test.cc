// zavrin end to end: the real program on files written into a fresh folder,
// checked by exit status and by the exact bytes it prints.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/json_reader.h"
#include "engine/utf8.h"
#include "io/path_text.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

// Puts one space before each argument, so {"diff", "a.json"} gives "zavrin diff a.json" and an
// empty list gives just "zavrin". Nothing is quoted or escaped: the result is a label for failure
// messages, not a line to run.
std::string joined(const std::vector<std::string>& args) {
  std::string call = "zavrin";
  for (const std::string& arg : args) call += " " + arg;
  return call;
}

// gtest builds a new fixture object for each test, so each one starts with its own folder and sees
// no files of another. The same folder is the child's working directory, which is why tests pass
// bare names such as "base.json".
class ZavrinCliTest : public ::testing::Test {
 protected:
  // Writes `bytes` to `name` below the test folder.
  void write(const std::string& name, const std::string& bytes) { write_file(dir_ / name, bytes); }

  // Runs zavrin in the test folder with `args`; standard output goes to
  // `stdout_path` when given (and is then not read back).
  ProgramRun zavrin(const std::vector<std::string>& args, const std::string& stdout_path = "") {
    ChildSetup setup;
    // Running inside the folder keeps its own path out of the arguments, so the expected messages
    // can be compared byte for byte.
    setup.dir = dir_.path();
    setup.stdout_file = io::path_from_utf8(stdout_path);
    return run_program(ZAVRIN_EXECUTABLE, args, setup);
  }

  TempFolder dir_;
};

// ---- diff ----

TEST_F(ZavrinCliTest, DiffPrintsEveryChangeMessageInLogOrder) {
  // The line comment after cost and the trailing comma in tags need the lenient reader. name is
  // equal on both sides and must give no message.
  write("base.json",
        "{\n"
        "    \"name\": \"sword\",\n"
        "    \"cost\": 10, // before the balance patch\n"
        "    \"items\": [{\"id\": 7, \"hp\": 5}, {\"id\": 8, \"hp\": 1}],\n"
        "    \"tags\": [\"a\", \"b\", \"c\",],\n"
        "    \"old\": true\n"
        "}");
  // The file lies in a sub-folder, yet the messages name it only by its last part,
  // balance_mod.json. Its members stand in another order than in the base, which shows whose order
  // the log follows.
  write("mods/balance_mod.json",
        "{\"cost\": 12, \"items\": [{\"id\": 7, \"hp\": 6}, {\"id\": 9, \"hp\": 2}],"
        " \"name\": \"sword\", \"new\": {\"k\": 1}, \"tags\": [\"a\", \"c\"]}");

  ProgramRun run = zavrin({"diff", "base.json", "mods/balance_mod.json"});

  // diff tells its outcome by status: 0 for no change, 1 for changes found, 2 for trouble.
  EXPECT_EQ(run.status, 1);
  // Messages follow the mod's members (cost, items, new, tags), and members missing from the mod
  // come last. Items with an id are paired by it: 7 is changed, 9 added, 8 removed. Plain values
  // are paired by index, so taking "b" out of [a, b, c] shows as index 1 changing from b to c and
  // index 2 removed, not as one removal.
  EXPECT_EQ(run.out,
            "[변경] cost: (이전) '10' -> (balance_mod.json) '12'\n"
            "[변경] items[ID:7]/hp: (이전) '5' -> (balance_mod.json) '6'\n"
            "[항목추가] items[ID:9]\n"
            "[항목삭제됨] items[ID:8]\n"
            "[추가] new: {'k': 1}\n"
            "[배열값변경] tags[Index:1]: (이전) 'b' -> (balance_mod.json) 'c'\n"
            "[배열삭제됨] tags[Index:2]\n"
            "[삭제됨] old\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(ZavrinCliTest, DiffJsonPrintsChangeRecordsInWrittenLayout) {
  write("base.json", "{\"a\": 1, \"b\": \"x\"}");
  write("m.json", "{\"a\": 2, \"c\": [true]}");
  // The side that has no value is written as null: old_val for ADD, new_val for DELETE. The
  // message spells the added list as [True], while new_val keeps it as real JSON. crlf_lines puts
  // no line end after the closing bracket.
  const std::string expected = crlf_lines({
      "[",
      "    {",
      "        \"type\": \"CHANGE\",",
      "        \"msg\": \"[변경] a: (이전) '1' -> (m.json) '2'\",",
      "        \"change_key\": \"CHANGE|a\",",
      "        \"old_val\": 1,",
      "        \"new_val\": 2",
      "    },",
      "    {",
      "        \"type\": \"ADD\",",
      "        \"msg\": \"[추가] c: [True]\",",
      "        \"change_key\": \"ADD|c\",",
      "        \"old_val\": null,",
      "        \"new_val\": [",
      "            true",
      "        ]",
      "    },",
      "    {",
      "        \"type\": \"DELETE\",",
      "        \"msg\": \"[삭제됨] b\",",
      "        \"change_key\": \"DELETE|b\",",
      "        \"old_val\": \"x\",",
      "        \"new_val\": null",
      "    }",
      "]",
  });

  // The flag may stand anywhere among the file names.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"diff", "base.json", "m.json", "--json"},
        std::vector<std::string>{"diff", "--json", "base.json", "m.json"}}) {
    ProgramRun run = zavrin(args);
    EXPECT_EQ(run.status, 1);
    // Both argument orders are held to the same bytes, so the place of the flag can affect neither
    // the choice of files nor the layout.
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(ZavrinCliTest, DiffWithoutChangesExitsZero) {
  // Layout, comments, trailing commas and line ends are not changes.
  write("base.json", "{\"a\": [1, 2], \"b\": \"x\"}");
  // Besides what is listed above, this copy begins with a byte order mark and has its two members
  // swapped. Neither counts as a change.
  write("mod.json", "\xEF\xBB\xBF// same table\r\n{\r\n  \"b\" : \"x\",\r\n  \"a\": [1, 2,],\r\n}");
  struct Case {
    const char* flag;
    const char* out;
  };
  // Text mode prints nothing at all when there is no change, while JSON mode still prints an empty
  // array, so its output can be parsed in either case.
  for (const Case& c : {Case{nullptr, ""}, Case{"--json", "[]"}}) {
    SCOPED_TRACE(c.flag ? c.flag : "text");
    std::vector<std::string> args{"diff", "base.json", "mod.json"};
    // A null flag stands for text mode. It must not be pushed, as a std::string cannot be built
    // from a null pointer.
    if (c.flag) args.push_back(c.flag);
    ProgramRun run = zavrin(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(ZavrinCliTest, NullDocumentIsNotTrouble) {
  write("null.json", "  null\n");
  write("table.json", "{\"a\": 1}");
  // A top-level null compares as unchanged on either side, even against a table that has a member:
  // no DELETE or ADD for "a" is expected.
  for (const auto& [base, mod] : {std::pair{"null.json", "table.json"}, std::pair{"table.json", "null.json"},
                                  std::pair{"null.json", "null.json"}}) {
    SCOPED_TRACE(std::string(base) + " " + mod);
    ProgramRun run = zavrin({"diff", base, mod});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
  ProgramRun formatted = zavrin({"format", "null.json"});
  EXPECT_EQ(formatted.status, 0);
  // The blanks and the line end around null are dropped, and none is added at the end.
  EXPECT_EQ(formatted.out, "null");
}

TEST_F(ZavrinCliTest, DiffReportsEveryUnusableFileOnStandardError) {
  write("good.json", "{}");
  // The position counts in the file as read, the comment included.
  write("broken.json", "{\n    \"a\": 1,\n    \"b\" /* x */ 2\n}");

  // A file that cannot be used gives status 2, which a caller can tell from the 1 that means
  // changes were found.
  ProgramRun missing = zavrin({"diff", "good.json", "absent.json"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "zavrin: absent.json: File not found\n");

  ProgramRun broken = zavrin({"diff", "broken.json", "good.json", "--json"});
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.out, "");
  // rfind with start position 0 can match only at the very beginning, so this is a test for a
  // prefix. The wording of the parser's reason after it is left open.
  EXPECT_EQ(broken.err.rfind("zavrin: broken.json: ", 0), 0u) << broken.err;
  EXPECT_NE(broken.err.find("line 3, column 17"), std::string::npos) << broken.err;

  // The first unusable file must not hide the second: both have to be named in one run.
  ProgramRun both = zavrin({"diff", "broken.json", "absent.json"});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("broken.json: "), std::string::npos) << both.err;
  EXPECT_NE(both.err.find("absent.json: File not found"), std::string::npos) << both.err;
}

// A \u escape of a lone surrogate survives reading: messages, routes and
// change keys hold it as it is. Printed, it must not reach the stream raw
// (ED A0 80 is no UTF-8), so the text lines escape it as the JSON does.
TEST_F(ZavrinCliTest, DiffEscapesLoneSurrogatesInTextAsInJson) {
  write("a.json", "{}");
  // The raw string literal puts the six characters of each escape into the file, so it is the
  // program's own reader that turns them into surrogates.
  write("b.json", R"({"k\ud800": "t \udc00 t"})");

  ProgramRun text = zavrin({"diff", "a.json", "b.json"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "[추가] k\\ud800: t \\udc00 t\n");
  EXPECT_EQ(text.err, "");

  ProgramRun json = zavrin({"diff", "a.json", "b.json", "--json"});
  EXPECT_EQ(json.status, 1);
  const std::vector<std::string> lines = lines_of(json.out);
  ASSERT_EQ(lines.size(), 9u) << json.out;
  // The carriage return comes from a separate ordinary literal because a raw string would keep the
  // backslash and the r as two characters. lines_of leaves it at the end of the line.
  EXPECT_EQ(lines[3], R"(        "msg": "[추가] k\ud800: t \udc00 t",)"
                      "\r");
  EXPECT_EQ(lines[4], R"(        "change_key": "ADD|k\ud800",)"
                      "\r");
}

// Linux lets a file name hold any byte. One that is no UTF-8 is written as
// the code point a reader gives it back as, \udcXY for the byte 0xXY, in
// JSON strings and, as the same six characters, in text lines: nothing the
// program writes is ever invalid UTF-8.
TEST_F(ZavrinCliTest, PathBytesThatAreNotUtf8AreWrittenEscaped) {
  if (!names_are_bytes()) GTEST_SKIP() << NAMES_ARE_NO_BYTES_HERE;
  write("a.json", R"({"k": 1})");
  write("m\xFF.json", R"({"k": 2})");

  ProgramRun text = zavrin({"diff", "a.json", "m\xFF.json"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "[변경] k: (이전) '1' -> (m\\udcff.json) '2'\n");

  ProgramRun json = zavrin({"diff", "a.json", "m\xFF.json", "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_TRUE(utf8::is_valid_file_utf8(json.out)) << json.out;
  ReadResult read = read_strict_bytes(json.out);
  ASSERT_TRUE(read.ok()) << read.error.text();
  // U+DCFF, held in the generalised form.
  EXPECT_EQ(read.value.as_array()[0].as_object().find("msg")->as_string(),
            "[변경] k: (이전) '1' -> (m\xED\xB3\xBF.json) '2'");

  struct ErrorCase {
    std::vector<std::string> args;
    std::string err;
  };
  // The cases cover the places where a name from the command line is echoed: a file that fails to
  // open, in both commands, and an argument that is one too many.
  const ErrorCase cases[] = {
      {{"diff", "a.json", "n\xFF.json"}, "zavrin: n\\udcff.json: File not found\n"},
      {{"format", "--strict", "n\xFF.json"}, "zavrin: n\\udcff.json: File not found\n"},
      {{"diff", "a.json", "m\xFF.json", "c\xFF"},
       "zavrin: unexpected argument 'c\\udcff'\nusage: zavrin diff BASE.json MOD.json [--json]\n"},
  };
  for (const ErrorCase& c : cases) {
    // The arguments hold a raw 0xFF byte, so the label is escaped before it goes into the test
    // log.
    SCOPED_TRACE(utf8::escape_unencodable(joined(c.args)));
    ProgramRun run = zavrin(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

// ---- format ----

TEST_F(ZavrinCliTest, FormatWritesTheWrittenLayout) {
  // The numbers show what formatting does to values: 1e2 becomes 100.0 and 1.10 becomes 1.1, while
  // 12345678901234567890, above the largest signed 64-bit number, keeps all its digits. Korean
  // text is written as it is, and empty containers stay on one line.
  write("table.json",
        "\xEF\xBB\xBF// 무기 표\r\n"
        "{\"이름\": \"검\", \"n\": [1e2, 1.10, 12345678901234567890,], \"e\": {}, /* x */ \"f\": []}\r\n");
  ProgramRun run = zavrin({"format", "table.json"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, crlf_lines({
                         "{",
                         "    \"이름\": \"검\",",
                         "    \"n\": [",
                         "        100.0,",
                         "        1.1,",
                         "        12345678901234567890",
                         "    ],",
                         "    \"e\": {},",
                         "    \"f\": []",
                         "}",
                     }));
  EXPECT_EQ(run.err, "");
}

TEST_F(ZavrinCliTest, StrictFormatReadsOnlyWhatTheSettingsFileMayHold) {
  struct Case {
    const char* name;
    const char* bytes;
    const char* lenient_out;  // both modes read it when strict_ok
    bool strict_ok;
  };
  // Strict mode refuses the first five inputs. The last two show what it still takes: NaN and
  // -Infinity, which are written back unchanged, and CR LF between tokens. In raw_tab_in_string
  // the lenient reader accepts the bare tab and writes it as \t.
  const Case cases[] = {
      {"byte_order_mark", "\xEF\xBB\xBF{}", "{}", false},
      {"block_comment", "[1 /* c */]", "[\r\n    1\r\n]", false},
      {"line_comment", "// c\n[1]", "[\r\n    1\r\n]", false},
      {"trailing_comma", "[1,]", "[\r\n    1\r\n]", false},
      {"raw_tab_in_string", "[\"a\tb\"]", "[\r\n    \"a\\tb\"\r\n]", false},
      {"not_a_number", "[NaN, -Infinity]", "[\r\n    NaN,\r\n    -Infinity\r\n]", true},
      {"crlf_line_ends", "{\r\n\"a\": \"x\"\r\n}", "{\r\n    \"a\": \"x\"\r\n}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.name) + ".json";
    write(file, c.bytes);

    ProgramRun lenient = zavrin({"format", file});
    EXPECT_EQ(lenient.status, 0) << lenient.err;
    EXPECT_EQ(lenient.out, c.lenient_out);

    ProgramRun strict = zavrin({"format", "--strict", file});
    if (c.strict_ok) {
      EXPECT_EQ(strict.status, 0) << strict.err;
      EXPECT_EQ(strict.out, c.lenient_out);
      EXPECT_EQ(strict.err, "");
    } else {
      EXPECT_EQ(strict.status, 2);
      EXPECT_EQ(strict.out, "");
      EXPECT_EQ(strict.err.rfind("zavrin: " + file + ": ", 0), 0u) << strict.err;
      // Each refused input has its offending part on the first line, so the line number is fixed
      // while the column is left open.
      EXPECT_NE(strict.err.find("line 1, column "), std::string::npos) << strict.err;
    }
  }
}

TEST_F(ZavrinCliTest, FormatReportsUnusableFiles) {
  write("broken.json", "[1,\n2 3\n]");
  fs::create_directory(dir_ / u8"folder.json");
  struct Case {
    std::vector<std::string> args;
    const char* err_start;
    const char* err_part;
  };
  // For a folder the two modes word the message differently, so the strict case fixes only the
  // program name as its beginning and looks for the rest further on.
  const Case cases[] = {
      {{"format", "absent.json"}, "zavrin: absent.json: ", "File not found"},
      {{"format", "--strict", "absent.json"}, "zavrin: absent.json: ", "File not found"},
      {{"format", "broken.json"}, "zavrin: broken.json: ", "line 2, column 3"},
      {{"format", "--strict", "broken.json"}, "zavrin: broken.json: ", "line 2, column 3"},
      {{"format", "folder.json"}, "zavrin: folder.json: ", "directory"},
      {{"format", "--strict", "folder.json"}, "zavrin: ", "folder.json: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    ProgramRun run = zavrin(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
  }
}

TEST_F(ZavrinCliTest, FailedWriteToStandardOutputIsTrouble) {
  // Writing to /dev/full always fails as if the disk had no room left, so the program meets a real
  // output error. Systems without that device skip the test.
  if (!fs::exists(u8"/dev/full")) GTEST_SKIP() << "no /dev/full";
  write("table.json", "{\"a\": 1}");
  ProgramRun run = zavrin({"format", "table.json"}, "/dev/full");
  // The table itself is readable, so the status comes from the failed write alone. Ending with 0
  // would let a script take lost output for success.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "zavrin: cannot write to standard output\n");
}

// ---- calls ----

TEST_F(ZavrinCliTest, WrongCallPrintsUsageAndExitsTwo) {
  // Both files exist and are readable, so the cases below can fail only because of how the program
  // is called.
  write("a.json", "{}");
  write("b.json", "{}");
  const std::string diff_usage = "usage: zavrin diff BASE.json MOD.json [--json]\n";
  const std::string format_usage = "usage: zavrin format FILE [--strict]\n";
  const std::string zavrin_usage =
      "usage: zavrin COMMAND [ARGUMENTS]  ('zavrin --help' lists the commands)\n";
  // An option is known only to its own command: diff refuses --strict and format refuses --json.
  // Ahead of any command, --json is taken for the command's name. The general usage line is
  // printed as long as no known command was given, and the command's own line after that.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "zavrin: no command given\n" + zavrin_usage},
      {{"frobnicate"}, "zavrin: unknown command 'frobnicate'\n" + zavrin_usage},
      {{"--json"}, "zavrin: unknown command '--json'\n" + zavrin_usage},
      {{"diff"}, "zavrin: missing file name\n" + diff_usage},
      {{"diff", "a.json"}, "zavrin: missing file name\n" + diff_usage},
      {{"diff", "a.json", "b.json", "c.json"}, "zavrin: unexpected argument 'c.json'\n" + diff_usage},
      {{"diff", "a.json", "b.json", "--strict"}, "zavrin: unknown option '--strict'\n" + diff_usage},
      {{"format"}, "zavrin: missing file name\n" + format_usage},
      {{"format", "a.json", "b.json"}, "zavrin: unexpected argument 'b.json'\n" + format_usage},
      {{"format", "a.json", "--json"}, "zavrin: unknown option '--json'\n" + format_usage},
  };
  for (const auto& [args, err] : cases) {
    SCOPED_TRACE(joined(args));
    ProgramRun run = zavrin(args);
    EXPECT_EQ(run.status, 2);
    // Usage after a wrong call goes to standard error, so it cannot end up in a pipe that expects
    // a diff or a table. Asked for with --help, it goes to standard output.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, err);
  }
}

TEST_F(ZavrinCliTest, HelpGoesToStandardOutput) {
  ProgramRun overview = zavrin({"--help"});
  EXPECT_EQ(overview.status, 0);
  EXPECT_EQ(overview.err, "");
  EXPECT_EQ(overview.out.rfind("usage: zavrin COMMAND [ARGUMENTS]", 0), 0u) << overview.out;
  // The leading line break ties the name to the start of a line in the command list. Five blanks
  // after diff and three after format bring both descriptions to the same column.
  EXPECT_NE(overview.out.find("\n  diff     "), std::string::npos) << overview.out;
  EXPECT_NE(overview.out.find("\n  format   "), std::string::npos) << overview.out;

  struct Case {
    std::vector<std::string> args;
    const char* first_line;
  };
  // The second case has only one of the two files diff needs, and that file was never written.
  // Help must still win over the missing file name.
  const Case cases[] = {
      {{"diff", "--help"}, "usage: zavrin diff BASE.json MOD.json [--json]\n"},
      {{"diff", "a.json", "-h"}, "usage: zavrin diff BASE.json MOD.json [--json]\n"},
      {{"format", "--help"}, "usage: zavrin format FILE [--strict]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ProgramRun run = zavrin(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind(c.first_line, 0), 0u) << run.out;
  }
}

TEST_F(ZavrinCliTest, DoubleDashLetsFileNamesBeginWithADash) {
  write("-h.json", "[true]");
  // After the double dash, -h.json is read as a file name and not as an option.
  ProgramRun run = zavrin({"format", "--", "-h.json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "[\r\n    true\r\n]");
}

}  // namespace
}  // namespace zavrin::test
