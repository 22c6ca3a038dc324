// Shared conventions of the kernels.
#include "en50160_common.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "cvi_analysis.h"
#include "definition/def_registry.h"

namespace {

// Keyed by the record's address, not its contents: a new report in the same memory would stay
// silent about its limits unless EN50160_ForgetLoggedLimits ran first.
std::set<std::pair<const en50160_datastruct *, std::string>> g_logged;

}  // namespace

En50160Status EN50160_StatusOf(const en50160_datastruct *record, const char *name, int compared, int slotsUsed,
                               int from) {
  En50160Status status;
  int group = EN50160_FindGroup(record, name, compared, from);
  if (group < 0) return status;
  if (slotsUsed > 3) slotsUsed = 3;
  for (int c = 0; c < slotsUsed; ++c) {
    const en50160_bufstruct *slot = EN50160_GroupSlot(record, group, c);
    // A fresh status drops the words already collected, so one missing slot switches exclusion off
    // for the other phases too.
    if (!slot) return En50160Status();
    status.words[c] = EN50160_Values<std::uint32_t>(slot);
    status.counts[c] = slot->count;
  }
  status.off = false;
  return status;
}

bool EN50160_Counts(const En50160Status &status, int c, int j) {
  if (status.off || c < 0 || c > 2 || !status.words[c] || j >= status.counts[c]) return true;
  return (status.words[c][j] & kEn50160ExcludedBit) == 0;
}

float EN50160_Share(double inside, double counted) {
  // With 2 inside of 3 counted, 2 / 0.03 is 66.666..., which becomes 6667 after scaling and
  // rounding, then 66.67. The count is a divisor and must not be zero.
  double p = inside / (counted / 100.0);
  return static_cast<float>(RoundRealToNearestInteger(100.0 * p) / 100.0);
}

int EN50160_ReadLimits(const char *key, int n, float *values) {
  float read[64];
  if (n > 64) n = 64;
  // NaN marks the places get_float did not fill. The count below stops at the first one, so 1.5,
  // NaN, 3.0 yields one value and the 3.0 is ignored.
  for (int i = 0; i < n; ++i) read[i] = NAN;
  int rc = get_float(key, n, read);
  if (rc == 2) return 0;
  int got = 0;
  while (got < n && !std::isnan(read[got])) {
    values[got] = read[got];
    ++got;
  }
  return got;
}

bool EN50160_ReadLimit(const char *key, float *value) { return EN50160_ReadLimits(key, 1, value) == 1; }

void EN50160_LogUnreadableLimit(const en50160_datastruct *record, const char *key) {
  if (!g_logged.insert({record, key}).second) return;
  std::fprintf(stderr, "EN 50160: limit \"%s\" unreadable in the measurement definition; its criterion is left out\n",
               key);
}

void EN50160_ForgetLoggedLimits(const en50160_datastruct *record) {
  for (auto it = g_logged.begin(); it != g_logged.end();) {
    if (it->first == record) {
      // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
      it = g_logged.erase(it);
    } else {
      ++it;
    }
  }
}

int EN50160_Phases(const en50160_datastruct *record, int headerSlot) {
  const en50160_variable_header *h = EN50160_Header(record, headerSlot);
  if (!h) return 0;
  return h->dataSlots < 3 ? h->dataSlots : 3;
}

int EN50160_SensorNumber(const char *identifier) {
  if (!identifier) return -1;
  int n = -1;
  // Looks at bytes 128 and 129 only: " 3" gives 3, while "9" in the first place ends the search
  // and is rejected below.
  for (int i = kEn50160SensorIdRoom - 2; i < kEn50160SensorIdRoom; ++i) {
    if (identifier[i] >= '0' && identifier[i] <= '9') {
      n = identifier[i] - '0';
      break;
    }
    if (identifier[i] != ' ') break;
  }
  return n >= 1 && n <= 8 ? n : -1;
}
