/*
 * Drives a headless Chromium through its DevTools protocol, so that tests can load a page, run
 * scripts, send input and take pictures. The constructor starts the browser with one pipe in each
 * direction, opens a page and attaches to it. The page methods then go through command, which
 * sends one JSON message and reads until the answer with the same id arrives. Failures are kept in
 * error_, which nothing here resets, so open refuses to work after one. The destructor ends the
 * process and deletes its profile.
 */
#include "tests/cli/headless_browser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/json_reader.h"
#include "io/path_text.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

// A browser that says nothing for this long has hung; the test fails
// instead of waiting for ever.
constexpr int kSilenceLimitMs = 60000;

const Value* member(const Value& value, std::string_view key) {
  return value.is_object() ? value.as_object().find(key) : nullptr;
}

// An absent member, a wrong type and a non-object value all give the empty string, so callers test
// only for emptiness.
std::string string_member(const Value& value, std::string_view key) {
  const Value* found = member(value, key);
  return found != nullptr && found->is_string() ? std::string(found->as_string()) : std::string();
}

// Collects six bits per character and emits a byte once eight are there. For "TW", T is 19 and W
// is 22, so bits is 19 * 64 + 22 = 1238 with count 12; 1238 >> 4 gives 77, the byte "M", and four
// bits wait for the next character. Padding and line breaks are skipped, and fewer than eight bits
// left at the end are dropped.
std::string decode_base64(std::string_view text) {
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else
      continue;
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return bytes;
}

// Keeps one decimal: 12.34 becomes "12.3" and 3 becomes "3.0". Click coordinates and the
// real-number results of evaluate both pass through here.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

