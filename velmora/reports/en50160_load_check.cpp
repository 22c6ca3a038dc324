/*
 * Compares the loader's bytes per record with what the report needs, position by position along
 * the name list, and stops at the first array that is too small, so a refused file yields one
 * message.
 */
#include "en50160_load_check.h"

#include <sstream>
#include <string>

#include "evaluation/file_damage.h"

bool EN50160_LoadHolds(const char *names, void *const *arrays, const int *sizes, int count, int (*needed)(int),
                       int firstRecordArray, int kind) {
  if (!arrays || !sizes || !needed) return false;
  std::istringstream words(names ? names : "");
  std::string name;
  for (int p = 0; p < count && words >> name; ++p) {
    if (p < firstRecordArray || !arrays[p] || sizes[p] >= needed(p)) continue;
    FileDamage_TellOfKind(kind, "\"" + name + "\" " + FileDamage_Holds(sizes[p]) + ", the EN 50160 report reads " +
                                    std::to_string(needed(p)) + "; the file is not evaluated");
    return false;
  }
  return true;
}
