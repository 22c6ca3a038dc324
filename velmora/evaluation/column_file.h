// Column files ("<data file>.NFS"): the data of TD, TL, TSH, TVS and MW kept
// per variable and channel as arrays beside one time array, read by sample
// index instead of by record group.
#pragma once

#include "index_dat.h"

enum { kColumnEntries = 500, kColumnEntrySize = 64, kColumnNameSize = 52, kColumnTableDefault = 32 };

// One entry of the column file's table.
struct ColumnEntry {
  char name[kColumnNameSize];  // "%s_%d" of the variable and its channel from 0
  int offset;
  int count;  // 0 no data, 1 a single value, more: one element per sample
  int size;   // bytes of an element
};

// Answers an fgetvarname request from the kind's column file: the number of
// names, 0 when the file is missing (mode not 0), -2 for a kind without
// index. recordCount receives the samples selected; an array that holds
// another number of them than the first is refused (its slot stays null),
// so that every buffer holds recordCount elements. sizes as fgetvarname's.
int ReadDataFromFile(IndexDat *index, const char *names, const unsigned short *channels, void **results, double t0,
                     double t1, int kind, int *recordCount, int mode, char *version, int *sizes = nullptr);

// Entry "%s_%d" (name, channel - 1) of the column file at path, elements
// first .. last (0 .. -1 the whole array, -1 .. -1 nothing) into a new
// zero-filled *data (caller frees). 1 read, 0 missing file or no data or
// empty path, -1 not in the table. *count: the elements selected.
int get_collection_data_from_local_disk(const char *path, int first, int last, const char *name, int channel,
                                        void **data, int *count);

// Index of the first of count entries named exactly name, or -1.
int FindIndexFromBuffer(int count, const ColumnEntry *table, const char *name);
