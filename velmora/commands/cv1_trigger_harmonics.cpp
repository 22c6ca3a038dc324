// Harmonic triggers: THD, interharmonic distortion and the orders 2 to 50 of
// the three voltages of system 1 (first group) and of the three channels of
// the second base (the currents, or the voltages of system 2), one level
// trigger per measured phase and threshold set. The harmonics capabilities
// deliver squares, so thresholds are squared.
#include "cv1_trigger_translation.h"
#include "translator/def_scan.h"

namespace {

// The recorder falls back below the threshold at 80 % of it.
const double kHysteresis = 1.0 - 0.8 * 0.8;

struct HarmonicKind {
  int capability;
  int code;
};
// By threshold index (0 THD, 1 interharmonic distortion, 2 the orders).
const HarmonicKind kAbsolute[3] = {{165, 251}, {166, 252}, {56, 200}};
const HarmonicKind kRelative[3] = {{140, 51}, {145, 52}, {160, 0}};

void add_group(TriggerTranslation &t, int index, double threshold, bool absolute, int first_channel, int first_key) {
  const HarmonicKind &kind = (absolute ? kAbsolute : kRelative)[index < 2 ? index : 2];
  const int code = index < 2 ? kind.code : kind.code + index;
  const double amount = threshold * threshold;
  for (int p = 0; p < 3; p++) {
    const int channel = first_channel + p;
    if (def_get_ch_hw_cnt(t.table, channel) == 0) continue;
    EventTrigger row{kTrigLevel, channel, kind.capability};
    row.sub0 = index < 2 ? 0 : index;
    row.flags = absolute ? 0 : kFlagRelative;
    row.condition = {TriggerCondition::kLevel, amount, amount * kHysteresis, 1};
    row.entity = (first_key + p) * 65536 + code;
    add_event_trigger(t, kSrcHarm, row);
  }
}

}  // namespace

void trigger_harmonics(TriggerTranslation &t) {
  const int key_u = t.table->line_to_line ? 27 : 1;
  const int key_i = t.table->line_to_line && t.has_il_block ? 30 : 5;
  for (int n = 0; n <= 50; n++) {
    if (t.harm_trigvect_u[n] < kTrigOff) add_group(t, n, t.harm_trigvect_u[n], t.u_harm_abs != 0, t.ch_harm_u, key_u);
    if (t.harm_trigvect_i[n] < kTrigOff) add_group(t, n, t.harm_trigvect_i[n], t.i_harm_abs != 0, t.ch_harm_i, key_i);
  }
}
