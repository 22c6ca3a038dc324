// Ripple-control (signalling) triggers: the signal level at the
// definition's signalling frequency on the three phases and the neutral of
// each channel group. The signalling capability delivers squares.
#include <cmath>

#include "cv1_trigger_translation.h"
#include "translator/def_collection.h"
#include "translator/def_scan.h"

namespace {

enum { kCapSignal200ms = 49, kCodeSignal = 105 };
// The recorder falls back at 95 % of the level.
const double kHysteresis = 1.0 - 0.95 * 0.95;

}  // namespace

void trigger_signalling(TriggerTranslation &t) {
  // The recorder reads the frequency out of the sub-index as a float.
  const int frequency = def_float_pattern(t.ru_mittfreq);
  struct Group {
    double level;
    int first_slot, count;
  };
  const Group groups[] = {{t.ru_trigpegel, 0, 3}, {t.ru_trigpegel_n, 3, 1}, {t.ru_trigpegel2, 4, 3},
                          {t.ru_trigpegel2_n, 7, 1}};
  for (const Group &g : groups) {
    const double amount = g.level * g.level;
    if (!(amount < kTrigOffSquared)) continue;
    for (int slot = g.first_slot; slot < g.first_slot + g.count; slot++) {
      const int channel = slot < 4 ? t.ch_u + slot : t.ch_i + slot - 4;
      if (def_get_ch_hw_cnt(t.table, channel) == 0) continue;
      EventTrigger row{kTrigLevel, channel, kCapSignal200ms};
      row.sub0 = frequency;
      row.condition = {TriggerCondition::kLevel, amount, std::fabs(kHysteresis * amount), 20};
      row.entity = (slot + 1) * 65536 + kCodeSignal;
      add_event_trigger(t, kSrcRnd, row);
    }
  }
}
