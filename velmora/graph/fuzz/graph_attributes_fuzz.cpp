// "program.ini" of any shape through the diagram attributes' reader: every
// read stays inside its buffer, and a text that is not twenty entries
// leaves the defaults written back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cvi_utility.h"
#include "graph/graph_colours.h"

namespace {
std::string g_dir;
void remove_dir(void) { std::system(("rm -rf '" + g_dir + "'").c_str()); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (g_dir.empty()) {
    char pattern[] = "/tmp/graph_attributes_fuzz_XXXXXX";
    if (!mkdtemp(pattern)) return 0;
    g_dir = pattern;
    std::atexit(remove_dir);
    cvi_set_project_dir(g_dir.c_str());
  }
  FILE *f = std::fopen((g_dir + "/program.ini").c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  DiagrammAttributeInitialisieren(0);
  return 0;
}
