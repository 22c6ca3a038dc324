// Sums over the selected feeders into the prepared "Line" entries, in
// place: the member entries and the sum entries hold the same record count.
#include "m4_sums.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "m4_derivations.h"
#include "shell/shell_standins.h"
#include "shell/vlm695.h"

// Adds up the selected feeders of a prepared buffer and writes the results over the "Line"
// entries. The selection is shared state that stays in force between calls until new flags replace
// it. Entries are found by the start of their text, and index 0 stands for "not found" throughout.
// Current, powers and energies are summed per slot and record; power factor and cos phi are not
// summed but computed from the finished sums of P, Q and S, which therefore have to come first.
int m4_sum_selection[kM4SumFeeders];

namespace {
enum { kQuadrat = 1, kSkalar = 10, kIntegral = 16 };

// The values of one slot, or null for index 0, a slot the entry lacks, elements not 4 bytes wide
// or missing data.
float *values(InfoBuffer *buffer, int entry, int s) {
  if (entry <= 0 || entry >= buffer->entry_count || s >= kInfoBufferSlots) return nullptr;
  const InfoBufferEntry &e = buffer->entries[entry];
  if (s >= e.slot_count || e.slots[s].element_size != 4) return nullptr;
  return static_cast<float *>(e.slots[s].data);
}
// Checks nothing; call it only after values has returned data for the same slot.
int count(const InfoBuffer *buffer, int entry, int s) { return buffer->entries[entry].slots[s].count; }

void sum_quantity(InfoBuffer *buffer, const char *member, const char *line) {
  // Zero stays for a feeder that is unselected or not found, and add_buf passes over it.
  unsigned short members[kM4SumFeeders] = {};
  for (int k = 0; k < kM4SumFeeders; k++) {
    if (!m4_sum_selection[k]) continue;
    char feeder[16];
    if (k == 0)
      std::snprintf(feeder, sizeof feeder, "Trafo");
    else
      std::snprintf(feeder, sizeof feeder, "Abgang %d", k);
    find_infobuf(buffer, member, "", feeder, &members[k]);
  }
  unsigned short target = 0;
  find_infobuf(buffer, line, "", "", &target);
  if (target) add_buf(buffer, members, target);
}
}  // namespace

int get_summe_abgang(int feeder) {
  return feeder >= 0 && feeder < kM4SumFeeders ? m4_sum_selection[feeder] : 0;
}

// Looks for the first entry whose text starts with prefix, name, a blank and feeder. Index 0 is
// never searched and a miss leaves *index untouched, with the same return value, so the caller
// must preset it to 0. "Abgang 1" also begins "Abgang 10"; the right entry is found because the
// lower feeder is stored first.
int find_infobuf(const InfoBuffer *buffer, const char *name, const char *prefix, const char *feeder,
                 unsigned short *index) {
  if (!buffer || !name || !index) return 0;
  char wanted[128];
  std::snprintf(wanted, sizeof wanted, "%s%s %s", prefix ? prefix : "", name, feeder ? feeder : "");
  const size_t length = std::strlen(wanted);
  for (int e = 1; e < buffer->entry_count && e < kInfoBufferEntries; e++)
    if (std::strncmp(buffer->entries[e].text, wanted, length) == 0) {
      *index = static_cast<unsigned short>(e);
      return 0;
    }
  return 0;
}

// Each slot is cleared before adding, so a repeated call replaces the old sum. A slot without any
// usable member ends as zeros.
int add_buf(InfoBuffer *buffer, const unsigned short *members, int target) {
  if (!buffer || !members || target <= 0 || target >= buffer->entry_count) return 0;
  const int subValues = buffer->entries[target].slot_count;
  for (int s = 0; s < subValues; s++) {
    float *out = values(buffer, target, s);
    if (!out) continue;
    const int n = count(buffer, target, s);
    for (int k = 0; k < n; k++) out[k] = 0.0f;
    for (int m = 0; m < kM4SumFeeders; m++) {
      const float *in = values(buffer, members[m], s);
      // A member with fewer records than the target is left out whole, as reading on would pass
      // its end.
      if (!members[m] || !in || count(buffer, members[m], s) < n) continue;
      const int type = buffer->entries[members[m]].eval_type;
      if (type == kSkalar || type == kIntegral)
        for (int k = 0; k < n; k++) out[k] += in[k];
      else if (type == kQuadrat)
        for (int k = 0; k < n; k++) out[k] += std::sqrt(in[k]);
    }
  }
  return 0;
}

// Mode 0 gives the power factor, any other mode cos phi. The target is zero wherever P, Q or S is
// missing or too short. Example: sums P = 6, Q = 0, S = 10 give a power factor of 0.6 but a cos
// phi of 1.
int add_buf_cosphi(InfoBuffer *buffer, int mode, int p, int q, int s, int target) {
  if (!buffer || target <= 0 || target >= buffer->entry_count) return 0;
  const int formula = CheckPowerFactorFormula(0);
  const int subValues = buffer->entries[target].slot_count;
  for (int v = 0; v < subValues; v++) {
    float *out = values(buffer, target, v);
    if (!out) continue;
    const int n = count(buffer, target, v);
    for (int k = 0; k < n; k++) out[k] = 0.0f;
    const float *pv = values(buffer, p, v), *qv = values(buffer, q, v), *sv = values(buffer, s, v);
    if (!pv || !qv || !sv || count(buffer, p, v) < n || count(buffer, q, v) < n || count(buffer, s, v) < n)
      continue;
    for (int k = 0; k < n; k++) out[k] = mode == 0 ? m4_lambda(pv[k], qv[k], sv[k], formula) : m4_cosphi(pv[k], qv[k]);
  }
  return 0;
}

// Null flags keep the present selection, and a null buffer only stores the new one. Flags must
// hold kM4SumFeeders values.
int Summe_actual(InfoBuffer *buffer, const int *flags) {
  if (flags)
    for (int k = 0; k < kM4SumFeeders; k++) m4_sum_selection[k] = flags[k] ? 1 : 0;
  if (!buffer) return 0;
  sum_quantity(buffer, "I rms 1N", "I rms Line NoName");
  sum_quantity(buffer, "P rms 1N", "P rms Line NoName");
  sum_quantity(buffer, "Q rms 1N", "Q rms Line NoName");
  sum_quantity(buffer, "S rms 1N", "S rms Line NoName");
  unsigned short p = 0, q = 0, s = 0, lambda = 0, cosphi = 0;
  // The sums just written serve as sources here; one that is not found stays 0 and makes both
  // quotients zero.
  find_infobuf(buffer, "P rms Line NoName", "", "", &p);
  find_infobuf(buffer, "Q rms Line NoName", "", "", &q);
  find_infobuf(buffer, "S rms Line NoName", "", "", &s);
  find_infobuf(buffer, "Lambda rms Line NoName", "", "", &lambda);
  find_infobuf(buffer, "CosPhi rms Line NoName", "", "", &cosphi);
  if (lambda) add_buf_cosphi(buffer, 0, p, q, s, lambda);
  if (cosphi) add_buf_cosphi(buffer, 1, p, q, s, cosphi);
  sum_quantity(buffer, "W rms 1N", "W rms Line NoName");
  sum_quantity(buffer, "Wq rms 1N", "Wq rms Line NoName");
  return 0;
}
