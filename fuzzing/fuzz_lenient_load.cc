// The lenient load of a game data file (comments, trailing commas, a
// byte-order mark, raw control characters, CR line ends): any bytes at all
// must give a document or an error, and a document that loads must survive
// writing and reading back unchanged.
#include <cstddef>
#include <cstdint>

#include "engine/load.h"
#include "fuzzing/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zavrin;
  const LoadResult loaded = load_lenient_bytes(fuzz::bytes_of(data, size));
  fuzz::check(loaded.ok() || loaded.document.is_null(), "a failed load gives no document");
  if (!loaded.ok()) {
    fuzz::check(loaded.error.line >= 1 && loaded.error.column >= 1, "an error in the text has a place");
    fuzz::check(fuzz::is_text_error(loaded.error.kind), "an error in bytes is one of the text's kinds");
  }
  if (loaded.ok()) fuzz::check_round_trip(loaded.document);
  return 0;
}
