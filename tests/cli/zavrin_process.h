// Running the real zavrin program from a test: in a given folder, with no
// standard input, its standard output and error caught in files.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace zavrin::testing {

struct ZavrinRun {
  int status = -1;  // the exit status, or 128 + the signal that ended the program
  std::string out;
  std::string err;
};

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines of the written layout: CR LF between them, none after the last.
inline std::string crlf_lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

// Runs zavrin with `args` in `dir`. Standard output goes to `stdout_path`
// when given (and is then not read back); otherwise it is returned.
inline ZavrinRun run_zavrin(const std::filesystem::path& dir, const std::vector<std::string>& args,
                            const std::string& stdout_path = "") {
  const std::string out_path = stdout_path.empty() ? (dir / ".stdout").string() : stdout_path;
  const std::string err_path = (dir / ".stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<char*> argv{const_cast<char*>(ZAVRIN_EXECUTABLE)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  ZavrinRun run;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, ZAVRIN_EXECUTABLE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << ZAVRIN_EXECUTABLE;
    return run;
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  if (stdout_path.empty()) {
    run.out = read_bytes(out_path);
    std::filesystem::remove(out_path);
  }
  run.err = read_bytes(err_path);
  std::filesystem::remove(err_path);
  return run;
}

}  // namespace zavrin::testing
