// The day collection: averages, extremes and class statistics over one day
// (86400 s) of THD-type sums, harmonic groups and powers, RMS values,
// powers, the neutral and the frequency, each reading a 200-ms, half-cycle
// or 10-s source that is not stored; long-term flicker and unbalance are
// stored as they come (12 and 144 values a day).
#include "def_collection.h"
#include "def_collections.h"
#include "def_scan.h"

namespace {

// The 200-ms and 10-s types feed unstored source rows, and the flicker and 10-minute types are
// stored directly. kCapMin, kCapMax, kCapAverage and kCapMaxLink go to kxp_util_add_minmax and
// work on the source in the row's slot. The half-cycle type has no code here because
// kCapHalfCycleRms is resolved from full_cycle when the row is added.
enum {
  kCapRms200ms = 3, kCapFrequency10s = 13, kCapFlickerLt = 17, kCapPTrue200ms = 19, kCapPReact200ms = 24,
  kCapUnbalPos10Min = 36, kCapHarm200ms = 56, kCapUnbalNeg10Min = 68, kCapUnbalZero10Min = 73, kCapMin = 101,
  kCapMax = 102, kCapPHarmP200ms = 115, kCapPHarmQ200ms = 120, kCapAverage = 132, kCapMaxLink = 133,
  kCapThds200ms = 140, kCapTids200ms = 145, kCapDinds200ms = 150, kCapDcaps200ms = 155,
};
// SUM_SOURCE passes its parameter by index: the DINDS rows point at Alpha, the other sums at the
// entry that is 0.
enum { kParamNone, kParamAlpha };  // params[kParamNone] stays 0
// Rows of c.limits, picked by the class rows through .limits. cap_tsh.cpp orders its enum of the
// same names differently, so an index holds only within its own file.
enum { kLimitsRms, kLimitsFrequency };
// Source slots.
enum {
  // The blocks share one c.sources array and each counts its slots from 0, so a later block
  // replaces the ids of an earlier one. A statistic takes the id at the moment its row is
  // declared: its source must come before it, and the slot may be refilled only after the last
  // statistic that reads it.
  kThds1, kDinds1, kDcaps1, kTids1, kThds2, kDinds2, kDcaps2, kTids2,  // block A, systems 1 and 2
  kFund, kGroup, kPowerP, kPowerQ,                                     // harmonics of one system
  kC1 = 0, kC2, kC3, kC4, kC5, kC6, kC7, kC8, kC9, kC10, kC11, kC12,   // block C
  kD1 = 0, kD2, kD3, kD4, kFrequency = 0,
};
// The stored file rebuilds the class sets with these counts.
enum { kRmsClasses = 32, kFrequencyClasses = 32 };

// Capability flags of the day statistics.
const unsigned kSumStatistic = 400, kRmsClassStatistic = 386, kStatistic = 384;
// Puts 50 in the upper 16 bits and 0 in the lower ones, 3276800 in all, for the orders 0 to 50.
// The group rows repeat this range as a count of 51 and as arg0 and arg1 for the name, so a
// different range has to change all of them and the sample numbers together.
const int kHarm0To50 = 50 * 65536;
const int kExtreme = kEntTimestamp | kEntStatus;
const int kClassSet = kEntClassifier | kEntClassifierSum | kEntStatus;
const int kSeries = 0;

// Designated members follow DefRow's order, so each kind of row has its macro.
#define SOURCE(type_, base_, slot_, ...) \
  {.kind = kRowSource, .cap_type = type_, .base = base_, .slot = slot_, __VA_ARGS__}
// A day statistic (average, maximum or minimum) of the source in the slot.
#define STAT(type_, name_, args_, base_, slot_, flags_, offset_, when_)                                         \
  {.kind = kRowMinMax, .name = name_, .cap_type = type_, .base = base_, .slot = slot_, .flags = flags_,          \
   .name_args = args_, .offset = offset_, .samples = 12, .cap_flags = kStatistic, .when = when_}
// A statistic's base and offset do not select a channel, since the data comes from the source in
// the slot. They select the name and, with when_, whether the row is made, so they have to agree
// with the source row or the log describes another channel.
#define AVERAGE(name_, args_, base_, slot_, offset_, when_) \
  STAT(kCapAverage, name_, args_, base_, slot_, kEntStatus, offset_, when_)
// Extremes are logged with a timestamp flag besides the status flag, averages with the status flag
// alone.
#define MAXIMUM(name_, args_, base_, slot_, offset_, when_) \
  STAT(kCapMax, name_, args_, base_, slot_, kExtreme, offset_, when_)
#define MINIMUM(name_, args_, base_, slot_, offset_, when_) \
  STAT(kCapMin, name_, args_, base_, slot_, kExtreme, offset_, when_)
// Logs a one-byte entry and takes a stored number without making a capability, so adding or
// removing one shifts the numbers of all rows after it.
#define SYNC {.kind = kRowSync}

// Sources are declared with 300 samples for a single value, the statistics that read them with 12.
#define SUM_SOURCE(type_, base_, slot_, sub_) \
  SOURCE(type_, base_, slot_, .sub = kSubParam, .sub0 = sub_, .samples = 300, .when = kWhenAlways)
// The extra arguments land after .when, so they can set only members that DefRow declares later,
// such as .max_samples. With no extra argument the row ends in a comma, which the initializer
// allows.
#define SUM(name_, type_, base_, slot_, flags_, ...)                                                              \
  {.kind = kRowMinMax, .name = name_, .cap_type = type_, .base = base_, .slot = slot_, .flags = flags_,          \
   .samples = 12, .cap_flags = kSumStatistic, .when = kWhenAlways, __VA_ARGS__}
// Sample numbers grow with the 51 orders: 51 x 300 = 15300 for the source here and 51 x 12 = 612
// for the statistic in GROUP.
#define GROUP_SOURCE(base_, slot_, offset_)                                                                       \
  SOURCE(kCapHarm200ms, base_, slot_, .offset = offset_, .sub = kSubConst, .sub0 = kHarm0To50, .samples = 15300, \
         .when = kWhenAlways)
// One order needs 300 samples instead of 15300. It has a slot of its own so that its id stays
// available beside kGroup when the tracking maximum asks for both.
#define FUNDAMENTAL_SOURCE(base_, offset_)                                                                        \
  SOURCE(kCapHarm200ms, base_, kFund, .offset = offset_, .sub = kSubConst, .sub0 = 1, .samples = 300,            \
         .when = kWhenAlways)
// A day statistic of a harmonic group source; the tracking maximum also
// reads the fundamental source.
#define GROUP(name_, type_, base_, flags_, offset_, sub_, sub0_)                                                 \
  {.kind = kRowMinMax, .name = name_, .cap_type = type_, .base = base_, .slot = kGroup, .flags = flags_,         \
   .count = 51, .offset = offset_, .sub = sub_, .sub0 = sub0_, .arg0 = 0, .arg1 = 50, .samples = 612,            \
   .cap_flags = kStatistic, .when = kWhenAlways}
// The harmonic powers pair the phase-to-neutral voltage with the current of
// the same phase, whatever the line-to-line flag, as in the other collections.
#define POWER_SOURCE(type_, slot_)                                                                                \
  SOURCE(type_, kBaseP1, slot_, .sub = kSubSystem2, .sub1 = kHarm0To50, .samples = 15300,                        \
         .when = kWhenNoSystem2, .log_ahead = 1)
// The name is built from the phase, not from the channel names: phase 0 gives "System P1
// HARM_00..50 POWER DAY". With a second voltage system the row makes no capability but is still
// logged and numbered, which keeps the stored layout independent of the wiring.
#define POWER_AVERAGE(name_, slot_)                                                                               \
  {.kind = kRowMinMax, .name = name_, .cap_type = kCapAverage, .base = kBaseP1, .slot = slot_,                   \
   .name_args = kNamePhase, .count = 51, .arg0 = 0, .arg1 = 50, .samples = 612, .cap_flags = kStatistic,         \
   .when = kWhenNoSystem2}
// The maximum of a harmonic group, and the group at the largest fundamental.
#define GROUP_EXTREMES(base_, offset_)                                                                            \
  FUNDAMENTAL_SOURCE(base_, offset_), GROUP_SOURCE(base_, kGroup, offset_),                                      \
      GROUP("%s HARM_%02.2d..%02.2d RMS MAX DAY", kCapMax, base_, kExtreme, offset_, kSubNone, 0),                \
      GROUP("%s HARM_%02.2d..%02.2d RMS MAX FUNDAMENTAL TRACKING DAY", kCapMaxLink, base_, kEntStatus, offset_,  \
            kSubSource, kFund)

// Block A: the names' channel entries follow the bases (system 2 from 4 on).
const DefRow kBlockA[] = {
    SUM_SOURCE(kCapThds200ms, kBaseS1, kThds1, kParamNone),
    SUM_SOURCE(kCapDinds200ms, kBaseS1, kDinds1, kParamAlpha),
    SUM_SOURCE(kCapDcaps200ms, kBaseS1, kDcaps1, kParamNone),
    SUM_SOURCE(kCapTids200ms, kBaseS1, kTids1, kParamNone),
    SUM_SOURCE(kCapThds200ms, kBaseS2, kThds2, kParamNone),
    SUM_SOURCE(kCapDinds200ms, kBaseS2, kDinds2, kParamAlpha),
    SUM_SOURCE(kCapDcaps200ms, kBaseS2, kDcaps2, kParamNone),
    SUM_SOURCE(kCapTids200ms, kBaseS2, kTids2, kParamNone),
    SUM("%s THDS DAY", kCapAverage, kBaseS1, kThds1, kEntStatus, .max_samples = "1"),
    SUM("%s THDSind DAY", kCapAverage, kBaseS1, kDinds1, kEntStatus),
    SUM("%s THDScap DAY", kCapAverage, kBaseS1, kDcaps1, kEntStatus),
    SUM("%s THDSih DAY", kCapAverage, kBaseS1, kTids1, kEntStatus),
    SUM("%s THDS DAY", kCapAverage, kBaseS2, kThds2, kEntStatus),
    SUM("%s THDSind DAY", kCapAverage, kBaseS2, kDinds2, kEntStatus),
    SUM("%s THDScap DAY", kCapAverage, kBaseS2, kDcaps2, kEntStatus),
    SUM("%s THDSih DAY", kCapAverage, kBaseS2, kTids2, kEntStatus),
    SUM("%s THDS MAX DAY", kCapMax, kBaseS1, kThds1, kExtreme),
    SUM("%s THDSind MAX DAY", kCapMax, kBaseS1, kDinds1, kExtreme),
    SUM("%s THDScap MAX DAY", kCapMax, kBaseS1, kDcaps1, kExtreme),
    SUM("%s THDSih MAX DAY", kCapMax, kBaseS1, kTids1, kExtreme),
    SUM("%s THDS MAX DAY", kCapMax, kBaseS2, kThds2, kExtreme),
    SUM("%s THDSind MAX DAY", kCapMax, kBaseS2, kDinds2, kExtreme),
    SUM("%s THDScap MAX DAY", kCapMax, kBaseS2, kDcaps2, kExtreme),
    SUM("%s THDSih MAX DAY", kCapMax, kBaseS2, kTids2, kExtreme),
    SYNC,
    GROUP_SOURCE(kBaseS1, kGroup, 0),
    GROUP("%s HARM_%02.2d..%02.2d RMS DAY", kCapAverage, kBaseS1, kEntStatus, 0, kSubNone, 0),
    GROUP_SOURCE(kBaseS2, kGroup, 0),
    GROUP("%s HARM_%02.2d..%02.2d RMS DAY", kCapAverage, kBaseS2, kEntStatus, 0, kSubNone, 0),
    POWER_SOURCE(kCapPHarmP200ms, kPowerP),
    POWER_AVERAGE("System P%d HARM_%02.2d..%02.2d POWER DAY", kPowerP),
    POWER_SOURCE(kCapPHarmQ200ms, kPowerQ),
    POWER_AVERAGE("System Q%d HARM_%02.2d..%02.2d REACTIVE POWER DAY", kPowerQ),
    SYNC,
    GROUP_EXTREMES(kBaseS1, 0),
    GROUP_EXTREMES(kBaseS2, 0),
    SYNC,
};

// Each row holds the day's 12 two-hour values (86400 / 7200) as one entry. No source is needed,
// because a kRowCap row reads its channel itself.
const DefRow kBlockB[] = {
    {.kind = kRowCap, .name = "%s FLICKER PLT (12x 2H)", .cap_type = kCapFlickerLt, .base = kBaseS1,
     .flags = kSeries, .count = 12, .samples = 12},
    {.kind = kRowCap, .name = "%s FLICKER PLT (12x 2H)", .cap_type = kCapFlickerLt, .base = kBaseS2,
     .flags = kSeries, .count = 12, .samples = 12},
    SYNC,
};

// An average's own 200-ms source; "ahead" logs the average's row (and a
// power pair's second row) before the source is made.
#define RMS_SOURCE(base_, slot_, when_, ahead_) \
  SOURCE(kCapRms200ms, base_, slot_, .samples = 300, .when = when_, .log_ahead = ahead_)
// The second channel is the P2 base plus the phase, which is the current of that phase only while
// there is no second voltage system. With one, P2 points at voltages, hence kWhenNoSystem2.
#define POWER(type_, slot_, ahead_) \
  SOURCE(type_, kBaseP1, slot_, .sub = kSubSystem2, .samples = 300, .when = kWhenNoSystem2, .log_ahead = ahead_)
// full_cycle selects between types 1 and 2 for this source, while the sample number stays at 12000
// either way.
#define HALF_CYCLE_SOURCE(base_, slot_, when_, ahead_) \
  SOURCE(kCapHalfCycleRms, base_, slot_, .samples = 12000, .when = when_, .log_ahead = ahead_)

// Row order fixes both the stored numbers and the capability ids, and log_ahead changes only the
// order of the log lines. Take the first power source with log_ahead 2 and the next stored number
// n: the P average is logged as n, the Q source is passed over because sources have no number, and
// the Q average is logged as n + 1. Both rows then take these same numbers when declared, without
// a second log line. Slots kC7 to kC12 are read by the maxima and again by the minima, so nothing
// in between may refill them.
const DefRow kBlockC[] = {
    RMS_SOURCE(kBaseP1, kC1, kWhenAlways, 1),
    AVERAGE("System 1, U%d RMS DAY", kNamePhase, kBaseP1, kC1, 0, kWhenAlways),
    RMS_SOURCE(kBaseP2, kC2, kWhenAlways, 0),
    AVERAGE("System 2, U%d/I%d RMS DAY", kNamePhase2, kBaseP2, kC2, 0, kWhenAlways),
    POWER(kCapPTrue200ms, kC3, 2),  // the power pair's rows come first
    AVERAGE("System P%d DAY", kNamePhase, kBaseP1, kC3, 0, kWhenNoSystem2),
    POWER(kCapPReact200ms, kC4, 0),
    AVERAGE("System Q%d DAY", kNamePhase, kBaseP1, kC4, 0, kWhenNoSystem2),
    RMS_SOURCE(kBaseL1, kC5, kWhenAlways, 0),
    AVERAGE("System 1, U%d%d RMS DAY", kNamePair, kBaseL1, kC5, 0, kWhenAlways),
    RMS_SOURCE(kBaseL2, kC6, kWhenBase, 1),
    AVERAGE("System 2, U%d%d RMS DAY", kNamePair2, kBaseL2, kC6, 0, kWhenBase),
    SYNC,
    HALF_CYCLE_SOURCE(kBaseP1, kC7, kWhenAlways, 0),
    {.kind = kRowClass, .name = "System 1, U%d RMS STATS DAY", .base = kBaseP1, .slot = kC7, .flags = kClassSet,
     .name_args = kNamePhase, .count = kRmsClasses, .type = kEntUlong, .samples = kRmsClasses,
     .cap_flags = kRmsClassStatistic, .limits = kLimitsRms, .when = kWhenAlways},
    SYNC,
    MAXIMUM("System 1, U%d RMS MAX DAY", kNamePhase, kBaseP1, kC7, 0, kWhenAlways),
    HALF_CYCLE_SOURCE(kBaseP2, kC8, kWhenAlways, 0),
    MAXIMUM("System 2, U%d/I%d RMS MAX DAY", kNamePhase2, kBaseP2, kC8, 0, kWhenAlways),
    POWER(kCapPTrue200ms, kC9, 2),
    MAXIMUM("System P%d MAX DAY", kNamePhase, kBaseP1, kC9, 0, kWhenNoSystem2),
    POWER(kCapPReact200ms, kC10, 0),
    MAXIMUM("System Q%d MAX DAY", kNamePhase, kBaseP1, kC10, 0, kWhenNoSystem2),
    HALF_CYCLE_SOURCE(kBaseL1, kC11, kWhenAlways, 0),
    MAXIMUM("System 1, U%d%d RMS MAX DAY", kNamePair, kBaseL1, kC11, 0, kWhenAlways),
    HALF_CYCLE_SOURCE(kBaseL2, kC12, kWhenBase, 1),
    MAXIMUM("System 2, U%d%d RMS MAX DAY", kNamePair2, kBaseL2, kC12, 0, kWhenBase),
    SYNC,
    // The minima read the sources of the class statistic and the maxima.
    MINIMUM("System 1, U%d RMS MIN DAY", kNamePhase, kBaseP1, kC7, 0, kWhenAlways),
    MINIMUM("System 2, U%d/I%d RMS MIN DAY", kNamePhase2, kBaseP2, kC8, 0, kWhenAlways),
    MINIMUM("System P%d MIN DAY", kNamePhase, kBaseP1, kC9, 0, kWhenNoSystem2),
    MINIMUM("System Q%d MIN DAY", kNamePhase, kBaseP1, kC10, 0, kWhenNoSystem2),
    MINIMUM("System 1, U%d%d RMS MIN DAY", kNamePair, kBaseL1, kC11, 0, kWhenAlways),
    MINIMUM("System 2, U%d%d RMS MIN DAY", kNamePair2, kBaseL2, kC12, 0, kWhenBase),
    SYNC,
};

// Offset 3 moves from the first phase channel to the fourth one of the group. At phase 0 it also
// leads to channel names 3 and 7, though the names here are fixed text and ignore that argument.
// Without a second voltage system the P2 base is the current group, so the second pair of rows
// covers the neutral current, as "Un/In" says. The maxima and minima share kD3 and kD4.
const DefRow kBlockD[] = {
    SOURCE(kCapRms200ms, kBaseP1, kD1, .offset = 3, .samples = 300, .when = kWhenAlways),
    AVERAGE("System 1, Un RMS DAY", kNameChannel, kBaseP1, kD1, 3, kWhenAlways),
    SOURCE(kCapRms200ms, kBaseP2, kD2, .offset = 3, .samples = 300, .when = kWhenAlways),
    AVERAGE("System 2, Un/In RMS DAY", kNameChannel, kBaseP2, kD2, 3, kWhenAlways),
    SYNC,
    SOURCE(kCapHalfCycleRms, kBaseP1, kD3, .offset = 3, .samples = 12000, .when = kWhenAlways),
    MAXIMUM("System 1, Un RMS MAX DAY", kNameChannel, kBaseP1, kD3, 3, kWhenAlways),
    SOURCE(kCapHalfCycleRms, kBaseP2, kD4, .offset = 3, .samples = 12000, .when = kWhenAlways),
    MAXIMUM("System 2, Un/In RMS MAX DAY", kNameChannel, kBaseP2, kD4, 3, kWhenAlways),
    SYNC,
    MINIMUM("System 1, Un RMS MIN DAY", kNameChannel, kBaseP1, kD3, 3, kWhenAlways),
    MINIMUM("System 2, Un/In RMS MIN DAY", kNameChannel, kBaseP2, kD4, 3, kWhenAlways),
    SYNC,
};

// One source in slot kFrequency serves the maximum, minimum, average and class rows, so it is made
// once at the top. kBaseNone gives channel 0 and ignores the phase. The sync bytes split the
// results into three groups: extremes, average, classes. The classes are ENT_ULONG here, while the
// 10-minute collection stores its frequency classes as ENT_USHORT.
const DefRow kBlockE[] = {
    SOURCE(kCapFrequency10s, kBaseNone, kFrequency, .samples = 12),
    MAXIMUM("Reference FREQUENCY MAX DAY", kNameChannel, kBaseNone, kFrequency, 0, kWhenAlways),
    MINIMUM("Reference FREQUENCY MIN DAY", kNameChannel, kBaseNone, kFrequency, 0, kWhenAlways),
    SYNC,
    AVERAGE("Reference FREQUENCY AVG DAY", kNameChannel, kBaseNone, kFrequency, 0, kWhenAlways),
    SYNC,
    {.kind = kRowClass, .name = "Reference FREQUENCY STATS DAY", .slot = kFrequency, .flags = kClassSet,
     .count = kFrequencyClasses, .type = kEntUlong, .samples = kFrequencyClasses, .cap_flags = kStatistic,
     .limits = kLimitsFrequency},
    SYNC,
};

// The zero sequence stays on the phase-to-neutral channels.
#define UNBALANCE(name_, type_, base_)                                                                            \
  {.kind = kRowCap, .name = name_, .cap_type = type_, .base = base_, .flags = kSeries, .count = 144,             \
   .sub = kSubNextTwo, .samples = 12, .when = kWhenAlways}
// kSubNextTwo adds the two channels after the row's own: a base of 4 gives 4, 5 and 6, so the
// three phases must lie side by side in the table. The 144 values are the day's 10-minute steps,
// 86400 / 600. Positive and negative sequence use the S bases and therefore follow the
// line-to-line flag.
const DefRow kBlockF[] = {
    UNBALANCE("System 1, UNBALANCE ZERO (144x 10MIN)", kCapUnbalZero10Min, kBaseP1),
    UNBALANCE("System 2, UNBALANCE ZERO (144x 10MIN)", kCapUnbalZero10Min, kBaseP2),
    UNBALANCE("System 1, UNBALANCE POS (144x 10MIN)", kCapUnbalPos10Min, kBaseS1),
    UNBALANCE("System 2, UNBALANCE POS (144x 10MIN)", kCapUnbalPos10Min, kBaseS2),
    UNBALANCE("System 1, UNBALANCE NEG (144x 10MIN)", kCapUnbalNeg10Min, kBaseS1),
    UNBALANCE("System 2, UNBALANCE NEG (144x 10MIN)", kCapUnbalNeg10Min, kBaseS2),
    SYNC,
};

// The harmonic rows of block A repeated for the fourth channel, on the P bases with offset 3.
// kGroup and kFund are refilled for each system, so the average or the two extremes of one system
// must stand before the next system's source.
const DefRow kBlockG[] = {
    GROUP_SOURCE(kBaseP1, kGroup, 3),
    GROUP("%s HARM_%02.2d..%02.2d RMS DAY", kCapAverage, kBaseP1, kEntStatus, 3, kSubNone, 0),
    GROUP_SOURCE(kBaseP2, kGroup, 3),
    GROUP("%s HARM_%02.2d..%02.2d RMS DAY", kCapAverage, kBaseP2, kEntStatus, 3, kSubNone, 0),
    GROUP_EXTREMES(kBaseP1, 3),
    GROUP_EXTREMES(kBaseP2, 3),
    SYNC,
};

}  // namespace

