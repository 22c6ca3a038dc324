// The scratch folder of a fuzz target: every target that has to put its input
// (or a fixture) into files puts them here, so that no run leaves anything in
// /tmp behind. Repeated runs of the suite otherwise pile up hundreds of
// entries there, and every program that lists /tmp pays for them.
//
// The folder is made on the first call, one per process, named after the
// executable ("<target>_XXXXXX") under the first of `preferred_parent`,
// $TMPDIR and /tmp where one can be made. It is removed with everything in it
// when the process exits: at the end of the replay driver's main and at
// libFuzzer's exit(). A crash keeps it, with the files of the failing input.
#pragma once

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz_scratch {

namespace detail {

// Plain storage, not a std::string: the exit handler runs after the
// destructors of statics constructed later, and must still find the name.
struct Folder {
  char path[4096];
  pid_t owner;  // a forked child that exits must not take the folder with it
};

inline Folder made{};

inline void remove_at_exit() {
  if (made.path[0] == '\0' || made.owner != getpid()) return;
  std::error_code ignored;
  std::filesystem::remove_all(made.path, ignored);
}

inline bool make_below(const char *parent) {
  if (parent == nullptr || parent[0] == '\0') return false;
  const int length = std::snprintf(made.path, sizeof made.path, "%s/%s_XXXXXX", parent,
                                   program_invocation_short_name);
  if (length < 0 || static_cast<size_t>(length) >= sizeof made.path || mkdtemp(made.path) == nullptr) {
    made.path[0] = '\0';
    return false;
  }
  return true;
}

}  // namespace detail

// The folder's path; aborts when no folder can be made anywhere.
inline const char *folder(const char *preferred_parent = nullptr) {
  using namespace detail;
  if (made.path[0] == '\0') {
    if (!make_below(preferred_parent) && !make_below(std::getenv("TMPDIR")) && !make_below("/tmp")) {
      std::fprintf(stderr, "fuzz scratch folder: cannot be made (%s)\n", std::strerror(errno));
      std::abort();
    }
    made.owner = getpid();
    std::atexit(remove_at_exit);
  }
  return made.path;
}

// A file of the given name inside the folder.
inline std::string file(const char *name) { return std::string(folder()) + "/" + name; }

}  // namespace fuzz_scratch
