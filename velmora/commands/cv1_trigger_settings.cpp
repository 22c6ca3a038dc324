// Reads every event-trigger setting of the definition before anything is
// built: the thresholds with the measuring system's rules, the capabilities
// the mean-value interval chooses, the transient and time triggers, which
// sources start which collections, and the hold-offs with the records each
// collection takes per event.
#include <cmath>
#include <cstdio>
#include <string>

#include "cv1_def_add_trigger.h"
#include "cv1_trigger_translation.h"
#include "translator/def_event_keys.h"
#include "translator/def_scan.h"

namespace {

// Indexed by TriggerSource, and the two suffix tables by TriggerCollection, so their order must
// follow those enums. read_links joins one prefix and one suffix into a key: kSrcRms with kDstMw
// gives "RmsTrigMwOrNot", then "RmsTrigRmsOrNot".
const char *const kSourcePrefix[kSources] = {"HarmTrig", "RmsTrig",  "XtTrig", "RndTrig",
                                             "TransTrig", "TimeTrig", "ManTrig"};
// Two key suffixes per collection; the second wins when both are present.
const char *const kFirstSuffix[kCollections] = {"TvsOrNot", "MwOrNot", "XtOrNot", "RndOrNot", "TnOrNot"};
// Differs from the first table only for kDstMw and kDstTn; for the other collections the second
// scan asks for the same key again.
const char *const kSecondSuffix[kCollections] = {"TvsOrNot", "RmsOrNot", "XtOrNot", "RndOrNot", "TransOrNot"};

// Capabilities of the RMS, per-phase power and total power by the mean-value
// interval, tested from the top.
struct RmsCapabilities {
  // Compared for exact equality in read_rms. The 0 of kCapHalfCycle is never compared, as that set
  // is the fallback.
  double interval;
  int rms, pphase, psum;
};
const RmsCapabilities kCap3s = {3.0, 4, 20, 110}, kCap200ms = {0.2, 3, 19, 109}, kCapFullCycle = {0.02, 1, 105, 108},
                      kCapHalfCycle = {0, 2, 104, 107};

// Filled before each scan so that entries the scan does not write stay off.
void preset(double *values, int count) {
  for (int i = 0; i < count; i++) values[i] = kTrigOff;
}

void read_vector(const char *text, const char *key, double *values, int count) {
  preset(values, count);
  scan_def_dbl(text, key, count, values);
}

// A negative value counts as set, since only the upper bound is tested; NaN does not.
bool any_set(const double *values, int count) {
  for (int i = 0; i < count; i++)
    if (values[i] < kTrigOff) return true;
  return false;
}

// Must run before any_set: -2e9 would pass there as set, but its magnitude is at or above kTrigOff
// and therefore off.
void make_absolute(double *values, int count) {
  for (int i = 0; i < count; i++) values[i] = std::fabs(values[i]);
}

// Both ends are inclusive: unset(v, 3, 5) turns off three entries.
void unset(double *values, int from, int to) {
  for (int i = from; i <= to; i++) values[i] = kTrigOff;
}

bool one_voltage_system(const ic_table *table) {
  return table->system == 0 || table->system == 2 || table->system == 4;
}

// A negative base for kGroupUpn2 means there is no second voltage group. Then ch_i and ch_il both
// point at the currents, which is why the line-to-line slots 3-5 need separate treatment in
// read_waveform and read_rms.
void read_bases(TriggerTranslation &t) {
  const ic_table *table = t.table;
  t.ch_u = table->groups[kGroupUpn1];
  t.ch_ul = table->groups[kGroupUll1];
  t.has_il_block = table->groups[kGroupUpn2] >= 0;
  t.ch_i = t.has_il_block ? table->groups[kGroupUpn2] : table->groups[kGroupCurrents];
  t.ch_il = t.has_il_block ? table->groups[kGroupUll2] : table->groups[kGroupCurrents];
  t.ch_harm_u = table->line_to_line ? t.ch_ul : t.ch_u;
  t.ch_harm_i = table->line_to_line ? t.ch_il : t.ch_i;
}

// Index and order agree from 2 upwards: the 49 values of "harmtrigvect" start at index 2, so order
// 2 lands at 2 and order 50 at 50. Indexes 0 and 1 come from keys of their own, so the arrays are
// preset once here rather than through read_vector, which would wipe them.
void read_harmonics(TriggerTranslation &t) {
  const char *text = t.text;
  preset(t.harm_trigvect_u, 51);
  preset(t.harm_trigvect_i, 51);
  scan_def_dbl(text, "HarmTHD", 1, &t.harm_trigvect_u[0]);
  scan_def_dbl(text, "HarmTHDI", 1, &t.harm_trigvect_i[0]);
  scan_def_dbl(text, "ZwHarmTHD", 1, &t.harm_trigvect_u[1]);
  scan_def_dbl(text, "ZwHarmTHDI", 1, &t.harm_trigvect_i[1]);
  scan_def_int(text, "UHarmabs", 1, &t.u_harm_abs);
  scan_def_int(text, "IHarmabs", 1, &t.i_harm_abs);
  scan_def_dbl(text, "harmtrigvect", 49, &t.harm_trigvect_u[2]);
  scan_def_dbl(text, "harmtrigvectI", 49, &t.harm_trigvect_i[2]);
  t.trig_src_used[kSrcHarm] = any_set(t.harm_trigvect_u, 51) || any_set(t.harm_trigvect_i, 51);
}

void read_waveform(TriggerTranslation &t) {
  const char *text = t.text;
  read_vector(text, "XtTrigvect", t.xt_trigvect, 8);
  // Rising unless the definition says otherwise; trigger_waveform turns any non-zero value into
  // the recorder's slope 0.
  for (int32_t &slope : t.xt_trig_slopevect) slope = 1;
  scan_def_int(text, "XtTrigSlopevect", 8, t.xt_trig_slopevect);
  double *magnitudes[] = {t.xt_trigvect_a, t.xt_trigvect_b, t.xt_trigvect_c, t.xt_trigvect_d};
  const char *keys[] = {"XtTrigvectA", "XtTrigvectB", "XtTrigvectC", "XtTrigvectD"};
  for (int k = 0; k < 4; k++) {
    read_vector(text, keys[k], magnitudes[k], 8);
    make_absolute(magnitudes[k], 8);
  }
  read_vector(text, "deltaXtpeak", t.delta_xt_peak, 6);
  read_vector(text, "deltaXtdelta", t.delta_xt_delta, 6);
  make_absolute(t.delta_xt_peak, 6);
  make_absolute(t.delta_xt_delta, 6);
  // With one voltage system there is no second line-to-line group: entries
  // 3-5 would watch the currents against a voltage threshold.
  if (one_voltage_system(t.table)) {
    unset(t.delta_xt_peak, 3, 5);
    unset(t.delta_xt_delta, 3, 5);
  }
  // Evaluated only after the magnitudes are taken and the unusable line-to-line entries unset, so
  // a threshold dropped above cannot mark the source as used.
  bool used = any_set(t.xt_trigvect, 8) || any_set(t.delta_xt_peak, 6) || any_set(t.delta_xt_delta, 6);
  for (double *m : magnitudes) used = used || any_set(m, 8);
  t.trig_src_used[kSrcXt] = used;
}

void read_rms(TriggerTranslation &t) {
  const char *text = t.text;
  read_vector(text, "RmsTrigvect", t.rms_trigvect, 12);
  read_vector(text, "RmsTrigvectMax", t.rms_trigvect_max, 12);
  read_vector(text, "RmsTrigvectdU", t.rms_trigvect_du, 12);
  read_vector(text, "deltaRmsTrigvectMax", t.delta_rms_trigvect_max, 6);
  read_vector(text, "deltaRmsTrigvectMin", t.delta_rms_trigvect_min, 6);
  read_vector(text, "deltaRmsTrigvectDelta", t.delta_rms_trigvect_delta, 6);
  scan_def_mwint(text, &t.mean_interval);
  // The full_cycle flag matters only when the interval is neither 3 s nor 200 ms. An interval of
  // 0.01 takes kCapFullCycle with the flag set and kCapHalfCycle without it, while 0.02 takes
  // kCapFullCycle either way.
  const RmsCapabilities &caps = t.mean_interval == kCap3s.interval      ? kCap3s
                                : t.mean_interval == kCap200ms.interval ? kCap200ms
                                : t.mean_interval == kCapFullCycle.interval || t.full_cycle ? kCapFullCycle
                                                                                             : kCapHalfCycle;
  t.cap_rms = caps.rms;
  t.cap_pphase = caps.pphase;
  t.cap_psum = caps.psum;
  if (one_voltage_system(t.table)) {
    unset(t.delta_rms_trigvect_max, 3, 5);
    unset(t.delta_rms_trigvect_min, 3, 5);
    unset(t.delta_rms_trigvect_delta, 3, 5);
  } else if (t.table->system == 1 || t.table->system == 3) {  // no currents, so no powers
    // Slots 8-10 are the phase powers and 11 the total power; slots 0-7 are RMS values and stay.
    unset(t.rms_trigvect, 8, 11);
    unset(t.rms_trigvect_max, 8, 11);
    unset(t.rms_trigvect_du, 8, 11);
  }
  // Only the steps lose their sign. Maximum and minimum keep theirs, because a power level can be
  // negative and add_slot compares it unsquared.
  make_absolute(t.rms_trigvect_du, 12);
  make_absolute(t.delta_rms_trigvect_delta, 6);
  t.trig_src_used[kSrcRms] = any_set(t.rms_trigvect, 12) || any_set(t.rms_trigvect_max, 12) ||
                             any_set(t.rms_trigvect_du, 12) || any_set(t.delta_rms_trigvect_max, 6) ||
                             any_set(t.delta_rms_trigvect_min, 6) || any_set(t.delta_rms_trigvect_delta, 6);
  // Comes after the unsetting above, so systems 1 and 3 never request the phase powers in
  // trigger_pphase_capabilities.
  t.total_power = t.rms_trigvect_max[11] < kTrigOff || t.rms_trigvect[11] < kTrigOff || t.rms_trigvect_du[11] < kTrigOff;
}

void read_signalling(TriggerTranslation &t) {
  const char *text = t.text;
  scan_def_dbl(text, "RuTrigpegel", 1, &t.ru_trigpegel);
  // The second group takes over the first group's level unless its own key replaces it, so this
  // copy must stand between the two scans. The neutral levels are not inherited.
  t.ru_trigpegel2 = t.ru_trigpegel;
  scan_def_dbl(text, "RuTrigpegel2", 1, &t.ru_trigpegel2);
  scan_def_dbl(text, "RuTrigpegelN", 1, &t.ru_trigpegel_n);
  scan_def_dbl(text, "RuTrigpegel2N", 1, &t.ru_trigpegel2_n);
  scan_def_dbl(text, "RuMittfreq", 1, &t.ru_mittfreq);
  const double levels[] = {t.ru_trigpegel, t.ru_trigpegel2, t.ru_trigpegel_n, t.ru_trigpegel2_n};
  t.trig_src_used[kSrcRnd] = any_set(levels, 4) && t.ru_mittfreq > 0;
}

// Only with a transient board. A transient trigger needs the board's rate:
// without it the pretrigger and hold-off have no value to send.
void read_transient(TriggerTranslation &t) {
  if (t.trans_board == 0) return;
  const char *text = t.text;
  scan_def_dbl(text, "Transpegel", 1, &t.trans_pegel);
  scan_def_dbl(text, "TransPTrig", 1, &t.trans_ptrig);
  scan_def_int(text, "NrofTrans", 1, &t.nrof_trans);
  t.trig_src_used[kSrcTrans] = t.trans_pegel < kTrigOff;
  if (!t.trig_src_used[kSrcTrans]) return;
  const double rate = t.table->transient_sample_rate;
  // Written as a negation so that NaN is refused along with zero and negative rates.
  if (!(rate > 0)) {
    std::fprintf(stderr,
                 "Definition translation: a transient trigger without a transient sampling rate (\"Abtastfreq\"), "
                 "measurement refused\n");
    // The remaining settings are still read, but add_event_trigger adds nothing once the status is
    // non-zero.
    t.status = 1;
    return;
  }
  // Turns a count of sample periods, negative before the trigger, into positive seconds: -128 at a
  // rate of 100000 becomes 0.00128. A positive count becomes 0.
  t.trans_ptrig = trigger_transient_pretrigger(t.trans_ptrig, rate);
}

void read_time(TriggerTranslation &t) {
  scan_def_qtime(t.text, "TimeTrgStart", &t.time_trg_start);
  scan_def_dbl(t.text, "TimeTrgPeriod", 1, &t.time_trg_period);
  // An absent period still holds kTrigOff and becomes 0 here.
  if (!(std::fabs(t.time_trg_period) < kTrigOff)) t.time_trg_period = 0;
}

void read_links(TriggerTranslation &t) {
  t.trig_src_used[kSrcMan] = 1;
  for (int k = 0; k < kSources; k++) {
    // The time trigger has no threshold to mark it as used, so its links are read regardless and
    // decide that at the end.
    if (!t.trig_src_used[k] && k != kSrcTime) continue;
    for (int j = 0; j < kCollections; j++) {
      int32_t &cell = t.trig_link[k][j];
      scan_def_int(t.text, (std::string(kSourcePrefix[k]) + kFirstSuffix[j]).c_str(), 1, &cell);
      scan_def_int(t.text, (std::string(kSourcePrefix[k]) + kSecondSuffix[j]).c_str(), 1, &cell);
      if (cell == 0) continue;
      // Clearing the cell, not just skipping the collection, also keeps the sources from setting
      // kFlagTransientRecord without a board.
      if (t.trans_board == 0 && j == kDstTn)
        cell = 0;
      else
        t.trig_dst_used[j] = 1;
    }
  }
  // A collection recorded continuously needs no trigger to start it. This has to follow the loop,
  // which would otherwise mark it as used again; the link cells themselves stay set.
  if (t.rec_harm_cont) t.trig_dst_used[kDstTvs] = 0;
  if (t.rec_rms_cont) t.trig_dst_used[kDstMw] = 0;
  for (int j = 0; j < kCollections; j++)
    if (t.trig_link[kSrcTime][j]) t.trig_src_used[kSrcTime] = 1;
}

// A collection is not restarted while the records of its last event are
// still being taken: each hold-off adds that span.
void read_hold_offs(TriggerTranslation &t) {
  const char *text = t.text;
  scan_def_dbl(text, "RmsHoldOff", 1, &t.rms_hold_off);
  scan_def_dbl(text, "XtHoldOff", 1, &t.xt_hold_off);
  scan_def_dbl(text, "HarmHoldOff", 1, &t.harm_hold_off);
  scan_def_dbl(text, "RundHoldOff", 1, &t.rund_hold_off);
  scan_def_dbl(text, "TransHoldOff", 1, &t.trans_hold_off);
  // A negative hold-off counts as 0 before the span is added: -5 with a span of 10 gives 10. The
  // waveform hold-off below has a floor of 3 instead.
  t.rms_hold_off = (t.rms_hold_off < 0 ? 0 : t.rms_hold_off) + def_span_MW(text);
  t.harm_hold_off = (t.harm_hold_off < 0 ? 0 : t.harm_hold_off) + def_span_TVS(text);
  t.rund_hold_off = (t.rund_hold_off < 0 ? 0 : t.rund_hold_off) + def_span_RND(text);
  t.xt_hold_off = (t.xt_hold_off < 3 ? 3 : t.xt_hold_off) + def_span_TRG(text);
  // The status test guards the division below: read_transient refuses a transient trigger without
  // a positive rate.
  if (t.trig_src_used[kSrcTrans] && trigger_ok(t)) {
    const double records = t.nrof_trans;
    // The floors apply before the record's own duration is added. With 32768 records at a rate of
    // 100000, a hold-off of 1 is raised to 4.096, passes the floor of 3 and ends as 4.096 +
    // 0.32768 = 4.42368.
    if (t.trans_hold_off < records / 8000) t.trans_hold_off = records / 8000;
    if (t.trans_hold_off < 3) t.trans_hold_off = 3;
    t.trans_hold_off += records / t.table->transient_sample_rate;
  }
}

}  // namespace

// The order matters at the end: read_links relies on the used flags set by the readers before it,
// and read_hold_offs on the record count and status left by read_transient.
void trigger_read_settings(TriggerTranslation &t) {
  read_bases(t);
  read_harmonics(t);
  read_waveform(t);
  read_rms(t);
  read_signalling(t);
  read_transient(t);
  read_time(t);
  read_links(t);
  read_hold_offs(t);
}
