// The online feeder snapshot "00000001.rt" of the connected recorder: one
// record of the 341 feeder variables.
#pragma once

enum { kM4SnapshotBytes = 1368 };

// Fills every slot of the 341-pointer table with its own copy of one value.
// -1 when the file is missing, shorter than a record or read short (the
// file then stays for the next request); the file is removed after a
// complete read. 0.
int getonlinedata_m4(void **record);
// The slots from a snapshot's bytes (at least kM4SnapshotBytes); -1, every
// slot null, when shorter or out of memory.
int m4_snapshot_values(const unsigned char *data, long size, void **record);
