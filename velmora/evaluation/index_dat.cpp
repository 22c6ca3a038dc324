#include "index_dat.h"

#include <cstdlib>

int free_index_dat(IndexDat *index) {
  if (!index) return 0;
  for (IndexDatKind *&slot : index->kind) {
    if (!slot) continue;
    std::free(slot->entries);
    std::free(slot);
    slot = nullptr;
  }
  return 0;
}

bool IndexDat_HasGroups(const IndexDat *index, int kind) {
  if (!index || kind < 0 || kind >= kFileTypeKinds) return false;
  const IndexDatKind *slot = index->kind[kind];
  return slot && slot->entries && slot->entries[0].group != -1;
}

int GetTimeInfo(IndexDat *index, const char *path, int remote, const char (*indexTags)[kFileTypeTagSize], int first,
                int count) {
  (void)path;
  (void)remote;
  (void)indexTags;
  (void)count;
  if (first == 0) free_index_dat(index);
  return 0;
}
