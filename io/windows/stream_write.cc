#include "io/stream_write.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include <map>
#include <mutex>
#include <string>

#include "io/windows/wide_text.h"
#include "io/windows/windows_api.h"

namespace zavrin::io {
namespace {

// The bytes of a character that a console write cut short, by stream,
// until the rest comes.
std::mutex pending_lock;
std::map<std::FILE*, std::string> pending;

bool write_console(HANDLE console, const std::wstring& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    const DWORD slice = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 14));
    if (!WriteConsoleW(console, text.data() + done, slice, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

}  // namespace

bool write_to_stream(std::FILE* stream, std::string_view bytes) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) {
    // A file or a pipe: the C library's text mode would put a CR before
    // every LF, which the other systems do not write.
    _setmode(_fileno(stream), _O_BINARY);
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  }
  // What the C library still holds goes first, so that the order stays.
  std::fflush(stream);
  std::lock_guard<std::mutex> hold(pending_lock);
  std::string& text = pending[stream];
  text.append(bytes);
  const std::size_t whole = windows::whole_characters(text);
  const bool ok = write_console(handle, windows::wide_from_utf8(std::string_view(text).substr(0, whole)));
  text.erase(0, whole);
  return ok;
}

}  // namespace zavrin::io
