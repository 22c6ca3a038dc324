#include "en50160_load_check.h"

#include <sstream>
#include <string>

#include "evaluation/file_damage.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/measurement_files.h"
#include "shell/velmora_main.h"

namespace {

void tell(int kind, const std::string &what) {
  char path[kMeasurementPathSize] = "";
  MeasurementFileName(g_DefFileName, Filetype_name && kind >= 0 && kind < kFileTypeKinds ? Filetype_name[kind] : "",
                      path, sizeof path);
  FileDamage_Tell(path, what);
}

}  // namespace

bool EN50160_LoadHolds(const char *names, void *const *arrays, const int *sizes, int count, int (*needed)(int),
                       int firstRecordArray, int kind) {
  if (!arrays || !sizes || !needed) return false;
  std::istringstream words(names ? names : "");
  std::string name;
  for (int p = 0; p < count && words >> name; ++p) {
    if (p < firstRecordArray || !arrays[p] || sizes[p] >= needed(p)) continue;
    tell(kind, "\"" + name + "\" holds " + std::to_string(sizes[p]) + " bytes a record, the EN 50160 report reads " +
                   std::to_string(needed(p)) + "; the file is not evaluated");
    return false;
  }
  return true;
}
