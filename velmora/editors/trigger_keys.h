// The definition keys of the trigger panel in their store order: what kind
// of field holds each, on which page and from which control on. The opening
// loads each page's rows in this order; OK stores all rows in this order.
#pragma once

#include "trigger_resources.h"

enum TriggerKeyKind {
  kKeyBox,         // check box, 1 int
  kKeyFloat,       // one threshold field, 1 float
  kKeyVector,      // threshold fields first..first+count-1
  kKeySlopes,      // slope buttons, count ints
  kKeyHarmLevels,  // 49 harmonic levels (orders 2..50) of the graph's kind
  kKeyRelAbs,      // rel/abs selector, 1 int
  kKeyTimeStart,   // the six start fields as one text
};

struct TriggerKeyRow {
  const char *key;
  int count;
  TriggerKeyKind kind;
  TriggerPanelResource page;
  int control;
  float maximum;  // vectors: upper end of the field range
};

const TriggerKeyRow *TriggerKeys_Table(int *count);
