// The time index of a measurement's local files: per file-type kind the
// record groups of its index file, sorted by group number, with their times
// in the program's calendar base. Every evaluation, the file-type chooser,
// the transfer and the erase and compaction work from it.
#pragma once

#include <cstdint>

#include "file_type_chooser.h"

// One record group. Times and positions are unsigned 32-bit words as the
// files hold them (data files up to 4 GiB, times past 2^31).
struct IndexDatEntry {
  std::int32_t group;            // positive; -1 closes the array
  std::uint32_t begin;           // seconds, calendar base
  std::uint32_t begin_fraction;  // units of 2^-32 s (versioned files; else 0)
  std::uint32_t begin_stored;    // as the index file holds it (seconds or ticks)
  std::uint32_t end;
  std::uint32_t end_fraction;
  std::uint32_t end_stored;
  std::uint32_t offset;  // of the group in the data file
  std::uint32_t length;  // bytes of the group
};
static_assert(sizeof(IndexDatEntry) == 36, "nine 32-bit words");

enum { kIndexVersionSize = 8 };

// One kind's index: the entries and the index file's version text (not
// terminated; first byte 0 for a first-generation index without header).
struct IndexDatKind {
  IndexDatEntry *entries;
  char version[kIndexVersionSize];
};

// The index of every kind; a slot is null or owns its IndexDatKind.
struct IndexDat {
  IndexDatKind *kind[kFileTypeKinds];
};

// Reads the index files of kinds first .. first + count - 1 (count 0: up to
// 17) of the measurement named by path into index; remote reads through the
// remote file layer. indexTags: the 18 index-file tags. first 0 empties the
// whole table first. Sets UNC_TIME_OFFS from each index read. Returns 0.
int GetTimeInfo(IndexDat *index, const char *path, int remote, const char (*indexTags)[kFileTypeTagSize], int first,
                int count);

// Empties every slot (a null table is left alone); 0.
int free_index_dat(IndexDat *index);

// The kind's entries past the closing entry are never read; true when the
// slot holds at least one group.
bool IndexDat_HasGroups(const IndexDat *index, int kind);
