// The record layout of every file-type kind, from the kind's appendix
// section: which variable lies where in a group header and in a record, and
// which bytes guard them. The section sits at the start of a data file the
// download wrote (versioned index) or in the definition file.
#pragma once

#include <cstdio>

#include "file_type_chooser.h"

enum { kDefdatEntries = 700, kLayoutLineSize = 257 };

struct DefdatVect {
  char *names[kDefdatEntries];
  int repetition[kDefdatEntries];  // of the entry's block, from 0 (channel - 1)
  int offset[kDefdatEntries];      // in the group header (block 0) or in the record
  int size[kDefdatEntries];
  int block[kDefdatEntries];       // 0 = group header
  int timelo_entry;                // last record entry named "timelo..."; -1 none
  int header_size;
  int record_size;
  int count;
};

// Positions p whose byte p - 1 must be "@" or "d".
struct SyncOffsetList {
  int position[kDefdatEntries];
  int count;
};

// The layouts of the 18 kinds with their check lists and built flags.
extern DefdatVect defdat_vect[kFileTypeKinds];
extern SyncOffsetList sync_record_offsets[kFileTypeKinds];
extern SyncOffsetList sync_header_offsets[kFileTypeKinds];
extern int defdat_built[kFileTypeKinds];

// Builds the kind's layout from section "Appendix" + the kind's data-file
// tag: from the data file at byte 4 when fromDataFile, else from the
// definition file g_DefFileName. 0, or -1 when the section is missing, has
// no "END", holds more than 700 entries or check positions, a negative size
// or sizes beyond 2^31 (the layout then stays empty).
int defdat_vect_init(int kind, DefdatVect *layout, SyncOffsetList *recordChecks, SyncOffsetList *headerChecks,
                     int fromDataFile);
// Frees the names (slots set to null; the count stays).
void defdat_vect_deinit(DefdatVect *layout);
void defdat_vect_deinit_all(void);

// One line, replaced by its first word when it has one; buffer also at the
// end of the file.
char *fgetsmy(char *buffer, int size, FILE *file);
// The line in the buffer replaced by its first word, when it has one.
void fgetsmy_word(char *buffer);

// From just after the section line to "END": the check positions of the
// records and group headers; the file position is restored. 0, or -1 when a
// list would pass 700 positions or the section does not end.
int sync_offset_ini(FILE *file, int *recordPositions, int *recordCount, int *headerPositions, int *headerCount);

// Channel index from 0 that carries the sensor kind (0 UL1 ... 7 IMP) by the
// definition's "CHSensortype1".."8"; TRG and TN give the sensor itself.
int find_channel_mapping(int kind, int sensor);
