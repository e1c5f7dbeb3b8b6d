#include "engine/load.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include "engine/comment_removal.h"
#include "engine/json_parser.h"
#include "engine/lenient_paths.h"
#include "engine/position_map.h"
#include "engine/source_text.h"

namespace zavrin {
namespace {

LoadResult failure(std::string message, std::string_view text, std::size_t offset) {
  SourcePosition position = locate(text, offset);
  LoadResult result;
  result.error = ReadError{std::move(message), position.line, position.column}.text();
  return result;
}

// Reads the whole file into `bytes`; returns an error text, empty on success.
std::string read_file(const std::filesystem::path& path, std::string& bytes) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return "Cannot read file: it is a directory";
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return "Cannot open file: " + std::generic_category().message(errno);
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > 0) bytes.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.eof()) break;
  }
  if (in.bad()) return "Cannot read file";
  return {};
}

}  // namespace

namespace lenient {

LoadResult by_passes(std::string_view valid_utf8) {
  std::string unified_storage;
  std::string_view unified = unify_line_ends(valid_utf8, unified_storage);
  std::string without_comments_storage;
  PositionMap comment_cuts;
  std::string_view without_comments =
      run_text_pass(unified, TextPass::Comments, without_comments_storage, comment_cuts);
  std::string cleaned_storage;
  PositionMap comma_cuts;
  std::string_view cleaned =
      run_text_pass(without_comments, TextPass::TrailingCommas, cleaned_storage, comma_cuts);

  ParseOutcome outcome = parse_valid_utf8(cleaned, ParseOptions{ReadMode::Lenient, false});
  if (!outcome.ok) {
    std::size_t offset = comment_cuts.to_source(comma_cuts.to_source(outcome.offset));
    return failure(std::move(outcome.message), unified, offset);
  }
  LoadResult result;
  result.document = std::move(outcome.value);
  return result;
}

bool in_one_scan(std::string_view bytes, Value& document) {
  ParseOutcome outcome = parse_valid_utf8(bytes, ParseOptions{ReadMode::Lenient, true, true});
  if (!outcome.ok) return false;
  document = std::move(outcome.value);
  return true;
}

}  // namespace lenient

LoadResult load_lenient_bytes(std::string_view bytes) {
  try {
    if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
      bytes.remove_prefix(kUtf8ByteOrderMark.size());
    }
    // Nearly every data file reads in one scan, which checks the UTF-8 on
    // its way; the passes are the rule, and they decide whenever the scan
    // meets anything unusual, errors and invalid UTF-8 included.
    LoadResult result;
    if (lenient::in_one_scan(bytes, result.document)) return result;
    if (std::size_t bad = first_invalid_utf8(bytes); bad != bytes.size())
      return failure("Invalid UTF-8", bytes, bad);
    return lenient::by_passes(bytes);
  } catch (const std::bad_alloc&) {
    LoadResult result;
    result.error = "Out of memory while loading";
    return result;
  } catch (const std::exception& e) {
    LoadResult result;
    result.error = std::string("Cannot load: ") + e.what();
    return result;
  }
}

LoadResult safe_load_json(const std::string& file_path) {
  LoadResult result;
  try {
    std::filesystem::path path(std::u8string(file_path.begin(), file_path.end()));
    std::error_code ec;
    bool exists = std::filesystem::exists(path, ec);
    if (ec || !exists) {
      result.error = "File not found";
      return result;
    }
    std::string bytes;
    std::string problem = read_file(path, bytes);
    if (!problem.empty()) {
      result.error = std::move(problem);
      return result;
    }
    return load_lenient_bytes(bytes);
  } catch (const std::exception& e) {
    result = LoadResult();
    result.error = std::string("Cannot load file: ") + e.what();
    return result;
  }
}

}  // namespace zavrin
