// The single-trigger sources: the transient board's trigger with the
// capability it watches ("Dummy transient capability"), the time trigger
// and the manual trigger the user fires from the program (found by its
// entity, so that one is fixed).
#include <cmath>
#include <cstdlib>

#include "cv1_def_add_trigger.h"
#include "cv1_trigger_translation.h"
#include "xml/xml_text.h"
#include "xml/xml_utils.h"

namespace {

enum { kCapTransient = 50 };
enum { kEntityTransient = 65536 + 107, kEntityTime = 65536 + 98, kEntityManual = 65536 + 150 };

// The board counts its pretrigger in groups of four sample periods and
// refuses 65536 groups or more (no post-trigger count would be left), that
// is 262142 periods; the recorder's own test rounds, so a text worth
// exactly 262142 periods must not rely on its rounding either.
bool board_takes(double pretrigger, int period_ns) {
  return pretrigger / (4.0 * period_ns * 1e-9) + 0.5 < 65536.0 && pretrigger * 1e9 / period_ns < 262142 - 1e-3;
}

// The sample period the recorder sets for a requested rate: its clock of
// 20 MHz divided by the divider nearest to the rate (the smaller one on a
// tie) plus one.
int board_period_ns(double rate) {
  static const int kDividers[] = {1, 3, 9, 19, 39, 99, 199};
  const double target = 1.0 / rate / 5e-8 - 1.0;
  int best = kDividers[0];
  for (int divider : kDividers)
    if (std::fabs(divider - target) < std::fabs(best - target)) best = divider;
  return (best + 1) * 50;
}

}  // namespace

double trigger_transient_pretrigger(double trans_ptrig, double rate) {
  if (trans_ptrig > 0) trans_ptrig = 0;
  if (trans_ptrig <= -262144) trans_ptrig = -262143;
  double pretrigger = trans_ptrig < 0 ? -trans_ptrig / rate : 0;
  // The recorder is sent the rate rounded to a whole number.
  const int period_ns = board_period_ns(std::floor(rate + 0.5));
  const double longest = 262141 * (period_ns * 1e-9);
  if (!(pretrigger <= longest)) pretrigger = longest;
  // What the recorder reads is the six-digit text: lower its last digit
  // until that text is taken too.
  for (;;) {
    const double sent = std::strtod(xml_number(pretrigger).c_str(), nullptr);
    if (board_takes(sent, period_ns) || sent <= 0) return sent;
    pretrigger = sent - std::pow(10.0, std::floor(std::log10(sent)) - 5);
  }
}

void trigger_transient_capability(TriggerTranslation &t) {
  if (!t.trig_src_used[kSrcTrans] || !trigger_ok(t)) return;
  int position = kxp_util_add_command(t.root, "request_capability", "Dummy transient capability");
  kxp_form_node *cap = position > 0 ? kxp_util_add_cap(t.root->children[position - 1], 0, kCapTransient, 0, 0, 0, 0,
                                                       0, 0, t.nrof_trans, 0)
                                    : nullptr;
  if (!cap || !kxp_util_add_database(cap, 0, 0, nullptr, 0, 0, 0, 0)) t.status = 1;
}

void trigger_transient(TriggerTranslation &t) {
  EventTrigger row{kTrigTransient, 0, kCapTransient};
  row.notify = 4;
  row.condition = {TriggerCondition::kTransient, t.trans_pegel, t.trans_ptrig, t.trans_hold_off};
  row.entity = kEntityTransient;
  add_event_trigger(t, kSrcTrans, row);
}

void trigger_time(TriggerTranslation &t) {
  EventTrigger row{kTrigTime, 0, 0};
  row.notify = 4;
  row.flags = kFlagUnflagged | (t.trig_link[kSrcTime][kDstTn] ? kFlagTransientRecord : 0);
  row.condition = {TriggerCondition::kTime, static_cast<double>(static_cast<uint32_t>(t.time_trg_start)),
                   t.time_trg_period};
  row.entity = kEntityTime;
  add_event_trigger(t, kSrcTime, row);
}

void trigger_manual(TriggerTranslation &t) {
  EventTrigger row{kTrigManual, 0, 0};
  row.notify = 0;
  row.flags = kFlagUnflagged | (t.trans_board != 0 ? kFlagTransientRecord : 0);
  row.condition = {TriggerCondition::kManual, 1};
  row.entity = kEntityManual;
  row.windowed = false;
  add_event_trigger(t, kSrcMan, row);
}
