// Long-term flicker: Plt = cube root of the mean of the cubes of 12 Pst values,
// either of separate blocks (aligned to even two hours with averaging option 2)
// or sliding, one per Pst value. A block or window holding a flagged Pst
// yields no Plt.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "cvi_userint.h"
#include "en50160_common.h"
#include "en50160_services.h"
#include "en50160_tally.h"
#include "evaluation/time_base_offset.h"
#include "shell/custom_memory.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

namespace {

// Twelve steps of 600 s make the 7200 s of two hours, so these three values have to change
// together.
enum { kBlock = 12, kStep = 600, kTwoHours = 7200, kFlickerPageButton = 10 };
const double kThird = 1.0f / 3.0f;  // single precision, as the figures were always computed

// Points into the record's slot arrays and owns nothing. status stays null while exclusion is off,
// and n is a record count that is valid in each array in use.
struct Phase {
  const float *pst = nullptr;
  const std::uint32_t *status = nullptr;
  int n = 0;
};

// A slot passes as a header when it holds exactly kEn50160HeaderBytes one-byte elements; otherwise
// the result is null. The range check lets callers pass the negative index of a group that was not
// found.
const en50160_variable_header *headerAt(const en50160_bufstruct *slots, int group) {
  if (group < 0 || group >= kEn50160Slots) return nullptr;
  const en50160_bufstruct &s = slots[group];
  if (!s.data || s.count != kEn50160HeaderBytes || s.elementSize != 1) return nullptr;
  return static_cast<const en50160_variable_header *>(s.data);
}

// Array c of a group lies c slots behind the header's firstSlot. A missing header, a place past
// the slot table and a slot without data all give null, so callers have one test to make.
const en50160_bufstruct *dataSlot(const en50160_bufstruct *slots, int group, int c) {
  const en50160_variable_header *h = headerAt(slots, group);
  if (!h || h->firstSlot + c >= kEn50160Slots) return nullptr;
  const en50160_bufstruct *s = &slots[h->firstSlot + c];
  return s->data ? s : nullptr;
}

// Capped at three because the output arrays have three entries. Without a valid header the count
// is 0 and the phase loops do nothing.
int phaseCount(const en50160_bufstruct *slots, int group) {
  const en50160_variable_header *h = headerAt(slots, group);
  return h ? (h->dataSlots < 3 ? h->dataSlots : 3) : 0;
}

// Exclusion stays off for every phase when one phase of the status group has no array.
bool exclusionOffFor(const en50160_bufstruct *slots, int statusGroup, int phases, int exclusionOff) {
  if (exclusionOff || !headerAt(slots, statusGroup)) return true;
  for (int c = 0; c < phases; ++c) {
    if (!dataSlot(slots, statusGroup, c)) return true;
  }
  return false;
}

// Common set-up of both routines: the phase's arrays and values.
bool preparePhase(const en50160_bufstruct *slots, int pstGroup, int timeGroup, int statusGroup, bool off, int c,
                  float *plt[3], float *pst[3], int *times[3], Phase *phase, const std::uint32_t **stamps) {
  const en50160_bufstruct *p = dataSlot(slots, pstGroup, c);
  const en50160_bufstruct *t = dataSlot(slots, timeGroup, 0);
  if (!p || !t) return false;
  phase->pst = static_cast<const float *>(p->data);
  // The shorter array sets n, so one index is valid for values and stamps; a shorter status array
  // lowers it again below.
  phase->n = p->count < t->count ? p->count : t->count;
  *stamps = static_cast<const std::uint32_t *>(t->data);
  if (!off) {
    // No null test is needed here: exclusionOffFor has already found this array for each phase,
    // otherwise off would be set.
    const en50160_bufstruct *s = dataSlot(slots, statusGroup, c);
    phase->status = static_cast<const std::uint32_t *>(s->data);
    if (s->count < phase->n) phase->n = s->count;
  }
  if (phase->n < 0) phase->n = 0;
  // This is the record's own array, which the caller must not free. plt and times are allocated
  // for the caller, who has to free them.
  pst[c] = const_cast<float *>(phase->pst);
  // An empty phase still asks for one element rather than none. Otherwise n elements are enough,
  // as both routines write at most one Plt per Pst.
  unsigned room = phase->n > 0 ? static_cast<unsigned>(phase->n) : 1u;
  plt[c] = static_cast<float *>(callocmy(room, sizeof(float)));
  times[c] = static_cast<int *>(callocmy(room, sizeof(int)));
  if (!plt[c] || !times[c]) {
    freeNULL(&plt[c]);
    freeNULL(&times[c]);
    return false;
  }
  return true;
}

// Twelve Pst of 0.5 sum to 12 * 0.125 = 1.5, which gives a mean of 0.125 and a Plt of 0.5.
float plt(double sumOfCubes) { return static_cast<float>(std::pow(sumOfCubes / 12.0, kThird)); }

}  // namespace

