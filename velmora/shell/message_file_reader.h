// Reader of the binary message file layout, apart from where the file lives
// and how failures are shown, so that it can be fuzzed on its own.
// Layout (little-endian; positions are byte offsets + 1): the header line at
// 0; the positions P of sections 0 .. 72 at 36 + 4 * section; N at P - 1 and
// the position Q of entry i at P - 1 + 4 * (i + 1); the length L (uint16) at
// Q - 1 and the text at Q + 1.
#pragma once

#include <cstddef>
#include <cstdio>

enum {
  kMessageHeaderLength = 32,
  kMessageSectionCount = 73,  // sections 0 .. 72
  kMessageSectionTableOffset = 36,
};

// The next 4 bytes as a little-endian int32 / 2 bytes as a uint16; 0 when
// nothing could be read.
int ReadLongIntegerFromFile(std::FILE *file);
int ReadIntegerFromFile(std::FILE *file);

// The first line, at most kMessageHeaderLength characters, without its end.
void MessageFile_ReadHeader(std::FILE *file, char *text, size_t textSize);
// The text of an entry, cut to textSize - 1 bytes. False when the file does
// not hold it: a position, count or length outside the file, an index outside
// 1 .. N, or a length of 0. *position and *length tell what was found.
bool MessageFile_ReadEntry(std::FILE *file, int section, int index, char *text, size_t textSize,
                           long long *position, long long *length);
