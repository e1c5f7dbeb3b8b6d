// The real zavrin as a child process of a test. Only for test programs that
// name zavrin among their PROGRAMS (see cmake/ZavrinLayer.cmake), which gives
// them its path as ZAVRIN_EXECUTABLE.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace zavrin::test {

// Runs zavrin with `args` in the working directory `dir`, as `who`.
inline ProgramRun run_zavrin(const std::filesystem::path& dir, const std::vector<std::string>& args,
                             RunAs who = RunAs::Self) {
  ChildSetup setup;
  setup.dir = dir;
  setup.who = who;
  return run_program(ZAVRIN_EXECUTABLE, args, setup);
}

// Starts zavrin the same way with its output discarded; the caller waits for
// (or kills) the returned process.
inline pid_t start_zavrin(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  return start_program(ZAVRIN_EXECUTABLE, args, dir);
}

}  // namespace zavrin::test
