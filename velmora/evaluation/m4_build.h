// What one feeder preparation holds while it appends entries: the table of
// loaded value pointers and which of them an entry took, and the next free
// entry. Shared by the measured part (m4_prep) and the derived part.
#pragma once

#include "info_buffer.h"
#include "m4_layout.h"

struct M4Build {
  InfoBuffer *info;
  void **rec;                 // kM4Variables pointers, null where absent
  char taken[kM4Variables];   // 1: an entry holds rec[i], so it is not released
  int records;
  int kind;
  int availability;
  int formula;  // power-factor formula option: 0 signed by Q, else unsigned
  const char *text;
  int next;  // index of the next entry
};

// The entry at b->next with its header text (format filled with the feeder
// number for outgoing feeders, then the message id in integer form; message
// 0 adds none), codes, `subValues` empty slots of the record count and the
// feeder texts. Null when the buffer is full.
InfoBufferEntry *m4_begin_entry(M4Build *b, const char *format, int feeder, float message, int evalType,
                                int yUnit, const char *shortText, int subValues);
// Closes the entry: a missing source hides its name (35 blanks).
void m4_end_entry(M4Build *b, InfoBufferEntry *entry, int missing);
// A zeroed float buffer of the record count (never null unless memory ran out).
float *m4_new_values(const M4Build *b);

// Format of an entry: the transformer's and the outgoing feeders'.
struct M4Names {
  const char *trafo;
  const char *feeder;
  float trafoMessage;
  float feederMessage;
};
// The format and message of feeder f.
inline const char *m4_format(const M4Names &n, int f) { return f == 0 ? n.trafo : n.feeder; }
inline float m4_message(const M4Names &n, int f) { return f == 0 ? n.trafoMessage : n.feederMessage; }
