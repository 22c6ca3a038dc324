// The triggers on dips, swells and interruptions of the measured voltages,
// their level triggers, the negative-sequence unbalance trigger of each
// voltage system and the level triggers of the current probes' ranges.
// DSI levels are fractions of the rated value, DSI hysteresis in volts,
// level amounts squares (V², A²) since the RMS capability delivers squares.
#include <cctype>
#include <cstdio>

#include "def_build.h"
#include "def_commands.h"
#include "xml/xml_text.h"
#include "xml/xml_utils.h"

namespace {

enum { kCapRmsFullCycle = 1, kCapRmsHalfCycle = 2, kCapUnbalanceNeg200ms = 66 };
enum { kTypeDsi = 0, kTypeLevel = 1 };

// Event codes of the collection "CUT": the entity is channel key * 65536 + code.
enum { kDip = 'E', kSwell = 'U', kInterruption = 'L' };

struct DsiKind {
  int flags;
  int code;
};
const DsiKind kDipKind = {0x8010000, kDip}, kSwellKind = {0x8020000, kSwell},
              kInterruptionKind = {0x8040000, kInterruption};
const int kLevelBelowFlags = 0x28000000, kLevelAboveFlags = 0x48000000, kUnbalanceFlags = 0x18000000;

struct VoltageSystem {
  int dsi_base;
  int level_base;
  int first_key;  // channel key of phase 1
};

struct DsiBuilder {
  kxp_form_node *command = nullptr;
  const ic_table *table;
  int status = 0;  // 0 while everything was added
  int next_id = 0;
  int capability;
  double begin, end;

  // A trigger with its payload and database; nothing once anything failed.
  kxp_form_node *trigger(int type, int channel, int cap, int sub0, int sub1, int notify, int flags, bool windowed) {
    if (status != 0) return nullptr;
    kxp_form_node *t = kxp_util_add_trigger(command, next_id++, type, channel, cap, sub0, sub1, notify, flags,
                                            windowed ? begin : 0, windowed ? end : 0);
    if (!t) status = -1;
    return t;
  }
  void payload(bool added) {
    if (status == 0 && !added) status = 1;
  }
  void dsi(int channel, const DsiKind &kind, double level, double hysteresis, double rated, double limit, int key) {
    kxp_form_node *t = trigger(kTypeDsi, channel, capability, 0, 0, 5, kind.flags, true);
    if (!t) return;
    payload(kxp_util_add_trigger_dsi(t, level, hysteresis, rated, limit, 0) != 0);
    if (status == 0) payload(kxp_util_add_database(t, begin, end, "CUT", key * 65536 + kind.code, 0, 0, 0) != nullptr);
  }
  void level(int channel, int cap, int sub0, int sub1, int flags, int slope, double amount, double holdoff) {
    kxp_form_node *t = trigger(kTypeLevel, channel, cap, sub0, sub1, 0, flags, false);
    if (!t) return;
    payload(kxp_util_add_trigger_level(t, slope, amount, 0, holdoff) != 0);
    if (status == 0) payload(kxp_util_add_database(t, 0, 0, nullptr, 0, 0, 0, 0) != nullptr);
  }
};

// The digits of the probe type (its range, in the probe's unit) times the scale.
double probe_range(const ic_table *table, int input) {
  const char *p = table->probe_types[input];
  while (*p && !std::isdigit(static_cast<unsigned char>(*p))) p++;
  double range = 0;
  if (!*p || std::sscanf(p, "%lg", &range) != 1) return 0;
  return range * table->scales[input];
}

}  // namespace

