// Programs started from a test as child processes: the real zavrin or the
// window program in a given working directory, standard input from
// /dev/null, both output streams caught; also as an unprivileged user, so
// that folders without rights stay closed when the tests run as root.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zavrin::test {

enum class RunAs { Self, Unprivileged };

// How a child starts.
struct ChildSetup {
  std::filesystem::path dir;  // its working directory; empty: the test's own
  RunAs who = RunAs::Self;
  // When set, standard output goes to this file and is not read back.
  std::filesystem::path stdout_file;
  // Environment variables the child does not get (e.g. "DISPLAY").
  std::vector<std::string> unset_environment;
  // When not 0: the most address space the child may have (RLIMIT_AS), so
  // that a large input ends in an allocation failure instead of filling
  // the machine's memory.
  std::size_t address_space = 0;
};

// Address-space limits are meaningless under AddressSanitizer, which
// reserves terabytes of shadow memory up front, and Windows has neither
// RLIMIT_AS nor fork: tests that set one run in the other builds only.
// (g++ names AddressSanitizer with a macro, clang through __has_feature.)
#if defined(__SANITIZE_ADDRESS__)
#define ZAVRIN_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAVRIN_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(ZAVRIN_TEST_ADDRESS_SANITIZER) || defined(_WIN32)
inline constexpr bool kAddressSpaceLimits = false;
#else
inline constexpr bool kAddressSpaceLimits = true;
#endif

struct ProgramRun {
  int status = -1;  // the exit status, or 128 + the signal that ended the program
  std::string out;
  std::string err;
};

// Runs `program` with `args` and waits for it. A child that cannot be
// started fails the test and gives status -1.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const ChildSetup& setup = {});

// Starts `program` in `dir` with its output discarded; the caller waits for
// (or kills) the returned process. -1 when it cannot be started.
pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& dir);

// Waits for `child`: its exit status, or 128 + the signal; -1 when there is
// no such child.
int wait_for_child(pid_t child);

// The user id and group id of "nobody" on Debian.
inline constexpr unsigned kNobody = 65534;

// Makes the calling process unprivileged (nobody) when it runs as root.
// False when that fails. Only for a freshly forked child.
bool drop_privileges();

// Whether a child can run without root's right to read and write anything:
// true when the tests do not run as root, or when root may become nobody.
bool can_run_unprivileged();

// Gives everyone every right on `root` and everything below it, so that an
// unprivileged child can read the workspace and write where the test allows
// it. Links are left alone.
void open_to_everyone(const std::filesystem::path& root);

// Runs `body` in a forked child without privileges and returns what it
// returned; nullopt when the child could not drop them or died.
std::optional<std::string> run_unprivileged(const std::function<std::string()>& body);

// Runs `body` in a forked child that may grow its address space by no more
// than `spare` bytes, and returns what it returned; nullopt when the child
// died (an uncaught std::bad_alloc, say).
std::optional<std::string> run_with_spare_memory(std::size_t spare, const std::function<std::string()>& body);

}  // namespace zavrin::test
