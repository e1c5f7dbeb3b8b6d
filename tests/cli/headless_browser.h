// A real Chromium, headless, driven over its DevTools protocol through a
// pair of pipes (--remote-debugging-pipe: commands on its fd 3, answers on
// its fd 4, each message a JSON text ending in a NUL byte). Enough of the
// protocol to open a page, send real mouse and key events, read the page
// back through a script's value and take a screenshot.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "engine/value.h"

namespace zavrin::test {

class HeadlessBrowser {
 public:
  // The browser, or empty when none is installed (the tests are skipped
  // with that reason).
  static std::string executable();

  HeadlessBrowser(int width, int height);
  ~HeadlessBrowser();
  HeadlessBrowser(const HeadlessBrowser&) = delete;
  HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

  // Why the browser could not be started or stopped answering; empty while
  // it works.
  const std::string& error() const { return error_; }

  // Opens `file` and waits until it has loaded (its scripts have run).
  bool open(const std::filesystem::path& file);

  // The value of a script expression as text: a string as it is, a number
  // or truth value as JSON writes it, anything else "null".
  std::string evaluate(const std::string& expression);

  // A left click at page coordinates, pressed and released.
  void click(double x, double y);
  // A click in the middle of the first element `selector` matches; false
  // when nothing matches.
  bool click_on(const std::string& selector);
  // One key press and release per character (ASCII), as typed.
  void type(const std::string& text);

  // The page as it is shown, as PNG bytes (the whole page, not only the
  // window).
  std::string screenshot();

 private:
  Value command(const std::string& method, const std::string& params, bool in_page = true);
  bool wait_for_event(const std::string& method);
  bool read_message(std::string& message);

  pid_t child_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  std::string pending_;  // bytes read past the last message
  std::string session_;
  int next_id_ = 1;
  std::string error_;
  std::filesystem::path profile_;
  int width_;
  int height_;
};

// `text` as a JSON string literal.
std::string json_quoted(const std::string& text);

}  // namespace zavrin::test
