// File data over the serial link (modes 1 and 2) in blocks of raw bytes with
// check sums, acknowledgements and repeats: "FREADS" (numbered blocks cut
// into 260-byte sub-blocks), the older "FREAD" for recorders that do not
// answer it, and "FWRITE". Numbers on the line are little-endian.
#pragma once

enum {
  kSerialAck = 0x20,
  kSerialNak = 0x09,
  kFreadsSubBlock = 260,       // at most 256 data bytes + 4 trailer bytes
  kFreadsSubBlockData = 256,
  kFreadsLineMax = 16640,      // a block on the line
  kFreadsDataMax = 16384,      // a block's data
  kFwriteBlockMax = 16384,
  kSerialCancelErrno = 200,    // errno of a write cancelled in its progress dialog
};

// Reads count bytes of the open recorder file handle on `currentcom`; the
// bytes read, 0 on failure or cancel (bytes already copied stay).
int SerialBlocks_Read(char *buffer, long count, unsigned handle, int progressDialog);
// Writes count bytes; the bytes the recorder acknowledged, 0 when the request
// was refused or the user cancelled (errno 200).
int SerialBlocks_Write(const char *data, long count, unsigned handle, int progressDialog);

// The FREADS block header: 0 a block of line length *length, 1 the end of
// the file (00 00 FF FF), -1 invalid. Needs 8 bytes (4 for the end marker).
int SerialBlocks_Header(const unsigned char *header, int available, int expectedNumber, int *length);
// Checks the sub-block that starts at `start` of a body of `length` bytes:
// its data count, or -1 when the trailer (sequence, complement, sum) is wrong.
int SerialBlocks_SubBlock(const unsigned char *body, int length, int start, int sequence);
// Where a sub-block `sequence` of n data bytes starts over within
// bytes[from, received): the offset of its first data byte, or -1.
int SerialBlocks_FindRestart(const unsigned char *bytes, int from, int received, int n, int sequence);
