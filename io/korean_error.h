// System errors in the words of the messages the user reads: every visible
// text is Korean, and the system's own text ("No space left on device")
// follows in parentheses, so that nothing of it is lost and it can still be
// looked up.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "io/atomic_write.h"
#include "io/file_read.h"
#include "io/write_below.h"

namespace zavrin::io {

// The Korean wording of `error` with the system's text in parentheses:
// "디스크 공간이 부족합니다 (No space left on device)". An error without a
// wording of its own reads "시스템 오류 (...)". Errors are compared as
// conditions, so a Windows error code gets the wording of its POSIX
// counterpart. Empty for no error.
std::string korean_error_text(const std::error_code& error);

// "<path>: " + korean_error_text(error), the path as UTF-8 text.
std::string korean_path_error(const std::filesystem::path& path, const std::error_code& error);

// A failed read: "<path>: " + the wording of its reason; "일반 파일이
// 아닙니다 (Not a regular file)" for a pipe or a device. For behind a text
// that says what was being read.
std::string korean_file_error(const FileError& error);

// A failed write: "<path>: " + the wording of its cause, or the English
// error text when the write gave no cause.
std::string korean_write_error(const WriteResult& result);
std::string korean_write_error(const BelowResult& result);

}  // namespace zavrin::io
