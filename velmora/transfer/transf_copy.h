// The incremental copy of one file-type kind of a measurement: the record
// groups of the source data file that overlap a time span are merged into
// the destination data and index files. Source files are read through the
// remote file layer, destination files are local. A group the destination
// already holds unchanged is not copied again; a new group is appended; a
// changed group is appended again and its index record rewritten. The bytes
// of a group always reach the data file before an index record names them.
#pragma once

#include "evaluation/index_dat.h"

enum { kTransferPathSize = 260 };

// "%s%s%s.%s": the definition path up to the last '.' of its file name
// (whole when it has none), a '.', and at most 3 characters of the tag.
// Returns 0, -1 when the result does not fit.
int Transfer_KindFileName(const char *defPath, const char *tag, char *out, int size);

struct TransferCopyRun {
  // Inputs.
  double lower, upper;     // the span, calendar seconds
  int progressTextDialog;  // handed to every source read (0: none)
  // Called for the first group and then at most every 0.5 s of the
  // run-time's Timer with the transferred total; non-zero cancels.
  int (*progress)(void *context, long long transferred);
  void *context;
  // Results, kept across kinds.
  int stopped;      // a short read, a cancel or a failed write: no further group or kind
  int groupFault;   // a group's leading or trailing word was not its number
  int writeFailed;  // a destination write or flush failed
  long long transferred;  // cv2_memadjust of every accepted group
};

struct TransferKindCopy {
  int kind;
  const IndexDatKind *source;       // required
  const IndexDatKind *destination;  // null: the destination has none
  char srcIndex[kTransferPathSize], srcData[kTransferPathSize];
  char dstIndex[kTransferPathSize], dstData[kTransferPathSize];
};

// Copies one kind; 0 when the kind was copied (or nothing was to do), -1 when
// it stopped the run or its versioned header or leading block was refused.
int Transfer_CopyKind(const TransferKindCopy &kind, TransferCopyRun *run);

// Limits of a versioned source: the index header and the data file's leading
// block (the header and the largest appendix "format2k.dat" gives).
enum {
  kIndexHeaderMin = 55,
  kIndexHeaderMax = 83,
  kLeadingBlockMin = 55,
  kLeadingBlockMax = 30056,
};
