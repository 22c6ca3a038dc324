// The play-file reader on any bytes: it either refuses with a line that
// lies in the text, or gives steps in rising line order whose word counts
// fit their step.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/play_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  std::vector<PlayStep> steps;
  std::string error;
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  if (!PlayFile_Parse(text, &steps, &error)) {
    if (error.rfind("line ", 0) != 0) std::abort();
    const long line = std::strtol(error.c_str() + 5, nullptr, 10);
    if (line < 1 || static_cast<size_t>(line) > lines) std::abort();
    return 0;
  }
  int last = 0;
  for (const PlayStep &s : steps) {
    if (s.line <= last || static_cast<size_t>(s.line) > lines) std::abort();
    last = s.line;
    // wait and list take no words; every other step names something.
    const bool bare = s.action == PlayAction::Wait || s.action == PlayAction::List;
    if (bare && !s.words.empty()) std::abort();
    if (!bare && s.words.empty()) std::abort();
    if (s.words.size() > 4) std::abort();  // a menu step on a panel's own bar
  }
  return 0;
}
