// What the transient preparation keeps of one record while it works: its
// four channel slots (present, order number, label, key) and the helpers
// both sources use. Shared by the stored and the online halves only.
#pragma once

#include <cstdint>

#include "evaluation/info_buffer.h"
#include "transient_prep.h"

namespace tn {

struct Channel {
  bool present = false;
  char label[8] = "";
  char key[8] = "";
};

struct Record {
  Channel channel[kTnChannels];
  int16_t order[kTnChannels] = {0, 0, 0, 0};  // 1 .. N, 0 absent
  int present = 0;                            // N
  bool allFour() const { return present == kTnChannels; }
};

const double kFractionUnit = 4294967295.0;

bool voltage(const char *key);
// Marks channel slot k present with its next order number.
void add_present(Record &r, int k);
// A fresh buffer of `count` elements in slot 0 of the entry (the old one freed).
void *new_buffer(InfoBuffer *info, int entry, int count, int elementSize);
void dim_switches(int panel, int dimmed);

// Steps 9 to 16 of the stored source over the entries the list built:
// time axis, interval, channels and differences from "TransData_Tmp",
// absent ones hidden, the raw block and the loaded interval freed. -1,
// nothing read, when the block is shorter than the rows it announces.
int stored_entries(InfoBuffer *info, const Record &r, bool loading, int panel);

// The online half: labels from the panels, entries from the read slots.
int online_read(void **slots, int channels);

}  // namespace tn
