/*
 * Turns a file-type kind into seconds per record from keys of the opened definition. A key whose
 * read returns nonzero takes a default, and second-generation devices get their own rules for the
 * kinds MW and RND.
 */
#include "interval_length.h"

#include "definition/def_registry.h"

namespace {
enum { kTD = 1, kTL = 2, kTSH = 3, kTVS = 5, kMW = 6, kRND = 9, kM4 = 11 };
const int kSecondGeneration = 4;  // "DeviceType" of a second-generation recorder

int int_key(const char *key, int fallback) {
  int value = fallback;
  if (get_int(key, 1, &value) != 0) value = fallback;
  return value;
}

float float_key(const char *key, float fallback) {
  float value = fallback;
  if (get_float(key, 1, &value) != 0) value = fallback;
  return value;
}

// The second generation records averages over fixed times only.
float snapped(float seconds) {
  // The limits lie between the fixed times, so a computed value that is slightly off still lands
  // on its step; from 1.6 s on the result is 3 s.
  if (seconds < 0.015f) return 0.01f;
  if (seconds < 0.11f) return 0.02f;
  if (seconds < 1.6f) return 0.2f;
  return 3.0f;
}
}  // namespace

float GetIntervalLength(int kind) {
  const int device = int_key("DeviceType", 0);
  const float nominal = float_key("nominalFreq", 50.0f);
  switch (kind) {
    case kTD: return 86400.0f;
    case kTL: return static_cast<float>(int_key("TLinterval", 0));
    case kTSH: return 600.0f;
    case kTVS: return float_key("HarmInterval2k", 3.0f);
    case kMW: {
      // On a second-generation device a MeanInterval of 2048 gives 2048 / 10240 = 0.2 s, which
      // snapped keeps.
      const float divisor = device == kSecondGeneration ? 10240.0f : 128.0f * nominal;
      float seconds = static_cast<float>(int_key("MeanInterval", 0)) / divisor;
      return device == kSecondGeneration ? snapped(seconds) : seconds;
    }
    case kRND: {
      float seconds = static_cast<float>(int_key("RundInterval", 2048)) / float_key("RuMittfreq", 187.3f);
      if (device == kSecondGeneration) seconds = float_key("RundInterval2k", seconds);
      return seconds;
    }
    case kM4:
      // Any nominal frequency other than exactly 50 takes the divisor 1920.
      return static_cast<float>(int_key("MeanInterval", 0)) / (nominal == 50.0f ? 1600.0f : 1920.0f);
    default: return 0.0f;
  }
}
