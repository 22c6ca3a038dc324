// The appendix of a collection: its section of "format2k.dat" (program
// folder), which describes the blocks of a record group by name and size.
// It becomes the appendix region of every emulated data file, and the
// evaluation reads its record layout from there; the check here makes the
// section agree with the entity table and with the group header that the
// rebuild writes before the index download may start.
#pragma once

#include "reconstruct_settings.h"

enum {
  kAppendixFileMax = 30000,              // the file must be shorter
  kReconstructionFrame = 8 * 1024 * 1024, // one record group is rebuilt in this much
};

// The section, preceded by CR LF, into destination (or measured only, when
// destination is null). size <= 0: room of |size| bytes, the result L + 2;
// size > 0: the exact size expected, the result 1 (a size other than L + 2
// is warned about). 0 when the file or the section is missing or does not
// fit.
int retrieve_appendix(const ReconstructSettings *settings, char *destination, int size);

// Reads the section and checks it: its record blocks must sum to the entity
// table's record, its header blocks to the group header the rebuild writes.
// 1 with appendix_length, records_start, group_header_length and
// record_length filled; 0 (with a "Warning" popup for a disagreement).
int retrieve_appendix_settings(ReconstructSettings *settings);

// The group header the rebuild writes for a collection, its 4-byte group
// number included; 0 for an unknown collection.
int expected_group_header_length(const char *collection);
