#include "runs/base_document.h"

#include "io/file_status.h"
#include "io/path_join.h"
#include "io/path_text.h"

namespace zavrin {
namespace {

bool is_empty_scalar_or_object(const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return !value.as_bool();
    case Kind::Integer:
      // Integers are stored without leading zeros, so zero is always small.
      return value.is_small_integer() && value.as_int64() == 0;
    case Kind::Real:
      return value.as_real() == 0.0;  // -0.0 too; NaN is not empty
    case Kind::String:
      return value.as_string().empty();
    case Kind::Object:
      return value.as_object().empty();
    case Kind::Array:
      return false;
  }
  return false;
}

}  // namespace

Value base_document(Value loaded) {
  if (is_empty_scalar_or_object(loaded)) return Value::object();
  return loaded;
}

std::string original_path(const std::string& origin_dir, const std::string& rel) {
  if (origin_dir.empty()) return {};
  // Standard relative paths already use "/", the separator here.
  return io::join_path(origin_dir, rel);
}

bool original_missing(const std::string& origin_dir, const std::string& rel) {
  if (origin_dir.empty()) return true;
  const io::KindResult kind =
      io::kind_of(io::path_from_utf8(original_path(origin_dir, rel)), io::Links::Follow);
  // A pipe, a socket or a device named like a data file holds no game
  // data: it is never read, as if nothing were there.
  return !kind.ok() || kind.kind == io::FileKind::Missing || kind.kind == io::FileKind::Other;
}

}  // namespace zavrin
