#include "power_factor_compare.h"

#include "shell/vlm695.h"

bool pf_scaling_on(void) { return g_CosPhiSkalierung == 1; }

float pf_compare_value(float v, bool on) {
  if (!on) return v;
  return v < 0.0f ? -1.0f - v : 1.0f - v;
}

float pf_compare_accumulator(float a, bool on) {
  if (!on) return a;
  if (a == kPfMinimumStart) return 1.0f;
  if (a == kPfMaximumStart) return -1.0f;
  return pf_compare_value(a, on);
}

// For power factors (-1 to 1) c keeps the sign and undoes itself:
// -1 - (-1 - v) = v, 1 - (1 - v) = v.
float pf_map_back(float mean, bool on) { return pf_compare_value(mean, on); }

float pf_empty_value(bool on) { return on ? 1.0f : 0.0f; }
