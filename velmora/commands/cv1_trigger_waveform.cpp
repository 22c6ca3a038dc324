// Waveform triggers on the scaled samples (capability 0) of the four
// channels from the voltage base and the four from the second base: level
// crossing, signal form, peak, phase jump and signal-form change; and peak
// and change on the line-to-line voltages. Samples are instantaneous values:
// no threshold is squared.
#include <cmath>

#include "cv1_trigger_translation.h"
#include "translator/def_scan.h"

namespace {

enum { kCapScaledData = 0 };
enum { kCodeLevel = 100, kCodeForm = 110, kCodePeak = 120, kCodePhase = 130, kCodeChange = 140 };

void add(TriggerTranslation &t, int type, int channel, int flags, TriggerCondition condition, int key, int code) {
  EventTrigger row{type, channel, kCapScaledData};
  row.flags = flags;
  row.condition = condition;
  row.entity = key * 65536 + code;
  add_event_trigger(t, kSrcXt, row);
}

TriggerCondition peak(double amount) { return {TriggerCondition::kLevel, amount, 0, 1}; }

}  // namespace

void trigger_waveform(TriggerTranslation &t) {
  const int flags = t.trig_link[kSrcXt][kDstTn] ? kFlagTransientRecord : 0;
  for (int slot = 0; slot < 8; slot++) {
    const int channel = slot < 4 ? t.ch_u + slot : t.ch_i + slot - 4, key = slot + 1;
    if (def_get_ch_hw_cnt(t.table, channel) == 0) continue;
    const double level = t.xt_trigvect[slot];
    if (level < kTrigOff) {
      // The definition's slope 1 (rising) is the recorder's slope 0.
      TriggerCondition c{TriggerCondition::kLevel, level, std::fabs(0.05 * level), 1};
      c.slope = t.xt_trig_slopevect[slot] != 0 ? 0 : 1;
      add(t, kTrigLevel, channel, flags | kFlagCrossing, c, key, kCodeLevel);
    }
    if (t.xt_trigvect_a[slot] < kTrigOff)
      add(t, kTrigForm, channel, flags, {TriggerCondition::kForm, t.xt_trigvect_a[slot], 1}, key, kCodeForm);
    if (t.xt_trigvect_b[slot] < kTrigOff)
      add(t, kTrigLevel, channel, flags | kFlagMagnitude, peak(t.xt_trigvect_b[slot]), key, kCodePeak);
    if (t.xt_trigvect_c[slot] < kTrigOff)
      add(t, kTrigPhase, channel, flags, {TriggerCondition::kPhase, t.xt_trigvect_c[slot], 1}, key, kCodePhase);
    if (t.xt_trigvect_d[slot] < kTrigOff)
      add(t, kTrigChange, channel, flags, {TriggerCondition::kChange, t.xt_trigvect_d[slot], 1}, key, kCodeChange);
  }
  for (int slot = 0; slot < 6; slot++) {
    const int channel = slot < 3 ? t.ch_ul + slot : t.ch_il + slot - 3, key = slot + 27;
    if (def_get_ch_hw_cnt(t.table, channel) == 0) continue;
    if (t.delta_xt_peak[slot] < kTrigOff)
      add(t, kTrigLevel, channel, flags | kFlagMagnitude, peak(t.delta_xt_peak[slot]), key, kCodePeak);
    if (t.delta_xt_delta[slot] < kTrigOff)
      add(t, kTrigChange, channel, flags, {TriggerCondition::kChange, t.delta_xt_delta[slot], 1}, key, kCodeChange);
  }
}
