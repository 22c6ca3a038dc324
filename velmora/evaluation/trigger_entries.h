// The shape of the entries a trigger record is made of: header line, key,
// data and evaluation type, scaling mode and y-unit membership, as the
// trigger preparation and its tables write them.
#pragma once

#include "info_buffer.h"

// Data types, evaluation types and y-units of trigger entries.
enum {
  kTrgValChar = 0,
  kTrgValShort = 2,
  kTrgValFloat = 3,
  kTrgValUnsigned = 7,
  kTrgNoEvaluation = 0,
  kTrgScalar = 10,
  kTrgSpectrum = 21,
  kTrgYNone = 0,
  kTrgYVoltage = 100,
  kTrgYVoltageScope = 101,
  kTrgYCurrent = 200,
  kTrgYCurrentScope = 201,
  kTrgYPower = 300,
  kTrgTableLineSize = 260,
};

struct TriggerEntryShape {
  int dataType;
  int evalType;
  int perElement;
  int scaling;
  int yUnit;
};

// Resets the entry (slots emptied, not freed: the caller owns them) and
// writes the header line (at most 88 characters), three blanks as key,
// group text and unit texts, and the shape.
void TriggerEntry_Set(InfoBufferEntry *entry, const char *headerLine, const TriggerEntryShape &shape);
// The entry's header key ("%1d  " of the channel).
void TriggerEntry_SetKey(InfoBufferEntry *entry, int channel);
// Slot 0's values, or null when the entry index is below 1 or past the
// buffer or the slot has no data; *count gets the slot's count.
const void *TriggerEntry_Values(const InfoBuffer *info, int entry, int *count, int *elementSize = nullptr);
