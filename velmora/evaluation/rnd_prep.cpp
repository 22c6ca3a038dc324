/*
 * Prepares the ripple-control evaluation: the common frame fills the buffer's entries, then
 * "Lambda" and its status words are derived in place from "Urms", "Irms" and "P". Both derivations
 * reach the slots through one bounds-checked accessor, so slots of unequal length end the work
 * early instead of being read past their end.
 */
#include "rnd_prep.h"

#include <cmath>
#include <cstdint>

#include "cvi_userint.h"
#include "prep_frame.h"

namespace {
// Records of slot k of an entry, bounded by the bytes it holds.
template <typename T>
T *slot_data(InfoBuffer *b, int e, int k, long n) {
  if (e < 0 || k >= b->entries[e].slot_count || k >= kInfoBufferSlots) return nullptr;
  const InfoBufferSlot &slot = b->entries[e].slots[k];
  // The limit counts whole values of T in the slot's bytes: 10 records of 2 bytes hold 5 floats,
  // so n = 5 gives null although the slot has 10 records.
  if (!slot.data || n >= static_cast<long>(slot.count) * slot.element_size / static_cast<long>(sizeof(T)))
    return nullptr;
  return static_cast<T *>(slot.data);
}

long records_of(const InfoBuffer *b, int e, int k) { return b->entries[e].slots[k].count; }

// The signal's active power over its apparent power; Urms and Irms hold squares.
void derive_lambda(InfoBuffer *b) {
  const int eL = GetInfoBufferFromEvaluationName(b, "Lambda");
  if (eL < 0) return;
  const int eU = GetInfoBufferFromEvaluationName(b, "Urms");
  const int eI = GetInfoBufferFromEvaluationName(b, "Irms");
  const int eP = GetInfoBufferFromEvaluationName(b, "P");
  if (eU < 0 || eI < 0 || eP < 0) {
    // Without all three inputs the Lambda values stay as they are and only the entry's text is
    // updated.
    update_auswertname(b->entries[eL].text, 1);
    return;
  }
  for (int k = 0; k < b->entries[eL].slot_count && k < kInfoBufferSlots; k++)
    for (long n = 0; n < records_of(b, eL, k); n++) {
      float *L = slot_data<float>(b, eL, k, n);
      const float *U = slot_data<float>(b, eU, k, n), *I = slot_data<float>(b, eI, k, n);
      const float *P = slot_data<float>(b, eP, k, n);
      // This leaves only the current slot; its remaining records keep their values and the next
      // slot is still tried.
      if (!L || !U || !I || !P) break;
      // Both factors are squares, so one root of the product gives U times I: 52900 and 4 give
      // 460, and P = -230 then yields 0.5, the sign being dropped.
      const float apparent = std::sqrt(U[n] * I[n]);
      // Without signal there is no ratio: 0 rather than infinity.
      L[n] = apparent > 0.0f ? std::fabs(P[n]) / apparent : 0.0f;
    }
}

void derive_lambda_status(InfoBuffer *b) {
  const int sL = GetInfoBufferStatusFromEvaluationName(b, "Lambda");
  if (sL < 0) return;
  const int inputs[] = {GetInfoBufferStatusFromEvaluationName(b, "Urms"),
                        GetInfoBufferStatusFromEvaluationName(b, "Irms"),
                        GetInfoBufferStatusFromEvaluationName(b, "P")};
  for (int input : inputs)
    if (input < 0) {
      update_auswertname(b->entries[sL].text, 1);
      return;
    }
  for (int k = 0; k < b->entries[sL].slot_count && k < kInfoBufferSlots; k++)
    for (long n = 0; n < records_of(b, sL, k); n++) {
      uint32_t *out = slot_data<uint32_t>(b, sL, k, n);
      if (!out) break;
      uint32_t word = 0;
      // An input too short for record n adds no bits, whereas the value derivation stops there.
      for (int input : inputs)
        if (const uint32_t *in = slot_data<uint32_t>(b, input, k, n)) word |= in[n];
      out[n] = word;
    }
}
}  // namespace

int rnd_prep(InfoBuffer *buffer, int kind, double begin, double end, int mode) {
  if (!buffer) return -1;
  // The header texts carry the signal frequency only where data are shown.
  const int rippleHeader = mode == 0 || mode == -2 ? 1 : 0;
  PrepFrameOptions options = {"VarList_RND.csv", 0, 0, rippleHeader, 0, 0, 0, 0};
  PrepFrame frame;
  if (PrepFrame_Begin(&frame, buffer, &options, kind, begin, end, mode) != 0) {
    SetWaitCursor(0);
    return -1;
  }
  derive_lambda(buffer);
  derive_lambda_status(buffer);
  PrepFrame_End(&frame, buffer);
  SetWaitCursor(0);
  return 0;
}
