/*
 * Backs the fuzz targets' properties with reports on standard error and an abort at the first
 * failure. The round trip writes a document once, then compares both readings of that text with
 * the original through the recursive comparison. Each step relies on the one before having passed,
 * since a failed check does not return: a reading's value is used only after its ok() has been
 * checked.
 */
#include "fuzzing/fuzz_check.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/json_reader.h"
#include "engine/json_writer.h"
#include "engine/load.h"

namespace zavrin::fuzz {

namespace {

// Enough of a document to recognise it; the input itself is saved anyway.
constexpr std::size_t kShownBytes = 4000;

void show(std::string_view label, std::string_view text) {
  const bool cut = text.size() > kShownBytes;
  // The size printed is that of the whole text, even when cut. Views need not end in a NUL, so
  // each length goes in as a precision; the cut keeps the text's within int.
  std::fprintf(stderr, "%.*s (%zu bytes%s):\n%.*s\n", static_cast<int>(label.size()), label.data(),
               text.size(), cut ? ", start shown" : "", static_cast<int>(cut ? kShownBytes : text.size()),
               text.data());
}

bool same_real(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // Compares bits because == would call 0.0 and -0.0 equal.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Drops a CR only when an LF follows at once, so a lone CR stays: "a\r\nb\rc" becomes "a\nb\rc",
// and "\r\r\n" becomes "\r\n".
std::string with_lf(std::string_view crlf_text) {
  std::string out;
  out.reserve(crlf_text.size());
  for (std::size_t i = 0; i < crlf_text.size(); ++i) {
    if (crlf_text[i] == '\r' && i + 1 < crlf_text.size() && crlf_text[i + 1] == '\n') continue;
    out.push_back(crlf_text[i]);
  }
  return out;
}

}  // namespace

void check(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "\nPROPERTY FAILED: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

void check_about(bool holds, std::string_view what, const Value& document) {
  if (holds) return;
  show("the document, written", file_text(document));
  check(false, what);
}

// Kinds must match first, so integer 1 and real 1.0 differ. Members are compared by position:
// {"a":1,"b":2} and {"b":2,"a":1} are different documents. Recursion goes as deep as the nesting.
bool same_document(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return a.as_bool() == b.as_bool();
    case Kind::Integer:
      // The form must agree before the value is read: as_int64() is used only for small integers,
      // the digits for the others.
      if (a.is_small_integer() != b.is_small_integer()) return false;
      return a.is_small_integer() ? a.as_int64() == b.as_int64() : a.integer_digits() == b.integer_digits();
    case Kind::Real:
      return same_real(a.as_real(), b.as_real());
    case Kind::String:
      return a.as_string() == b.as_string();
    case Kind::Array: {
      const Array& x = a.as_array();
      const Array& y = b.as_array();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!same_document(x[i], y[i])) return false;
      return true;
    }
    case Kind::Object: {
      const auto& x = a.as_object().members();
      const auto& y = b.as_object().members();
      // Equal sizes let the loop index both sides with i.
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].first != y[i].first || !same_document(x[i].second, y[i].second)) return false;
      return true;
    }
  }
  return false;
}

void check_round_trip(const Value& document) {
  const std::string text = file_text(document);

  const ReadResult strict = read_strict_bytes(text);
  if (!strict.ok()) {
    show("written text", text);
    std::fprintf(stderr, "strict reading: %s\n", strict.error.text().c_str());
  }
  check(strict.ok(), "the written text reads in the strict mode");
  // Compared here as well as in the check, because check_about() prints the document that was read
  // and then aborts; the text it came from has to be shown before.
  if (!same_document(strict.value, document)) show("written text", text);
  check_about(same_document(strict.value, document), "the strict reading of the written text is the document",
              strict.value);

  const LoadResult lenient = load_lenient_bytes(text);
  if (!lenient.ok()) {
    show("written text", text);
    std::fprintf(stderr, "lenient reading: %s\n", lenient.error.text().c_str());
  }
  check(lenient.ok(), "the written text loads in the lenient mode");
  if (!same_document(lenient.document, document)) show("written text", text);
  check_about(same_document(lenient.document, document),
              "the lenient load of the written text is the document", lenient.document);

  const std::string again = file_text(strict.value);
  if (again != text) {
    show("written text", text);
    show("written again", again);
  }
  check(again == text, "writing the re-read document gives the same bytes");
  // Takes the original document, not a re-read one, so the two writers are compared on the same
  // value.
  check(pretty_text(document) == with_lf(text), "the display text is the file text with LF line breaks");
}

bool is_text_error(ReadErrorKind kind) {
  return kind == ReadErrorKind::InvalidUtf8 || kind == ReadErrorKind::Syntax ||
         kind == ReadErrorKind::TooDeep;
}

}  // namespace zavrin::fuzz
