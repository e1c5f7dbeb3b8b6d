// gen_table: writes a generated game data table to standard output, for
// looking at the data the benchmarks use or for trying the tool by hand.
//
//   gen_table SEED SIZE_MB [--mod MOD_SEED] [--plain] > table.json
//   gen_table --self-check
//
// --mod writes the mod version of the table instead (same table, edited by
// the mod's seed); --plain leaves out comments, trailing commas and escapes.
// --self-check generates small tables twice and checks that the output
// depends on the seeds alone and that RapidJSON reads it.
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gen/mod_version.h"
#include "gen/table_generator.h"
#include "gen/table_text.h"

namespace {

using namespace zavrin::gen;

// Hand-edited text carries comments and trailing commas, and its tables hold NaN and infinities,
// so the parser needs a flag for each. Encoding validation makes ill-formed UTF-8 a parse error as
// well.
constexpr unsigned kRapidJsonFlags = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag |
                                     rapidjson::kParseNanAndInfFlag | rapidjson::kParseFullPrecisionFlag |
                                     rapidjson::kParseValidateEncodingFlag;

// Exit status 2 marks a bad command line, apart from the 1 given for a failed check or write.
int usage() {
  std::fprintf(stderr,
               "usage: gen_table SEED SIZE_MB [--mod MOD_SEED] [--plain] > out.json\n"
               "       gen_table --self-check\n");
  return 2;
}

// Writes `out` even when it returns false, so test the result first. Empty text fails because
// `end` stays at the start; "12x" fails because `end` stops at the x.
bool parse_u64(const char* text, std::uint64_t& out) {
  char* end = nullptr;
  out = std::strtoull(text, &end, 10);
  return end != text && *end == '\0';
}

// 64-bit FNV-1a. Reading the bytes as unsigned char keeps those above 0x7F, as in Korean text,
// from being sign-extended before the xor.
std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001B3ULL;
  return h;
}

// A mod seed of 0 means the table itself. The row count of 0 handed to the generator makes it go
// by `bytes`.
std::string table_text(std::uint64_t seed, std::size_t bytes, std::uint64_t mod_seed, bool plain) {
  zavrin::Value table = generate_table({seed, bytes, 0});
  if (mod_seed != 0) {
    ModEdits shape;
    shape.seed = mod_seed;
    table = make_mod_version(table, shape);
  }
  // The layout seed mixes both seeds, so seed 7 with mod 99 is laid out from 100, while the
  // unmodded table uses 7 itself.
  return render_text(table, plain ? TextStyle::plain() : TextStyle::hand_edited(seed ^ mod_seed));
}

// Counts a failure without stopping, so one run reports on all the checks.
bool check(bool ok, const char* what, int& failures) {
  std::fprintf(stderr, "%s  %s\n", ok ? "ok    " : "FAILED", what);
  if (!ok) ++failures;
  return ok;
}

bool rapidjson_reads(const std::string& text) {
  rapidjson::Document document;
  document.Parse<kRapidJsonFlags>(text.data(), text.size());
  if (document.HasParseError()) {
    std::fprintf(stderr, "        RapidJSON: %s at byte %zu\n",
                 rapidjson::GetParseError_En(document.GetParseError()), document.GetErrorOffset());
    return false;
  }
  return document.IsObject();
}

int self_check() {
  constexpr std::size_t kBytes = 512 << 10;
  int failures = 0;
  const std::string a = table_text(7, kBytes, 0, false);
  check(a == table_text(7, kBytes, 0, false), "same seed, same bytes", failures);
  check(a != table_text(8, kBytes, 0, false), "another seed, other bytes", failures);
  // Measured on the plain layout because the generator sizes its rows in that layout; comments
  // would push the ratio up.
  const double ratio = static_cast<double>(table_text(7, kBytes, 0, true).size()) / kBytes;
  check(ratio > 0.9 && ratio < 1.1, "plain size within 10% of the target", failures);
  check(a.find("/*") != std::string::npos && a.find("//") != std::string::npos &&
            a.find("NaN") != std::string::npos,
        "comments and NaN present", failures);
  const std::string mod = table_text(7, kBytes, 99, false);
  check(mod == table_text(7, kBytes, 99, false), "same mod seed, same mod bytes", failures);
  check(mod != a, "the mod version differs", failures);
  check(rapidjson_reads(a), "RapidJSON reads the table", failures);
  check(rapidjson_reads(mod), "RapidJSON reads the mod version", failures);

  // A row count other than 0 makes the generator ignore the byte target, here 0.
  const zavrin::Value rows = generate_table({3, 0, 1000});
  check(count_rows(rows) == 1000, "row count honoured", failures);
  std::fprintf(stderr, "fingerprint of seed 7: %016llx\n", static_cast<unsigned long long>(fnv1a(a)));
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--self-check") return self_check();
  if (argc < 3) return usage();
  std::uint64_t seed = 0;
  if (!parse_u64(argv[1], seed)) return usage();
  char* end = nullptr;
  const double megabytes = std::strtod(argv[2], &end);
  // Written as !(x > 0) so that NaN is refused too; the upper bound shuts out infinity.
  if (end == argv[2] || *end != '\0' || !(megabytes > 0) || megabytes > 4096) return usage();
  std::uint64_t mod_seed = 0;
  bool plain = false;
  for (int i = 3; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--plain") {
      plain = true;
    } else if (arg == "--mod" && i + 1 < argc && parse_u64(argv[i + 1], mod_seed) && mod_seed != 0) {
      // Steps over the seed just parsed. A mod seed of 0 ends in usage() instead, because
      // table_text() would take it as no mod.
      ++i;
    } else {
      return usage();
    }
  }
  const std::string text = table_text(seed, static_cast<std::size_t>(megabytes * (1 << 20)), mod_seed, plain);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::ferror(stdout) ? 1 : 0;
}
