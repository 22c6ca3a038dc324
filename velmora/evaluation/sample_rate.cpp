/*
 * Turns the stored sampling period into a frequency; a reading that cannot be used gives the
 * default rate instead.
 */
#include "sample_rate.h"

#include <cmath>

#include "slot_values.h"

double sample_rate(const InfoBuffer *buffer, bool asDouble) {
  const int e = GetInfoBufferFromEvaluationName(buffer, "Sampletime");
  if (e < 0) return kDefaultSampleRate;
  const InfoBufferSlot &slot = entry_slot(buffer, e, 0);
  double period = 0.0;
  if (asDouble) {
    if (slot.element_size < 8 || !slot_value<double>(slot, 0, &period)) return kDefaultSampleRate;
  } else {
    float value = 0.0f;
    if (slot.element_size < 4 || !slot_value<float>(slot, 0, &value)) return kDefaultSampleRate;
    period = value;
  }
  // The negated comparison rejects NaN as well as zero and negative periods; infinity needs the
  // second test.
  if (!(period > 0.0) || !std::isfinite(period)) return kDefaultSampleRate;
  return 1.0 / period;
}