// Builds the day collection below node and returns 0, or -1 on failure. Settings are read and
// checked first, so a rejected class count or Alpha leaves node untouched. A failure after the
// command was added leaves the elements made so far in the tree, and the caller has to act on the
// -1.
int cv1_def_add_cap_TD(kxp_form_node *node, const ic_table *table, const char *text, int full_cycle) {
  DefCollection c;
  def_collection_begin(&c, "TD", table);
  c.full_cycle = full_cycle;
  c.interval = 86400;
  double frequency[2] = {49.2, 50.8}, rms[2] = {190.0, 270.0}, alpha = 2.0;
  // These counts are read only to be compared: the rows use the constants, so another count in the
  // definition refuses the collection instead of resizing the sets.
  int32_t frequency_classes = kFrequencyClasses, rms_classes = kRmsClasses;
  scan_def_dbl(text, "FreqClassLimits", 2, frequency);
  scan_def_int(text, "FreqClassNo", 1, &frequency_classes);
  scan_def_dbl(text, "RmsClassLimits", 2, rms);
  scan_def_int(text, "RmsClassNo", 1, &rms_classes);
  scan_def_dbl(text, "Alpha", 1, &alpha);
  if (!def_class_count_ok("TD", "FreqClassNo", frequency_classes, kFrequencyClasses) ||
      !def_class_count_ok("TD", "RmsClassNo", rms_classes, kRmsClasses) || !def_alpha_ok("TD", alpha))
    return -1;
  // Limits and parameters are copied into the rows' capabilities as the rows are declared, so they
  // have to be in place before the first block.
  c.limits[kLimitsFrequency][0] = frequency[0], c.limits[kLimitsFrequency][1] = frequency[1];
  c.limits[kLimitsRms][0] = rms[0], c.limits[kLimitsRms][1] = rms[1];
  // Parameters travel as integers holding the bits of a float: 2.0 becomes 0x40000000, not 2.
  c.params[kParamAlpha] = def_float_pattern(alpha);

  if (!def_collection_command(&c, node, "TD(day average) file capabilities")) return -1;
  // The block order is the order of the stored entries, because the entity counter runs on from
  // block to block. Blocks A to C hold phase quantities; D to G hold the neutral, the frequency
  // and the unbalance, which exist once. The first block that fails ends the chain.
  if (!def_collection_per_phase(&c, kBlockA) || !def_collection_per_phase(&c, kBlockB) ||
      !def_collection_per_phase(&c, kBlockC) || !def_collection_once(&c, kBlockD) ||
      !def_collection_once(&c, kBlockE) || !def_collection_once(&c, kBlockF) || !def_collection_once(&c, kBlockG))
    return -1;
  // Closing adds the number of capability ids handed out, so it must follow the last block.
  return def_collection_close(&c);
}
