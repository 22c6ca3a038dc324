// Reading named variables of one file-type kind over a time window from the
// measurement's record-group data files (or its column files), through the
// kind's record layout and the time index.
#pragma once

#include "index_dat.h"

// How fgetvarname selects records.
enum VarReadMode {
  kVarReadNamesOnly = 0,   // look the names up and allocate; read nothing
  kVarReadOneGroup = 1,    // the group at the middle of the first overlapping entry, as one record
  kVarReadWholeGroups = -2,  // every record of the overlapping groups
  kVarReadWindow = -1,     // records whose time lies in [t0, t1]
};

enum { kVarReadMaxNames = 350, kVarReadMaxNameLength = 147, kVarCheckMaxNames = 100, kVersionTextSize = 9 };

// names: blank-separated; channels: one per name, from 1; results: one null
// slot per name, receiving a buffer (callocmy, the caller frees it) or
// staying null when the name is not in the layout. t0, t1 in calendar
// seconds. recordCount: records taken. version: 9 bytes, the kind's version
// text and a NUL. Returns the number of names, 0 (no layout, no data, no
// overlap, data file missing or refused) or -2 (kind without index,
// t1 < t0). A data file shorter than its index, a group cut or damaged and
// a layout that cannot be read are told to the user with the file's name;
// the records before the damage are taken.
int fgetvarname(IndexDat *index, const char *names, const unsigned short *channels, void **results, double t0,
                double t1, int kind, int *recordCount, int mode, char *version);
// The same, and sizes (one per name) receives the bytes a record
// variable's buffer holds per record taken; for a header variable, whose
// buffer holds its one value, the value's bytes negative; 0 for a name
// without buffer. The layout comes from the file: a consumer checks it
// against what it reads before it reads.
int fgetvarname_sized(IndexDat *index, const char *names, const unsigned short *channels, void **results, double t0,
                      double t1, int kind, int *recordCount, int mode, char *version, int *sizes);

// How many of count names yield data over the window of the current
// chooser's index (mode -1, channel 1).
int fcheckvarname(int count, const char *names, double t0, double t1, int kind);

// Forgets the "NewFileSystem" choice read once per run.
void VarReader_ResetForTests(void);
