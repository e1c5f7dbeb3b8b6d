// The strict reading of the merge settings file. Besides what the lenient
// target checks, text that reads strictly is plain JSON (plus NaN and the
// infinities), which holds no comment or trailing comma outside its strings,
// so the lenient load must read it to the same document.
#include <cstddef>
#include <cstdint>

#include "engine/json_reader.h"
#include "engine/load.h"
#include "fuzzing/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zavrin;
  const std::string_view bytes = fuzz::bytes_of(data, size);
  const ReadResult strict = read_strict_bytes(bytes);
  if (!strict.ok()) {
    fuzz::check(strict.value.is_null(), "a failed reading gives no document");
    fuzz::check(strict.error.line >= 1 && strict.error.column >= 1, "an error has a line and a column");
    fuzz::check(fuzz::is_text_error(strict.error.kind), "an error in bytes is one of the text's kinds");
    return 0;
  }
  const LoadResult lenient = load_lenient_bytes(bytes);
  fuzz::check(lenient.ok(), "text that reads strictly loads leniently");
  fuzz::check_about(fuzz::same_document(lenient.document, strict.value),
                    "the lenient load of strictly readable text is the strict reading", lenient.document);
  fuzz::check_round_trip(strict.value);
  return 0;
}
