// The CBEMA data of an evaluation span: the recorded events of the twelve
// kinds the CBEMA/ANSI view plots, each kind as one event entry of an info
// buffer of file-type kind 14 (value, duration, begin time and channel of
// every event), after the four sensor entries.
#pragma once

#include "info_buffer.h"

enum { kCbemaFileType = 14, kCbemaEntries = 16, kCbemaKinds = 12 };

// The kinds in the view's order: entry names (the first part of each
// entry's name) and their event ids.
extern const char *const kCbemaKindNames[kCbemaKinds];

// Reads the event records of [begin, end] of the file type through the
// preparations' loader and fills the buffer (kind 14, 16 entries, begin and
// end). 0; -1 when the span holds no event record, the records lack their
// times, ids, channels or values, or memory ran out: the buffer (which must
// come from callocmy) has then been freed with everything loaded.
int cbema_prep(InfoBuffer *buffer, int fileTypeKind, double begin, double end);
