// "program.ini" of any shape through the diagram attributes' reader: every
// read stays inside its buffer, and a text that is not twenty entries
// leaves the defaults written back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cvi_utility.h"
#include "fuzz_scratch.h"
#include "graph/graph_colours.h"

namespace {
std::string g_dir;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (g_dir.empty()) {
    g_dir = fuzz_scratch::folder();
    cvi_set_project_dir(g_dir.c_str());
  }
  FILE *f = std::fopen((g_dir + "/program.ini").c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  DiagrammAttributeInitialisieren(0);
  return 0;
}
