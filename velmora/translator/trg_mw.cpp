// The RMS event collection: RMS values of both systems (phase-to-neutral,
// phase-to-phase, neutral), powers of a one-system set-up, the frequency,
// over- and under-deviations (3 s and 200 ms only) and the largest
// instantaneous flicker, at the averaging interval "MeanInterval" selects.
// Recorded around events (a window of values before and after the trigger)
// or continuously.
#include "def_collection.h"
#include "def_collections.h"

namespace {

// The types the interval chooses.
enum { kRms, kPTrue, kPReact, kFrequency, kOver, kUnder, kFlickerMax, kTypes };
struct MwInterval {
  int types[kTypes];  // over and under 0: no deviations at this interval
  unsigned flags;     // of the RMS, power and frequency capabilities
  int records, size;  // a continuous recording's ring and the size told to the recorder
  int size_limit;     // the most a triggered recording tells
};
// 3 s, 200 ms and 20 ms are taken when the interval is exactly theirs.
const struct {
  double interval;
  MwInterval row;
} kIntervals[] = {
    {3.0, {{4, 20, 25, 128, 173, 168, 180}, 0, 40, 40, 1200}},
    {0.2, {{3, 19, 24, 127, 172, 167, 179}, 0, 300, 75, 1500}},
    {0.02, {{1, 105, 137, 126, 0, 0, 178}, 8, 12000, 750, 3000}},
};
// Any other interval: half-cycle values, by FullCycle.
const MwInterval kHalfCycle = {{2, 104, 136, 125, 0, 0, 177}, 0, 12000, 1500, 3000};
const MwInterval kHalfCycle2 = {{1, 105, 137, 126, 0, 0, 177}, 0, 12000, 1500, 3000};

enum { kParamNone, kParamUpn, kParamUll };
const int kDeviationNumbers = 27;

// Designated members follow DefRow's order, so each kind of row has its macro.
#define SHORT(name_, type_, base_, args_, offset_, sub_, when_)                                                   \
  {.kind = kRowCap, .name = name_, .cap_type = kCapChosen(type_), .base = base_, .name_args = args_,            \
   .offset = offset_, .sub = sub_, .samples = kSamplesRecords, .cap_flags = kCapFlagsChosen, .when = when_}
#define SYNC {.kind = kRowSync}

const DefRow kGroup1[] = {
    SHORT("System 1, U%d RMS SHORT", kRms, kBaseP1, kNamePhase, 0, kSubNone, kWhenAlways),
    SHORT("System 2, U%d/I%d RMS SHORT", kRms, kBaseP2, kNamePhase2, 0, kSubNone, kWhenAlways),
    SHORT("System P%d SHORT", kPTrue, kBaseP1, kNamePhase, 0, kSubSystem2, kWhenNoSystem2),
    SHORT("System Q%d SHORT", kPReact, kBaseP1, kNamePhase, 0, kSubSystem2, kWhenNoSystem2),
    SHORT("System 1, U%d%d RMS SHORT", kRms, kBaseL1, kNamePair, 0, kSubNone, kWhenAlways),
    SHORT("System 2, U%d%d RMS SHORT", kRms, kBaseL2, kNamePair2, 0, kSubNone, kWhenBase),
    SYNC,
};

const DefRow kGroup2[] = {
    SHORT("System 1, Un RMS SHORT", kRms, kBaseP1, kNameChannel, 3, kSubNone, kWhenAlways),
    SHORT("System 2, Un/In RMS SHORT", kRms, kBaseP2, kNameChannel, 3, kSubNone, kWhenAlways),
    SHORT("Reference FREQUENCY SHORT", kFrequency, kBaseNone, kNameChannel, 0, kSubNone, kWhenAlways),
    SYNC,
};

// The deviations from the nominal voltage of the channel's kind; system 2's
// only with a second system.
#define DEVIATION(name_, type_, base_, args_, nominal_)                                                           \
  {.kind = kRowCap, .name = name_, .cap_type = kCapChosen(type_), .base = base_, .name_args = args_,            \
   .sub = kSubParam, .sub0 = nominal_, .samples = kSamplesRecords, .cap_flags = 18}
const DefRow kGroup3[] = {
    DEVIATION("System 1, U%d OVER RMS SHORT", kOver, kBaseP1, kNamePhase, kParamUpn),
    DEVIATION("System 2, U%d OVER RMS SHORT", kOver, kBaseP2, kNamePhase2, kParamUpn),
    DEVIATION("System 1, U%d UNDER RMS SHORT", kUnder, kBaseP1, kNamePhase, kParamUpn),
    DEVIATION("System 2, U%d UNDER RMS SHORT", kUnder, kBaseP2, kNamePhase2, kParamUpn),
    DEVIATION("System 1, U%d%d OVER RMS SHORT", kOver, kBaseL1, kNamePair, kParamUll),
    DEVIATION("System 2, U%d%d OVER RMS SHORT", kOver, kBaseL2, kNamePair2, kParamUll),
    DEVIATION("System 1, U%d%d UNDER RMS SHORT", kUnder, kBaseL1, kNamePair, kParamUll),
    DEVIATION("System 2, U%d%d UNDER RMS SHORT", kUnder, kBaseL2, kNamePair2, kParamUll),
    SYNC,
};

#define FLICKER(base_) \
  {.kind = kRowCap, .name = "%s FLICKER INST(MAX)", .cap_type = kCapChosen(kFlickerMax), .base = base_, \
   .samples = kSamplesRecords}
const DefRow kGroup4[] = {FLICKER(kBaseS1), FLICKER(kBaseS2), SYNC};

const MwInterval &interval_row(double interval, int full_cycle) {
  for (const auto &i : kIntervals)
    if (interval == i.interval) return i.row;
  return full_cycle ? kHalfCycle2 : kHalfCycle;
}

}  // namespace

int cv1_def_add_trg_MW(kxp_form_node *node, const ic_table *table, const char *text, int full_cycle,
                       int continuous) {
  DefCollection c;
  def_collection_begin(&c, "MW", table);
  c.params[kParamUpn] = def_float_pattern(table->nominal_voltage);
  c.params[kParamUll] = def_float_pattern(table->nominal_voltage_ll);
  const DefEventKeys keys = def_event_keys_MW(text);
  const MwInterval &row = interval_row(keys.interval, full_cycle);
  for (int k = 0; k < kTypes; k++) c.chosen_types[k] = row.types[k];
  c.chosen_flags = row.flags;
  if (continuous) {
    def_collection_ring(&c, row.records, row.size);
    if (!def_collection_command(&c, node, "")) return -1;
  } else {
    if (!def_collection_capture(&c, keys, row.size_limit)) return -1;
    if (!def_collection_action(&c, node)) return -1;
  }
  if (!def_collection_describe(&c, "MW (rms) capabilities")) return -1;

  if (!def_collection_per_phase(&c, kGroup1) || !def_collection_once(&c, kGroup2)) return -1;
  if (row.types[kOver] == 0) def_collection_skip(&c, kDeviationNumbers);
  else if (!def_collection_per_phase(&c, kGroup3)) return -1;
  if (!def_collection_per_phase(&c, kGroup4)) return -1;
  return def_collection_close(&c);
}
