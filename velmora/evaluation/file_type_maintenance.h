// Erasing the record groups of a file type within a time span (marked in
// its index file) and compacting its index and data file to the groups the
// loaded index still lists. Both act on the measurement of g_DefFileName.
#pragma once

#include <cstdint>

#include "index_dat.h"

// Marks every record whose whole-second begin and end lie in [begin, end]
// (calendar seconds, both bounds inclusive) as erased, frees the kind's
// loaded index and deletes both files when every record was erased. -1 when
// the kind has no loaded index, else 0.
int EraseFileType(std::uint32_t begin, std::uint32_t end, int kind, const char *dataExtension,
                  const char *indexExtension, IndexDat *table);

// Rewrites the kind's files with the groups of the loaded index, back to
// back in its order, through "vlmtemp.dat" and "vlmtemp.idx"; the old files
// are replaced only once both new ones are complete. -1 when the kind has
// no loaded index, else 0.
int KomprimFileType(IndexDat *table, int kind, const char *dataExtension, const char *indexExtension);

// The rename the compaction uses (tests make one fail); null restores it.
void FileTypeMaintenance_SetRenameForTests(int (*rename)(const char *from, const char *to));