std::string HeadlessBrowser::executable() {
  for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

HeadlessBrowser::HeadlessBrowser(int width, int height) : width_(width), height_(height) {
  const std::string program = executable();
  if (program.empty()) {
    error_ = "no chromium installed";
    return;
  }
  // mkdtemp replaces the X characters in place, so this has to be a writable array. A fresh
  // profile keeps each instance apart from other running browsers.
  char profile[] = "/tmp/zavrin-browser.XXXXXX";
  if (mkdtemp(profile) == nullptr) {
    error_ = "no profile folder";
    return;
  }
  profile_ = io::path_from_utf8(profile);
  int commands[2];
  int answers[2];
  if (pipe(commands) != 0 || pipe(answers) != 0) {
    error_ = "no pipes";
    return;
  }
  std::vector<std::string> args = {program,
                                   "--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-extensions",
                                   "--remote-debugging-pipe",
                                   "--user-data-dir=" + profile_.string(),
                                   "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                                   "about:blank"};
  // Chromium will not start as root with its sandbox; anyone else keeps it.
  if (geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
  child_ = fork();
  if (child_ == 0) {
    // The browser reads commands on 3 and answers on 4.
    dup2(commands[0], 3);
    dup2(answers[1], 4);
    // Descriptors 3 and 4 must survive into the browser. A leftover copy of commands[1] would keep
    // the browser from seeing the end of its command pipe when the parent closes its side.
    for (int fd : {commands[0], commands[1], answers[0], answers[1]}) {
      if (fd > 4) close(fd);
    }
    int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output that the
    // child copied from the test process.
    _exit(127);
  }
  // The parent gives up the child's ends. If it kept answers[1], read_message would never see the
  // end of the pipe after the browser exits.
  close(commands[0]);
  close(answers[1]);
  to_browser_ = commands[1];
  from_browser_ = answers[0];
  if (child_ < 0) {
    error_ = "cannot start " + program;
    return;
  }
  // These two commands address the browser itself, since session_ is not known until the attach
  // has answered. With "flatten" the page's messages share this pipe and are told apart by their
  // session id.
  const Value target = command("Target.createTarget", R"({"url":"about:blank"})", false);
  const std::string target_id = string_member(target, "targetId");
  if (target_id.empty()) {
    // A reason already set by command is more precise and is kept.
    if (error_.empty()) error_ = "no page";
    return;
  }
  const Value attached = command("Target.attachToTarget",
                                 "{\"targetId\":" + json_quoted(target_id) + ",\"flatten\":true}", false);
  session_ = string_member(attached, "sessionId");
  if (session_.empty()) {
    if (error_.empty()) error_ = "cannot attach to the page";
    return;
  }
  // Without this the browser sends no page events, and open would wait in vain for the load event.
  command("Page.enable", "{}");
  // A scale factor of 1 makes one CSS pixel one image pixel in screenshots.
  command("Emulation.setDeviceMetricsOverride", "{\"width\":" + std::to_string(width_) +
                                                    ",\"height\":" + std::to_string(height_) +
                                                    ",\"deviceScaleFactor\":1,\"mobile\":false}");
}

HeadlessBrowser::~HeadlessBrowser() {
  if (to_browser_ >= 0) close(to_browser_);
  if (from_browser_ >= 0) close(from_browser_);
  // After a failed fork child_ is -1, and kill(-1, ...) would signal every process the user may
  // signal.
  if (child_ > 0) {
    kill(child_, SIGTERM);
    int status = 0;
    // Waits for the browser to exit before its profile is deleted, and leaves no zombie behind.
    waitpid(child_, &status, 0);
  }
  if (!profile_.empty()) {
    std::error_code ignored;
    fs::remove_all(profile_, ignored);
  }
}

// Messages end with a zero byte, but a read may bring half a message or several at once. Whatever
// follows the first terminator stays in pending_ for the next call.
bool HeadlessBrowser::read_message(std::string& message) {
  for (;;) {
    const std::size_t end = pending_.find('\0');
    if (end != std::string::npos) {
      message = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return true;
    }
    pollfd waiting{from_browser_, POLLIN, 0};
    // The limit starts anew with each piece that arrives, so it bounds silence and not the length
    // of an answer.
    if (poll(&waiting, 1, kSilenceLimitMs) <= 0) {
      error_ = "the browser stopped answering";
      return false;
    }
    char buffer[65536];
    const ssize_t got = read(from_browser_, buffer, sizeof buffer);
    if (got <= 0) {
      error_ = "the browser closed its pipe";
      return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

Value HeadlessBrowser::command(const std::string& method, const std::string& params, bool in_page) {
  if (to_browser_ < 0) return Value();
  const int id = next_id_++;
  std::string message =
      "{\"id\":" + std::to_string(id) + ",\"method\":" + json_quoted(method) + ",\"params\":" + params;
  if (in_page) message += ",\"sessionId\":" + json_quoted(session_);
  message += "}";
  message.push_back('\0');
  // A pipe may accept only part of a long message, so the rest is sent in further rounds.
  for (std::size_t sent = 0; sent < message.size();) {
    const ssize_t wrote = write(to_browser_, message.data() + sent, message.size() - sent);
    if (wrote <= 0) {
      error_ = "cannot write to the browser";
      return Value();
    }
    sent += static_cast<std::size_t>(wrote);
  }
  std::string answer;
  while (read_message(answer)) {
    ReadResult parsed = parse_json(answer, ReadMode::Strict);
    if (!parsed.ok()) continue;
    const Value* answer_id = member(parsed.value, "id");
    // Events carry no id, so they are dropped here while the answer is awaited.
    if (answer_id == nullptr || !answer_id->is_integer() || answer_id->as_int64() != id) continue;
    if (const Value* failure = member(parsed.value, "error")) {
      error_ = method + " failed: " + string_member(*failure, "message");
      return Value();
    }
    const Value* result = member(parsed.value, "result");
    // The result lies inside parsed, which ends with this call, hence the clone.
    return result != nullptr ? result->clone() : Value();
  }
  return Value();
}

// Messages read before the wanted event are discarded, answers included.
bool HeadlessBrowser::wait_for_event(const std::string& method) {
  std::string message;
  while (read_message(message)) {
    ReadResult parsed = parse_json(message, ReadMode::Strict);
    if (parsed.ok() && string_member(parsed.value, "method") == method) return true;
  }
  return false;
}

bool HeadlessBrowser::open(const fs::path& file) {
  if (!error_.empty()) return false;
  // A file URL needs the full path, so a relative one is resolved against the working directory.
  command("Page.navigate", "{\"url\":" + json_quoted("file://" + fs::absolute(file).string()) + "}");
  return error_.empty() && wait_for_event("Page.loadEventFired");
}

// Every result comes back as text: a string as it is, true as "true", 7 as "7", 2.5 as "2.5".
// Objects, undefined, a failed command and a thrown exception all give "null". A promise is
// awaited first.
std::string HeadlessBrowser::evaluate(const std::string& expression) {
  const Value result = command("Runtime.evaluate", "{\"expression\":" + json_quoted(expression) +
                                                       ",\"returnByValue\":true,\"awaitPromise\":true}");
  if (const Value* thrown = member(result, "exceptionDetails")) {
    error_ = "the script failed: " + string_member(*thrown, "text");
    return "null";
  }
  const Value* remote = member(result, "result");
  const Value* value = remote != nullptr ? member(*remote, "value") : nullptr;
  if (value == nullptr) return "null";
  if (value->is_string()) return std::string(value->as_string());
  if (value->is_bool()) return value->as_bool() ? "true" : "false";
  if (value->is_integer()) return std::to_string(value->as_int64());
  if (value->is_real()) return number(value->as_real());
  return "null";
}

void HeadlessBrowser::click(double x, double y) {
  for (const char* type : {"mousePressed", "mouseReleased"}) {
    command("Input.dispatchMouseEvent", std::string("{\"type\":\"") + type + "\",\"x\":" + number(x) +
                                            ",\"y\":" + number(y) +
                                            ",\"button\":\"left\",\"buttons\":1,\"clickCount\":1}");
  }
}

// The script returns "x y", at most 40 pixels in from the left edge and halfway down. A box at
// left 100, top 50, 200 wide and 20 high gives "140 60". A missing element gives an empty text and
// a failed script "null"; neither holds a blank, so both return false.
bool HeadlessBrowser::click_on(const std::string& selector) {
  // Brought into view first, so that the point lies inside the window.
  const std::string where =
      evaluate("(function(){var e=document.querySelector(" + json_quoted(selector) +
               ");if(!e)return '';e.scrollIntoView({block:'center'});var r=e.getBoundingClientRect();"
               "return (r.left+Math.min(r.width/2,40))+' '+(r.top+r.height/2);})()");
  const std::string& text = where;
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return false;
  click(std::atof(text.substr(0, blank).c_str()), std::atof(text.substr(blank + 1).c_str()));
  return true;
}

// The keys go to whichever element has the focus, so a field has to be focused first, for instance
// with click_on. The text in keyDown is what enters the character; keyUp only releases the key.
void HeadlessBrowser::type(const std::string& text) {
  for (char c : text) {
    const std::string key = json_quoted(std::string(1, c));
    command("Input.dispatchKeyEvent", "{\"type\":\"keyDown\",\"key\":" + key + ",\"text\":" + key + "}");
    command("Input.dispatchKeyEvent", "{\"type\":\"keyUp\",\"key\":" + key + "}");
  }
}

// The protocol delivers the PNG as base64 text. A failed capture has no "data" member and gives an
// empty string.
std::string HeadlessBrowser::screenshot() {
  const Value shot = command("Page.captureScreenshot", R"({"format":"png","captureBeyondViewport":true})");
  return decode_base64(string_member(shot, "data"));
}

}  // namespace zavrin::test
