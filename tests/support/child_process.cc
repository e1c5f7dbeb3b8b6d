#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>
#include <system_error>

#include "tests/support/files.h"

extern char** environ;

namespace zavrin::test {

namespace fs = std::filesystem;

namespace {

// A file below the system's temporary folder for one output stream of a
// child (never in its working directory, where the program would see it);
// the descriptor is open for writing.
struct CaptureFile {
  CaptureFile() {
    std::string pattern = (fs::temp_directory_path() / "zavrin-test-out-XXXXXX").string();
    fd = mkstemp(pattern.data());
    path = pattern;
  }
  ~CaptureFile() {
    if (fd >= 0) close(fd);
    std::error_code ignored;
    fs::remove(path, ignored);
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  int fd = -1;
  fs::path path;
};

// The environment without the variables `unset` names.
std::vector<std::string> environment_without(const std::vector<std::string>& unset) {
  std::vector<std::string> kept;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    bool dropped = false;
    for (const std::string& name : unset) {
      dropped = dropped || (text.size() > name.size() && text.substr(0, name.size()) == name &&
                            text[name.size()] == '=');
    }
    if (!dropped) kept.emplace_back(text);
  }
  return kept;
}

std::vector<char*> pointers_to(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Whether nobody may start `program`: every folder above it must let
// nobody through, which a checkout in root's home or in a private
// temporary folder does not.
bool reachable_unprivileged(const std::string& program) {
  const pid_t child = fork();
  if (child == 0) _exit(drop_privileges() && access(program.c_str(), X_OK) == 0 ? 0 : 1);
  return child > 0 && wait_for_child(child) == 0;
}

// The folders of the copies below, removed when the test program ends.
std::vector<fs::path>& program_copies() {
  static std::vector<fs::path> folders;
  return folders;
}

void remove_program_copies() {
  for (const fs::path& folder : program_copies()) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
}

// `program` as the unprivileged child starts it: itself where nobody may
// start it, else a copy in a folder of its own below the system's
// temporary folder, made once per test program.
std::string program_for_unprivileged(const std::string& program) {
  static std::map<std::string, std::string> chosen;
  if (auto found = chosen.find(program); found != chosen.end()) return found->second;
  std::string usable = program;
  if (!reachable_unprivileged(program)) {
    std::string pattern = (fs::temp_directory_path() / "zavrin-test-program-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      const fs::path folder = pattern;
      if (program_copies().empty()) std::atexit(remove_program_copies);
      program_copies().push_back(folder);
      const fs::path copy = folder / fs::path(program).filename();
      std::error_code error;
      fs::permissions(folder,
                      fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec,
                      error);
      fs::copy_file(program, copy, error);
      if (!error) usable = copy.string();
    }
  }
  chosen.emplace(program, usable);
  return usable;
}

// Forks `program` with standard output on `out_fd` (or on a file of its own
// when `out_file` is given) and standard error on `err_fd`.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, const ChildSetup& setup,
            int out_fd, int err_fd) {
  // Everything the child needs is made before the fork: between fork and
  // exec only async-signal-safe calls are allowed.
  const std::string started = setup.who == RunAs::Unprivileged ? program_for_unprivileged(program) : program;
  std::vector<std::string> words{started};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv = pointers_to(words);
  std::vector<std::string> environment = environment_without(setup.unset_environment);
  std::vector<char*> envp = pointers_to(environment);
  const std::string folder = setup.dir.string();
  const std::string out_file = setup.stdout_file.string();

  const pid_t child = fork();
  if (child != 0) return child;
  const int in_fd = open("/dev/null", O_RDONLY);
  if (!out_file.empty()) out_fd = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in_fd < 0 || out_fd < 0 || dup2(in_fd, STDIN_FILENO) < 0 || dup2(out_fd, STDOUT_FILENO) < 0 ||
      dup2(err_fd, STDERR_FILENO) < 0 || (!folder.empty() && chdir(folder.c_str()) != 0)) {
    _exit(126);
  }
  if (setup.who == RunAs::Unprivileged && !drop_privileges()) _exit(125);
  if (setup.address_space != 0) {
    const struct rlimit limit = {setup.address_space, setup.address_space};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(124);
  }
  execve(started.c_str(), argv.data(), envp.data());
  _exit(127);
}

}  // namespace

int wait_for_child(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const ChildSetup& setup) {
  CaptureFile out;
  CaptureFile err;
  ProgramRun run;
  const pid_t child = spawn(program, args, setup, out.fd, err.fd);
  if (child < 0) {
    ADD_FAILURE() << "cannot start " << program;
    return run;
  }
  run.status = wait_for_child(child);
  if (setup.stdout_file.empty()) run.out = read_file(out.path);
  run.err = read_file(err.path);
  return run;
}

pid_t start_program(const std::string& program, const std::vector<std::string>& args, const fs::path& dir) {
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ChildSetup setup;
  setup.dir = dir;
  const pid_t child = spawn(program, args, setup, null_fd, null_fd);
  close(null_fd);
  return child;
}

bool drop_privileges() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 && geteuid() != 0;
}

bool can_run_unprivileged() {
  static const bool possible = [] {
    const pid_t child = fork();
    if (child == 0) _exit(drop_privileges() ? 0 : 1);
    return child > 0 && wait_for_child(child) == 0;
  }();
  return possible;
}

void open_to_everyone(const fs::path& root) {
  fs::permissions(root, fs::perms::all, fs::perm_options::add);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_symlink()) continue;
    fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
  }
}

namespace {

// Runs `body` in a forked child after `prepare` and returns what it wrote
// back; nullopt when `prepare` failed or the child died.
std::optional<std::string> run_in_child(const std::function<bool()>& prepare,
                                        const std::function<std::string()>& body) {
  int ends[2];
  if (pipe(ends) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    if (!prepare()) _exit(2);
    const std::string result = body();
    std::size_t done = 0;
    while (done < result.size()) {
      const ssize_t n = write(ends[1], result.data() + done, result.size() - done);
      if (n <= 0) _exit(3);
      done += static_cast<std::size_t>(n);
    }
    // No exit handlers: the leak checker and GoogleTest belong to the parent.
    _exit(0);
  }
  close(ends[1]);
  std::string result;
  char buffer[4096];
  ssize_t got;
  while ((got = read(ends[0], buffer, sizeof buffer)) > 0)
    result.append(buffer, static_cast<std::size_t>(got));
  close(ends[0]);
  if (child < 0 || wait_for_child(child) != 0) return std::nullopt;
  return result;
}

}  // namespace

std::optional<std::string> run_unprivileged(const std::function<std::string()>& body) {
  return run_in_child(drop_privileges, body);
}

std::optional<std::string> run_with_spare_memory(std::size_t spare,
                                                 const std::function<std::string()>& body) {
  return run_in_child(
      [spare] {
        // The first figure of statm is the address space in use, in pages.
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        const bool known = statm != nullptr && std::fscanf(statm, "%lu", &pages) == 1;
        if (statm != nullptr) std::fclose(statm);
        if (!known) return false;
        const rlim_t bytes = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + spare;
        const struct rlimit limit = {bytes, bytes};
        return setrlimit(RLIMIT_AS, &limit) == 0;
      },
      body);
}

}  // namespace zavrin::test