int Flicker_LangZeit_NichtGleitend(const en50160_bufstruct *slots, const char *, int pstGroup, int timeGroup,
                                   int statusGroup, int exclusionOff, float *plt_[3], float *pst[3], int *times[3],
                                   int counts[3]) {
  int phases = phaseCount(slots, pstGroup);
  bool off = exclusionOffFor(slots, statusGroup, phases, exclusionOff);
  bool aligned = GetPltAveraging() == 2;
  std::uint32_t boundary = 0;
  if (aligned) {
    double begin = 0.0, end = 0.0;
    EN50160_CompareTimepan(nullptr, &begin, &end);
    EN50160_SetTimeToEvenTwoHours(&begin, &end);
    // The first Pst of an aligned block is stamped one step after the even hour: for the block
    // from 00:00 to 02:00 that is 00:10, and the twelfth value then carries 02:00. The offset
    // brings the boundary to the time base of the stamps it is compared with.
    boundary = static_cast<std::uint32_t>(begin) - static_cast<std::uint32_t>(UNC_TIME_OFFS) + kStep;
  }
  for (int c = 0; c < phases; ++c) {
    counts[c] = 0;
    Phase ph;
    const std::uint32_t *t = nullptr;
    if (!preparePhase(slots, pstGroup, timeGroup, statusGroup, off, c, plt_, pst, times, &ph, &t)) continue;
    int j = 0;
    if (aligned) {
      std::uint32_t b = boundary;
      // The search ends at a stamp that equals a boundary. If none is found, fewer than twelve
      // records remain and the block loop below does not run.
      while (ph.n - j >= kBlock) {
        if (t[j] > b) {
          // Step to the first boundary past the stamp (the stamp may equal none).
          std::uint32_t steps = (t[j] - b) / kTwoHours + 1;
          b += steps * kTwoHours;
        }
        if (t[j] == b) break;
        ++j;
      }
    }
    int position = 0;
    bool gapExempt = true;  // the very first value, and the first one after a gap ran past a block
    // Stopping below twelve records loses no Plt: a block needs twelve values, and one that opens
    // at a later position cannot reach that number anyway.
    while (ph.n - j >= kBlock) {
      double sum = 0.0;
      int taken = 0;
      bool flagged = false;
      bool overran = false;
      for (int i = position; i < kBlock; ++i) {
        if (!gapExempt) {
          std::uint32_t gap = t[j] - t[j - 1];
          // Missing records leave their positions empty. A gap of 1800 s skips 1800 / 600 - 1 = 2
          // positions, while a gap of up to 1199 s skips none.
          if (gap > kStep) i += static_cast<int>(gap / kStep) - 1;
        }
        gapExempt = false;
        if (i >= kBlock) {
          // The record belongs to a later block: it opens the next one at its
          // own position, and its gap is not counted twice. A gap longer than
          // a block leaves whole blocks empty.
          overran = true;
          // With i at 10, a gap of 3000 s gives 10 + 4 = 14, so the next block opens at position
          // 2. j is not advanced; the next pass takes this same record without a gap test, which
          // keeps the loop moving.
          position = i % kBlock;
          gapExempt = true;
          break;
        }
        bool counts_ = off || !ph.status || (ph.status[j] & kEn50160ExcludedBit) == 0;
        if (counts_) {
          double p = ph.pst[j];
          sum += p * p * p;
          ++taken;
        } else {
          flagged = true;
        }
        ++j;
      }
      if (!overran) position = 0;
      if (taken == kBlock && !flagged) {
        plt_[c][counts[c]] = plt(sum);
        times[c][counts[c]] = static_cast<int>(t[j - 1]);
        ++counts[c];
      }
    }
  }
  return 0;
}

// Keeps the last twelve cubes in a ring and tries for a Plt after every record. The window counts
// records and does not look at the time between them.
int Flicker_LangZeit_Gleitend(const en50160_bufstruct *slots, int pstGroup, int timeGroup, int statusGroup,
                              int exclusionOff, float *plt_[3], float *pst[3], int *times[3], int counts[3]) {
  int phases = phaseCount(slots, pstGroup);
  bool off = exclusionOffFor(slots, statusGroup, phases, exclusionOff);
  for (int c = 0; c < phases; ++c) {
    counts[c] = 0;
    Phase ph;
    const std::uint32_t *t = nullptr;
    if (!preparePhase(slots, pstGroup, timeGroup, statusGroup, off, c, plt_, pst, times, &ph, &t)) continue;
    double cube[kBlock] = {0};
    std::uint32_t status[kBlock] = {0};
    int w = 0;
    for (int j = 0; j < ph.n; ++j) {
      double p = ph.pst[j];
      cube[w] = p * p * p;
      status[w] = off || !ph.status ? 0 : ph.status[j];
      w = (w + 1) % kBlock;
      double sum = 0.0;
      int i = 0;
      // The sum runs in storage order, which does not matter for a mean. After a first Pst of 0.5
      // the other eleven positions are filled with its cube, so that record already gives a Plt of
      // 0.5; later records overwrite the copies one by one.
      for (; i < kBlock; ++i) {
        // Positions not yet filled (or a Pst of exactly 0) take the value before them.
        if (cube[i] == 0.0 && i > 0) {
          cube[i] = cube[i - 1];
          status[i] = status[i - 1];
        }
        if (!off && (status[i] & kEn50160ExcludedBit)) break;
        sum += cube[i];
      }
      // A flagged value stays in the ring until the twelfth record after it overwrites it, so its
      // own record and the next eleven give no Plt.
      if (i < kBlock) continue;
      plt_[c][counts[c]] = plt(sum);
      times[c][counts[c]] = static_cast<int>(t[j]);
      ++counts[c];
    }
  }
  return 0;
}

