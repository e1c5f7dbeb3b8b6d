#include "tests/faults/fault_support.h"

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

namespace zavrin::test {
namespace fs = std::filesystem;

namespace {

int wait_for(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A file below the system's temporary folder for one output stream of a
// child; the descriptor is open for writing.
struct CaptureFile {
  CaptureFile() {
    std::string pattern = (fs::temp_directory_path() / "zavrin-faults-out-XXXXXX").string();
    fd = mkstemp(pattern.data());
    path = pattern;
  }
  ~CaptureFile() {
    if (fd >= 0) close(fd);
    std::error_code ignored;
    fs::remove(path, ignored);
  }
  std::string bytes() const { return read_file(path); }

  int fd = -1;
  fs::path path;
};

// Forks zavrin with its streams on `out_fd` and `err_fd`.
pid_t spawn_zavrin(const fs::path& dir, const std::vector<std::string>& args, RunAs who, int out_fd,
                   int err_fd) {
  // Everything the child needs is built before the fork.
  std::vector<char*> argv{const_cast<char*>(ZAVRIN_EXECUTABLE)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const std::string folder = dir.string();

  pid_t child = fork();
  if (child != 0) return child;
  int in_fd = open("/dev/null", O_RDONLY);
  if (in_fd < 0 || dup2(in_fd, STDIN_FILENO) < 0 || dup2(out_fd, STDOUT_FILENO) < 0 ||
      dup2(err_fd, STDERR_FILENO) < 0 || chdir(folder.c_str()) != 0) {
    _exit(126);
  }
  if (who == RunAs::Unprivileged && !drop_privileges()) _exit(125);
  execv(ZAVRIN_EXECUTABLE, argv.data());
  _exit(127);
}

}  // namespace

bool drop_privileges() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 && geteuid() != 0;
}

bool can_run_unprivileged() {
  static const bool possible = [] {
    pid_t child = fork();
    if (child == 0) _exit(drop_privileges() ? 0 : 1);
    return child > 0 && wait_for(child) == 0;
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

std::optional<std::string> run_unprivileged(const std::function<std::string()>& body) {
  int ends[2];
  if (pipe(ends) != 0) return std::nullopt;
  pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    if (!drop_privileges()) _exit(2);
    const std::string result = body();
    std::size_t done = 0;
    while (done < result.size()) {
      ssize_t n = write(ends[1], result.data() + done, result.size() - done);
      if (n <= 0) _exit(3);
      done += static_cast<std::size_t>(n);
    }
    // No exit handlers: the leak checker and gtest belong to the parent.
    _exit(0);
  }
  close(ends[1]);
  std::string result;
  char buffer[4096];
  ssize_t got;
  while ((got = read(ends[0], buffer, sizeof buffer)) > 0)
    result.append(buffer, static_cast<std::size_t>(got));
  close(ends[0]);
  if (child < 0 || wait_for(child) != 0) return std::nullopt;
  return result;
}

ProgramRun run_zavrin(const fs::path& dir, const std::vector<std::string>& args, RunAs who) {
  CaptureFile out;
  CaptureFile err;
  ProgramRun run;
  pid_t child = spawn_zavrin(dir, args, who, out.fd, err.fd);
  if (child < 0) {
    ADD_FAILURE() << "cannot start " << ZAVRIN_EXECUTABLE;
    return run;
  }
  run.status = wait_for(child);
  run.out = out.bytes();
  run.err = err.bytes();
  return run;
}

pid_t start_zavrin(const fs::path& dir, const std::vector<std::string>& args) {
  int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t child = spawn_zavrin(dir, args, RunAs::Self, null_fd, null_fd);
  close(null_fd);
  return child;
}

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

void write_paths_file(const WorkspaceFixture& fixture, std::string_view save) {
  write_file(
      fixture.root() / "paths_config.ini",
      "[LAST_PATHS]\r\norigin = origin\r\nutility = utility\r\nsave = " + std::string(save) + "\r\n\r\n");
}

FolderContents folder_contents(const fs::path& root) {
  FolderContents contents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (fs::is_regular_file(entry.symlink_status())) {
      contents[fs::relative(entry.path(), root).generic_string()] = read_file(entry.path());
    }
  }
  return contents;
}

std::vector<std::string> temp_files_below(const fs::path& root) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 1 && name[0] == '.' && name.find(".tmp-") != std::string::npos) {
      found.push_back(fs::relative(entry.path(), root).generic_string());
    }
  }
  return found;
}

void expect_ended_in_order(const RecordingEvents& events, const Registry& registry,
                           std::string_view last_line) {
  EXPECT_EQ(events.finishes, 1u);
  ASSERT_FALSE(events.lines.empty());
  EXPECT_EQ(events.lines.back(), last_line);
  EXPECT_EQ(events.lock_held_calls, 0u) << "a hand-over was made while the registry lock was held";
  const bool free = registry.lock.try_lock();
  EXPECT_TRUE(free) << "the registry lock is still held";
  if (free) registry.lock.unlock();
}

std::vector<std::string> file_rows(const RecordingEvents& events) {
  constexpr std::string_view kPrefix = "insert_file_row ";
  std::vector<std::string> rows;
  for (const std::string& line : events.lines) {
    if (line.rfind(kPrefix, 0) != 0) continue;
    // "<m_node> <f_id> [<text>] [<status>] [<tag>]": keep f_id, status, tag.
    const std::size_t f_id_start = line.find(' ', kPrefix.size()) + 1;
    const std::size_t text_start = line.find(" [", f_id_start);
    const std::size_t status_start = line.find("] [", text_start) + 2;
    rows.push_back(line.substr(f_id_start, text_start - f_id_start) + " " + line.substr(status_start));
  }
  return rows;
}

}  // namespace zavrin::test
