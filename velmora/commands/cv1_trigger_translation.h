// The state of one event-trigger translation, shared by its steps: the
// settings read from the definition (all read before anything is built),
// the trigger sources used and the collections they start, the ids handed
// out and the status. The recipe add_event_trigger adds every event trigger.
#pragma once

#include <cstdint>
#include <vector>

#include "translator/ic_table.h"
#include "xml/xml_formatter.h"

// Trigger sources, in the order they are translated.
enum TriggerSource { kSrcHarm, kSrcRms, kSrcXt, kSrcRnd, kSrcTrans, kSrcTime, kSrcMan, kSources };
// Triggered collections, in the order their compound triggers are added.
enum TriggerCollection { kDstTvs, kDstMw, kDstTrg, kDstRnd, kDstTn, kCollections };

// A threshold at or above this is off.
constexpr double kTrigOff = 1000000000.0;
// A squared threshold is off at or above this.
constexpr double kTrigOffSquared = 1e18;

// Trigger types of the recorder.
enum {
  kTrigLevel = 1,
  kTrigForm = 2,
  kTrigPhase = 3,
  kTrigSlew = 4,
  kTrigTime = 5,
  kTrigCompound = 6,
  kTrigChange = 7,
  kTrigTransient = 9,
  kTrigManual = 10,
};

// Flag bits of a trigger.
enum : int {
  kFlagTransientRecord = 0x4000000,  // also starts a transient recording
  kFlagUnflagged = 0x8000000,        // its events are never marked flagged
  kFlagCrossing = 0x2000000,         // only where the samples cross the level
  kFlagRelative = 0x1000000,         // the recorder scales the value by 10000
  kFlagSquareRoot = 0x400000,        // the slew of the square root
  kFlagMagnitude = 0x80000,          // the magnitude of each sample
  kFlagCompound = 0x8800000,
};

// The payload of one trigger; a, b, c as its builder takes them.
struct TriggerCondition {
  enum Kind { kLevel, kForm, kPhase, kSlew, kChange, kTransient, kTime, kManual } kind = kLevel;
  double a = 0, b = 0, c = 0;
  int slope = 0;
};

// One event trigger as a source states it.
struct EventTrigger {
  int type;
  int channel;
  int capability;
  int sub0 = 0, sub1 = 0;
  int flags = 0;
  TriggerCondition condition{};
  int entity = 0;
  int notify = 5;
  bool windowed = true;  // carries the measurement's begin and end
};

struct TriggerTranslation {
  kxp_form_node *root = nullptr;
  const ic_table *table = nullptr;
  const char *text = nullptr;
  int trans_board = 0, full_cycle = 1, rec_harm_cont = 0, rec_rms_cont = 0;

  int status = 0;  // 0 while every addition succeeded; never cleared
  kxp_form_node *command = nullptr;  // "Event triggers" once made
  int next_trig_id = 0;
  std::vector<int> trig_ids[kSources];
  int trig_src_used[kSources] = {};
  int32_t trig_link[kSources][kCollections] = {};
  int trig_dst_used[kCollections] = {};

  // Channel bases.
  int ch_u = 0, ch_ul = 0, ch_i = 0, ch_il = 0, has_il_block = 0, ch_harm_u = 0, ch_harm_i = 0;

  // Harmonics: THD, interharmonic distortion, orders 2 to 50.
  double harm_trigvect_u[51], harm_trigvect_i[51];
  int32_t u_harm_abs = 0, i_harm_abs = 0;
  // RMS and power slots 0-11, line-to-line slots 0-5.
  double rms_trigvect[12], rms_trigvect_max[12], rms_trigvect_du[12];
  double delta_rms_trigvect_max[6], delta_rms_trigvect_min[6], delta_rms_trigvect_delta[6];
  double mean_interval = 0.2;
  int cap_rms = 0, cap_pphase = 0, cap_psum = 0;
  // Waveform slots 0-7, line-to-line slots 0-5.
  double xt_trigvect[8], xt_trigvect_a[8], xt_trigvect_b[8], xt_trigvect_c[8], xt_trigvect_d[8];
  int32_t xt_trig_slopevect[8];
  double delta_xt_peak[6], delta_xt_delta[6];
  // Signalling.
  double ru_trigpegel = kTrigOff, ru_trigpegel2 = kTrigOff, ru_trigpegel_n = kTrigOff, ru_trigpegel2_n = kTrigOff;
  double ru_mittfreq = 0;
  // Transient: level, pretrigger (seconds before the trigger), record length.
  double trans_pegel = kTrigOff, trans_ptrig = -128;
  int32_t nrof_trans = 2048;
  // Time trigger.
  int32_t time_trg_start = 0;
  double time_trg_period = kTrigOff;
  // Hold-offs of the compound triggers and of the transient trigger.
  double rms_hold_off = 10, xt_hold_off = 10, harm_hold_off = 10, rund_hold_off = 10, trans_hold_off = 10;
  bool total_power = false;
};

// Adds one trigger of the source with the next id and, when it was added
// whole, lists its id (the manual trigger's never). Nothing once the status
// is non-zero; a failed addition makes it non-zero.
void add_event_trigger(TriggerTranslation &t, int source, const EventTrigger &row);
// True while nothing failed.
inline bool trigger_ok(const TriggerTranslation &t) { return t.status == 0; }

// The steps, in the order they run.
void trigger_read_settings(TriggerTranslation &t);
// The support commands ahead of "Event triggers", each only when needed.
void trigger_transient_capability(TriggerTranslation &t);
void trigger_pphase_capabilities(TriggerTranslation &t);
void trigger_harmonics(TriggerTranslation &t);
void trigger_rms(TriggerTranslation &t);
void trigger_waveform(TriggerTranslation &t);
void trigger_signalling(TriggerTranslation &t);
void trigger_transient(TriggerTranslation &t);
void trigger_time(TriggerTranslation &t);
void trigger_manual(TriggerTranslation &t);
void trigger_compounds(TriggerTranslation &t);
