#include "day_bins.h"

#include <cmath>
#include <string>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "interval_length.h"
#include "shell/messages.h"

namespace {
enum { kTL = 2, kTSH = 3, kM4 = 11 };
const int kSecondsPerDay = 86400;
const int kTshBins = 144;
const int kTlIntervalWithoutKey = 3600;
}  // namespace

unsigned day_interval_seconds(int kind) {
  const float seconds = GetIntervalLength(kind);
  return seconds > 0.0f && std::isfinite(seconds) ? static_cast<unsigned>(seconds) : 0u;
}

int day_bins(int kind, float boxTitle, float boxText) {
  switch (kind) {
    case kTSH: return kTshBins;
    case kTL: {
      int seconds = kTlIntervalWithoutKey;
      if (get_int("TLinterval", 1, &seconds) != 0) seconds = kTlIntervalWithoutKey;
      // 0 would divide by zero, more than a day gives no bin.
      if (seconds <= 0 || seconds > kSecondsPerDay) return -1;
      return kSecondsPerDay / seconds;
    }
    case kM4: {
      // The untruncated interval, so that the bins agree with the 24-hour
      // axis at every nominal frequency.
      const double interval = GetIntervalLength(kind);
      const double bins = interval > 0.0 ? std::round(kSecondsPerDay / interval) : HUGE_VAL;
      if (!(bins <= kSecondsPerDay) || bins < 1.0) {
        const std::string title = LRST(boxTitle);
        const std::string text = LRST(boxText);
        MessagePopup(title.c_str(), text.c_str());
        return -1;
      }
      return static_cast<int>(bins);
    }
    default: return -1;
  }
}
