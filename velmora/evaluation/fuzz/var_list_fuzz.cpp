// Random variable-list files through the reader: rows, columns, the flat
// name list into a small buffer and the keyed collection.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cvi_utility.h"
#include "evaluation/var_list.h"
#include "fuzz_scratch.h"

namespace {
std::string g_dir;

void prepare() {
  g_dir = fuzz_scratch::folder();
  mkdir((g_dir + "/VarListDef").c_str(), 0700);
  cvi_set_project_dir(g_dir.c_str());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (g_dir.empty()) prepare();
  std::string path = g_dir + "/VarListDef/fuzz.csv";
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  char *names = static_cast<char *>(std::malloc(64));  // small: the reader must stop at its end
  unsigned short channels[16];
  int nameCount = 0, entryCount = 0;
  VarListEntry *entries = nullptr;
  KeyedCollection collection = nullptr;
  GetVarListForDataPreparation("fuzz.csv", names, 64, &nameCount, &entries, &collection, &entryCount, channels, 16,
                               size % 2 ? 1 : 0);
  std::free(names);
  std::free(entries);
  std::free(collection);
  return 0;
}
