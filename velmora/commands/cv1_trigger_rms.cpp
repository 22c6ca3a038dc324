// RMS and power triggers: maximum, minimum and step of the RMS values of the
// four channels from the voltage base and the four from the second base, of
// the three phase powers and the total power, and of the line-to-line
// voltages; and the "Pphase for Ptot triggers" command that registers the
// phase powers the total-power triggers need. The RMS capabilities deliver
// squares, so RMS levels are squared; powers and steps are not.
#include <cmath>

#include "cv1_trigger_translation.h"
#include "translator/def_scan.h"
#include "xml/xml_utils.h"

namespace {

// The recorder falls back at 98 % of the threshold.
const double kHysteresis = 1.0 - 0.98 * 0.98;
enum { kAbove = 101, kBelow = 102, kStep = 103, kTotalPowerChannel = 99 };

struct RmsSlot {
  int channel;
  int capability;
  int sub0;
  int key;
  bool squared;  // an RMS value: its levels are squares, its step the square root's
};

void add_slot(TriggerTranslation &t, const RmsSlot &s, double maximum, double minimum, double step, int flags) {
  const double limits[2] = {maximum, minimum};
  for (int slope = 0; slope < 2; slope++) {
    const double amount = s.squared ? limits[slope] * limits[slope] : limits[slope];
    if (!(s.squared ? amount < kTrigOffSquared : amount < kTrigOff)) continue;
    EventTrigger row{kTrigLevel, s.channel, s.capability};
    row.sub0 = s.sub0;
    row.flags = flags;
    row.condition = {TriggerCondition::kLevel, amount, std::fabs(kHysteresis * amount), 1};
    row.condition.slope = slope;
    row.entity = s.key * 65536 + (slope == 0 ? kAbove : kBelow);
    add_event_trigger(t, kSrcRms, row);
  }
  if (step < kTrigOff) {
    EventTrigger row{kTrigSlew, s.channel, s.capability};
    row.sub0 = s.sub0;
    row.flags = s.squared ? flags | kFlagSquareRoot : flags;
    row.condition = {TriggerCondition::kSlew, step, 1};
    row.entity = s.key * 65536 + kStep;
    add_event_trigger(t, kSrcRms, row);
  }
}

}  // namespace

void trigger_rms(TriggerTranslation &t) {
  const int flags = t.trig_link[kSrcRms][kDstTn] ? kFlagTransientRecord : 0;
  for (int slot = 0; slot < 12; slot++) {
    RmsSlot s{0, t.cap_rms, 0, slot + 1, true};
    if (slot < 8) {
      s.channel = slot < 4 ? t.ch_u + slot : t.ch_i + slot - 4;
      if (def_get_ch_hw_cnt(t.table, s.channel) == 0) continue;
    } else if (slot < 11) {
      s.channel = t.ch_u + slot - 8;
      s.sub0 = t.ch_i + slot - 8;  // the current of the phase
      s.capability = t.cap_pphase;
      s.squared = false;
      if (def_get_ch_hw_cnt(t.table, s.channel) == 0 || def_get_ch_hw_cnt(t.table, s.sub0) == 0) continue;
    } else {
      s = {kTotalPowerChannel, t.cap_psum, 0, 12, false};
    }
    add_slot(t, s, t.rms_trigvect_max[slot], t.rms_trigvect[slot], t.rms_trigvect_du[slot], flags);
  }
  for (int slot = 0; slot < 6; slot++) {
    RmsSlot s{slot < 3 ? t.ch_ul + slot : t.ch_il + slot - 3, t.cap_rms, 0, slot + 27, true};
    if (def_get_ch_hw_cnt(t.table, s.channel) == 0) continue;
    add_slot(t, s, t.delta_rms_trigvect_max[slot], t.delta_rms_trigvect_min[slot], t.delta_rms_trigvect_delta[slot],
             flags);
  }
}

void trigger_pphase_capabilities(TriggerTranslation &t) {
  if (!t.total_power || !trigger_ok(t)) return;
  int position = kxp_util_add_command(t.root, "request_capability", "Pphase for Ptot triggers");
  if (position <= 0) {
    t.status = 1;
    return;
  }
  kxp_form_node *command = t.root->children[position - 1];
  for (int i = 0; i < 3; i++) {
    kxp_form_node *cap = kxp_util_add_cap(command, i, t.cap_pphase, t.ch_u + i, 0, t.ch_i + i, kTotalPowerChannel, 0,
                                          0, 2, 0);
    if (!cap || !kxp_util_add_database(cap, 0, 0, nullptr, 0, 0, 0, 0)) {
      t.status = 1;
      return;
    }
  }
}
