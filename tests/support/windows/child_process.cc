#include "tests/support/child_process.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string_view>
#include <system_error>

#include "io/path_text.h"
#include "tests/support/files.h"
#include "tests/support/scratch_name.h"

namespace zavrin::test {

namespace fs = std::filesystem;

namespace {

std::wstring wide(std::string_view utf8) { return io::path_from_utf8(utf8).native(); }

// One word of a command line as the C library of the child splits it again
// (CommandLineToArgvW's rules): quoted when it holds a blank or a quote or
// is empty, with the backslashes before a quote doubled.
void append_word(std::wstring& line, const std::wstring& word) {
  if (!line.empty()) line += L' ';
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += word;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      line.append(backslashes * 2 + 1, L'\\');
    else
      line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// The environment block of this process without the variables `unset`
// names (compared without regard to case, as Windows does).
std::wstring environment_without(const std::vector<std::string>& unset) {
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
    const std::wstring_view text = entry;
    bool dropped = false;
    for (const std::string& name : unset) {
      const std::wstring wide_name = wide(name);
      dropped =
          dropped || (text.size() > wide_name.size() && text[wide_name.size()] == L'=' &&
                      CompareStringOrdinal(text.data(), static_cast<int>(wide_name.size()), wide_name.data(),
                                           static_cast<int>(wide_name.size()), TRUE) == CSTR_EQUAL);
    }
    if (!dropped) {
      block.append(text);
      block.push_back(L'\0');
    }
  }
  FreeEnvironmentStringsW(strings);
  block.push_back(L'\0');
  return block;
}

HANDLE inheritable_file(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Started children by process id, with the handle that keeps the id and
// the exit status until the child is waited for.
std::mutex children_lock;
std::map<pid_t, HANDLE> children;

// Starts `program` with standard output and error on the given files
// (opened here and closed once the child has them).
pid_t spawn(const std::string& program, const std::vector<std::string>& args, const ChildSetup& setup,
            const fs::path& out_file, const fs::path& err_file) {
  std::wstring line;
  append_word(line, wide(program));
  for (const std::string& arg : args) append_word(line, wide(arg));
  std::wstring environment = environment_without(setup.unset_environment);

  HANDLE in = inheritable_file(L"NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = inheritable_file(out_file, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = inheritable_file(err_file, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const std::wstring folder = setup.dir.native();
  const bool started = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
                       err != INVALID_HANDLE_VALUE &&
                       CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                                      folder.empty() ? nullptr : folder.c_str(), &startup, &process);
  for (HANDLE handle : {in, out, err}) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  if (!started) return -1;
  CloseHandle(process.hThread);
  const pid_t id = static_cast<pid_t>(process.dwProcessId);
  std::lock_guard<std::mutex> hold(children_lock);
  children[id] = process.hProcess;
  return id;
}

}  // namespace

int wait_for_child(pid_t child) {
  HANDLE process = nullptr;
  {
    std::lock_guard<std::mutex> hold(children_lock);
    auto found = children.find(child);
    if (found == children.end()) return -1;
    process = found->second;
    children.erase(found);
  }
  DWORD status = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &status)) {
    status = static_cast<DWORD>(-1);
  }
  CloseHandle(process);
  return static_cast<int>(status);
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const ChildSetup& setup) {
  ProgramRun run;
  if (setup.who == RunAs::Unprivileged) {
    ADD_FAILURE() << "no unprivileged children here (check can_run_unprivileged first)";
    return run;
  }
  // The output files lie in a scratch folder of their own, never in the
  // child's working directory, where the program would see them.
  const fs::path capture = create_unique_folder("zavrin-test-out-");
  const fs::path out = setup.stdout_file.empty() ? capture / u8"out" : setup.stdout_file;
  const fs::path err = capture / u8"err";
  const pid_t child = spawn(program, args, setup, out, err);
  if (child < 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::system_category().message(GetLastError());
  } else {
    run.status = wait_for_child(child);
    if (setup.stdout_file.empty()) run.out = read_file(out);
    run.err = read_file(err);
  }
  std::error_code ignored;
  fs::remove_all(capture, ignored);
  return run;
}

pid_t start_program(const std::string& program, const std::vector<std::string>& args, const fs::path& dir) {
  ChildSetup setup;
  setup.dir = dir;
  return spawn(program, args, setup, L"NUL", L"NUL");
}

// Windows has no user to become for a moment, as root becomes nobody on
// the other systems: the tests that need a child without rights are
// skipped (can_run_unprivileged says so).
bool drop_privileges() { return false; }

bool can_run_unprivileged() { return false; }

void open_to_everyone(const fs::path& /*root*/) {}

std::optional<std::string> run_unprivileged(const std::function<std::string()>& /*body*/) {
  return std::nullopt;
}

}  // namespace zavrin::test

namespace zavrin::test {

std::optional<std::string> run_with_spare_memory(std::size_t /*spare*/,
                                                 const std::function<std::string()>& /*body*/) {
  return std::nullopt;  // see kAddressSpaceLimits
}

}  // namespace zavrin::test