int cv1_def_add_trg_DSI(kxp_form_node *root, const ic_table *table, double dip, double swell, double interruption,
                        double hysteresis, double short_limit, int sliding_reference, int full_cycle) {
  dip /= 100;
  swell /= 100;
  interruption /= 100;
  hysteresis /= 100;
  const double u_ref = table->line_to_line ? table->nominal_voltage_ll : table->nominal_voltage;
  // A negative rated value asks the recorder for a sliding reference.
  const double rated = sliding_reference ? -u_ref : u_ref;
  const double dsi_hysteresis = hysteresis * u_ref;
  const bool two_systems = table->groups[kGroupUpn2] >= 0;
  int groups[kIcGroups];
  for (int i = 0; i < kIcGroups; i++) groups[i] = table->groups[i];
  if (!two_systems) groups[kGroupUpn2] = groups[kGroupUll2] = groups[kGroupCurrents];
  // The level triggers follow the measuring system: systems 0 and 1 measure
  // the phase voltages with one input each, the others the line voltages.
  const bool phase_levels = table->system < 2;
  const double u_level = phase_levels ? table->nominal_voltage : table->nominal_voltage_ll;
  const VoltageSystem systems[2] = {
      {table->line_to_line ? groups[kGroupUll1] : groups[kGroupUpn1], phase_levels ? groups[kGroupUpn1] : groups[kGroupUll1],
       table->line_to_line ? 27 : 1},
      {table->line_to_line ? groups[kGroupUll2] : groups[kGroupUpn2], phase_levels ? groups[kGroupUpn2] : groups[kGroupUll2],
       table->line_to_line ? 30 : 5},
  };
  double ranges[4] = {0, 0, 0, 0};
  if (!two_systems)
    for (int k = 0; k < 4; k++) ranges[k] = probe_range(table, 4 + k);

  DsiBuilder b;
  b.table = table;
  b.capability = full_cycle ? kCapRmsFullCycle : kCapRmsHalfCycle;
  b.begin = table->meas_start;
  b.end = table->meas_end;
  DefBuild command;
  b.command = command.command(root, "request_trigger", "DSI triggers on voltages");
  if (!b.command) b.status = 1;

  for (int s = 0; s < (two_systems ? 2 : 1); s++) {
    const VoltageSystem &v = systems[s];
    for (int p = 0; p < 3; p++) {
      if (def_get_ch_hw_cnt(table, v.dsi_base + p) == 0) continue;
      int key = v.first_key + p;
      b.dsi(v.dsi_base + p, kDipKind, dip, dsi_hysteresis, rated, 0, key);
      b.dsi(v.dsi_base + p, kSwellKind, swell, dsi_hysteresis, rated, 0, key);
      b.dsi(v.dsi_base + p, kInterruptionKind, interruption, dsi_hysteresis, rated, short_limit, key);
      if (def_get_ch_hw_cnt(table, v.level_base + p) == 1) {
        b.level(v.level_base + p, b.capability, 0, 0, kLevelBelowFlags, 1, dip * dip * u_level * u_level, 0);
        b.level(v.level_base + p, b.capability, 0, 0, kLevelAboveFlags, 0, swell * swell * u_level * u_level, 0);
      }
    }
    // Unbalance above 25 % of the reference, on the system's three channels.
    b.level(v.dsi_base, kCapUnbalanceNeg200ms, v.dsi_base + 1, v.dsi_base + 2, kUnbalanceFlags, 0,
            u_ref * u_ref * 0.25 * 0.25, 1);
  }
  if (!two_systems)
    for (int k = 0; k < 4; k++) {
      int channel = groups[kGroupCurrents] + k;
      if (ranges[k] == 0 || def_get_ch_hw_cnt(table, channel) != 1) continue;
      b.level(channel, b.capability, 0, 0, kLevelBelowFlags, 1, ranges[k] * ranges[k] * 0.1 * 0.1, 0);
      b.level(channel, b.capability, 0, 0, kLevelAboveFlags, 0, ranges[k] * ranges[k] * 1.2 * 1.2, 0);
    }
  if (b.status == 0 && kxp_form_add_child(b.command, "total_ids", xml_number(b.next_id).c_str()) == 0) b.status = 1;
  return b.status;
}
