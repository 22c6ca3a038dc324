#include "signal_frequency.h"

#include <cstdio>

#include "shell/custom_dsp.h"

namespace {
enum { kSignalSamples = 4096 };

// The first float of an entry's first slot, or null when the slot holds
// none: a slot of narrower values holds fewer bytes than a float.
const float *first_value(const InfoBuffer *buffer, int entry) {
  if (entry < 0) return nullptr;
  const InfoBufferSlot &slot = buffer->entries[entry].slots[0];
  const bool holds = slot.data && slot.count > 0 && slot.element_size >= static_cast<int32_t>(sizeof(float));
  return holds ? static_cast<const float *>(slot.data) : nullptr;
}
}  // namespace

int SignallingVoltageFrequency(const InfoBuffer *buffer, char *text) {
  if (!text) return 0;
  double frequency = 0.0;
  if (buffer) {
    const float *period = first_value(buffer, GetInfoBufferFromEvaluationName(buffer, "tmp_sampletime "));
    const float *centre = first_value(buffer, GetInfoBufferFromEvaluationName(buffer, "tmp_RuMittfreq "));
    const float *band = first_value(buffer, GetInfoBufferFromEvaluationName(buffer, "tmp_RuBandBreite "));
    const int count = GetInfoBufferFromEvaluationName(buffer, "tmp_NrofRund ");
    const int samples = GetInfoBufferFromEvaluationName(buffer, "tmp_xtheader ");
    // The search reads a whole block of samples: a shorter slot is as good as missing.
    const InfoBufferSlot *raw = samples >= 0 ? &buffer->entries[samples].slots[0] : nullptr;
    const bool haveSamples = raw && raw->data &&
                             static_cast<long>(raw->count) * raw->element_size >= kSignalSamples * 2L;
    if (period && centre && band && count >= 0 && haveSamples && *period > 0.0f)
      frequency = getfreq1(static_cast<const short *>(raw->data), 1.0 / *period, *band, *centre);
    else if (centre)
      frequency = *centre;
  }
  std::snprintf(text, 16, "%.1f", frequency);
  return 0;
}