int flicker_kernTallybox(en50160_datastruct *record, int counted[3], float share[3], float p95[3], float maximum[3],
                         std::uint32_t timeOfMaximum[3], int quiet) {
  // Cleared before the early return below, which leaves p95, maximum and timeOfMaximum as the
  // caller passed them.
  for (int c = 0; c < 3; ++c) {
    counted[c] = 0;
    share[c] = 0.0f;
  }
  float limit = 0.0f;
  bool limitRead = EN50160_ReadLimit("Plt", &limit);
  int timeGroup = EN50160_FindGroup(record, "TimeEN ", 7);
  int pstGroup = EN50160_FindGroup(record, "Pst ", 4);
  int statusGroup = EN50160_FindGroup(record, "Status_Pst_32 ", 14);
  if (timeGroup < 0 || pstGroup < 0) return 0;

  float *plt[3] = {nullptr, nullptr, nullptr}, *pst[3] = {nullptr, nullptr, nullptr};
  int *times[3] = {nullptr, nullptr, nullptr};
  int option = GetPltAveraging();
  int off = statusGroup < 0 ? 1 : 0;
  // Options 0 and 2 both use separate blocks; the routine reads the option again to decide on the
  // alignment. Other values select the sliding window.
  if (option == 0 || option == 2) {
    Flicker_LangZeit_NichtGleitend(record->slots, record->fileId, pstGroup, timeGroup, statusGroup, off, plt, pst,
                                   times, counted);
  } else {
    Flicker_LangZeit_Gleitend(record->slots, pstGroup, timeGroup, statusGroup, off, plt, pst, times, counted);
  }
  if (!quiet && (counted[0] == 0 || counted[1] == 0 || counted[2] == 0)) {
    char title[kMessageResultSize];
    std::strncpy(title, LRST(54.018f), sizeof title - 1);
    title[sizeof title - 1] = '\0';
    MessagePopup(title, LRST(54.019f));
  }
  int phases = EN50160_Phases(record, pstGroup);
  // A phase of the record without a Plt gets the marker kEn50160NoPlt in place of figures, so
  // callers must test for it before using them.
  for (int c = 0; c < phases; ++c) {
    if (counted[c] == 0) share[c] = p95[c] = maximum[c] = kEn50160NoPlt;
  }
  int rc = 0;
  if (counted[0] == 0 && counted[1] == 0 && counted[2] == 0) {
    SetCtrlAttribute(record->panel, kFlickerPageButton, ATTR_DIMMED, 1);
    SetWaitCursor(0);
    rc = -1;
  } else {
    for (int c = 0; c < phases; ++c) {
      if (counted[c] <= 0) continue;
      int inside = 0;
      maximum[c] = 0.0f;
      // Starting with the first stamp gives a valid time even when no Plt exceeds the initial
      // maximum of 0.
      timeOfMaximum[c] = static_cast<std::uint32_t>(times[c][0]);
      for (int i = 0; i < counted[c]; ++i) {
        if (plt[c][i] <= limit) ++inside;
        if (plt[c][i] > maximum[c]) {
          maximum[c] = plt[c][i];
          timeOfMaximum[c] = static_cast<std::uint32_t>(times[c][i]);
        }
      }
      // An unreadable "Plt" leaves the share as cleared at entry.
      share[c] = limitRead ? EN50160_Share(inside, counted[c]) : 0.0f;
      p95[c] = MessWert95Ermitteln(plt[c], counted[c], 95.0f, 0);
      // Keeps the reported 95 % value from exceeding the reported maximum.
      if (p95[c] > maximum[c]) p95[c] = maximum[c];
    }
    if (!limitRead) {
      EN50160_LogUnreadableLimit(record, "Plt");
      rc = kEn50160LimitUnreadable;
    }
  }
  // Reached on the path without any Plt as well. pst is left alone because it points into the
  // record.
  for (int c = 0; c < 3; ++c) {
    freeNULL(&plt[c]);
    freeNULL(&times[c]);
  }
  return rc;
}
