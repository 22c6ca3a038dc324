// The harmonics collection: THD-type sums, harmonic and interharmonic
// groups of orders 0 to 50, harmonic powers and unbalance at the harmonics
// interval (3 s or 200 ms), and at 3 s the maxima over each 3 s of their
// 200-ms sources. Recorded around events (a window of records before and
// after the trigger) or continuously.
#include "def_collection.h"
#include "def_collections.h"
#include "def_scan.h"

namespace {

// Fixed 200-ms types for the source rows. They repeat the kTypes200ms values, because at 3 s
// chosen_types holds the 3-s types and a maximum still needs its 200-ms input.
enum {
  kCapHarm200ms = 56, kCapMax = 102, kCapMaxLink = 133, kCapThds200ms = 140, kCapTids200ms = 145,
  kCapDinds200ms = 150, kCapDcaps200ms = 155,
};
// The types the interval chooses, and their values at 3 s and at 200 ms.
enum { kThds, kDinds, kDcaps, kTids, kHarm, kPHarmP, kPHarmQ, kInth, kUnbalPos, kUnbalNeg, kUnbalZero, kTypes };
// Indexed by the enum above, as is kTypes200ms, so a new type needs an entry at the same place in
// both. For kHarm that gives 57 here and 56 there.
const int kTypes3s[kTypes] = {141, 151, 156, 146, 57, 116, 121, 45, 35, 67, 72};
const int kTypes200ms[kTypes] = {140, 150, 155, 145, 56, 115, 120, 44, 34, 66, 71};
// The ring of a continuous recording and the size told to the recorder.
const int kContinuousRecords3s = 40, kContinuousSize3s = 40, kContinuousRecords200ms = 300,
          kContinuousSize200ms = 75;
const int kSizeLimit = 1200;

enum { kParamNone, kParamAlpha };  // params[kParamNone] stays 0
// Source slots.
enum { kThds1, kDinds1, kDcaps1, kTids1, kThds2, kDinds2, kDcaps2, kTids2, kFund, kGroup };

// Last order in the upper 16 bits, first order in the lower: 50 * 65536 + 0. It must agree with
// the count of 51 and with arg0 and arg1 in the rows that use it.
const int kHarm0To50 = 50 * 65536;
const int kExtreme = kEntTimestamp | kEntStatus;

// Designated members follow DefRow's order, so each kind of row has its macro.
#define SUM(name_, type_, base_, param_, when_)                                                                   \
  {.kind = kRowCap, .name = name_, .cap_type = kCapChosen(type_), .base = base_, .sub = kSubParam,              \
   .sub0 = param_, .samples = kSamplesRecords, .cap_flags = 16, .when = when_}
// Has no name, since it only feeds a maximum. The row that consumes it must give the same slot.
#define SUM_SOURCE(type_, base_, slot_, param_) \
  {.kind = kRowSource, .cap_type = type_, .base = base_, .slot = slot_, .sub = kSubParam, .sub0 = param_, \
   .samples = 300, .when = kWhenAlways}
// The flags 144 are 128 + 16: the 128 of the group maxima and the 16 of the plain sums.
#define SUM_MAX(name_, base_, slot_)                                                                              \
  {.kind = kRowMinMax, .name = name_, .cap_type = kCapMax, .base = base_, .slot = slot_, .flags = kExtreme,     \
   .samples = kSamplesRecords, .cap_flags = 144, .when = kWhenAlways}
// Orders 0 to 50 inclusive make 51 values. arg0 and arg1 fill the two numbers of the name, which
// then reads HARM_00..50.
#define GROUP(name_, type_, base_, offset_, when_)                                                                \
  {.kind = kRowCap, .name = name_, .cap_type = kCapChosen(type_), .base = base_, .count = 51, .offset = offset_, \
   .sub = kSubConst, .sub0 = kHarm0To50, .arg0 = 0, .arg1 = 50, .samples = kSamplesRecords, .when = when_}
// Harmonic powers: the phase-to-neutral voltage with the current of the phase.
#define POWER(name_, type_)                                                                                       \
  {.kind = kRowCap, .name = name_, .cap_type = kCapChosen(type_), .base = kBaseP1, .name_args = kNamePhase,     \
   .count = 51, .sub = kSubSystem2, .sub1 = kHarm0To50, .arg0 = 0, .arg1 = 50, .samples = kSamplesRecords,      \
   .when = kWhenNoSystem2}
// A group's maximum and the group at the largest fundamental, over their
// fundamental and group sources.
#define GROUP_MAXIMA(base_, offset_)                                                                              \
  {.kind = kRowSource, .cap_type = kCapHarm200ms, .base = base_, .slot = kFund, .offset = offset_,              \
   .sub = kSubConst, .sub0 = 1, .samples = 300, .when = kWhenAlways},                                            \
      {.kind = kRowSource, .cap_type = kCapHarm200ms, .base = base_, .slot = kGroup, .offset = offset_,         \
       .sub = kSubConst, .sub0 = kHarm0To50, .samples = 15300, .when = kWhenAlways},                             \
      {.kind = kRowMinMax, .name = "%s HARM_%02.2d..%02.2d RMS MAX HARM", .cap_type = kCapMax, .base = base_,    \
       .slot = kGroup, .flags = kExtreme, .count = 51, .offset = offset_, .arg0 = 0, .arg1 = 50,                 \
       .samples = kSamplesRecords, .cap_flags = 128, .when = kWhenAlways},                                       \
      {.kind = kRowMinMax, .name = "%s HARM_%02.2d..%02.2d RMS MAX FUNDAMENTAL TRACKING HARM",                  \
       .cap_type = kCapMaxLink, .base = base_, .slot = kGroup, .count = 51, .offset = offset_,                  \
       .sub = kSubSource, .sub0 = kFund, .arg0 = 0, .arg1 = 50, .samples = kSamplesRecords, .cap_flags = 128,    \
       .when = kWhenAlways}
#define SYNC {.kind = kRowSync}

// Block 1, per phase: the sums, their maxima (3 s only), the groups and
// powers, the groups' maxima (3 s only).
const DefRow kSums[] = {
    SUM("%s THDS HARM", kThds, kBaseS1, kParamNone, kWhenBase),
    SUM("%s THDSind HARM", kDinds, kBaseS1, kParamAlpha, kWhenBase),
    SUM("%s THDScap HARM", kDcaps, kBaseS1, kParamNone, kWhenBase),
    SUM("%s THDSih HARM", kTids, kBaseS1, kParamNone, kWhenBase),
    SUM("%s THDS HARM", kThds, kBaseS2, kParamNone, kWhenAlways),
    SUM("%s THDSind HARM", kDinds, kBaseS2, kParamAlpha, kWhenAlways),
    SUM("%s THDScap HARM", kDcaps, kBaseS2, kParamNone, kWhenAlways),
    SUM("%s THDSih HARM", kTids, kBaseS2, kParamNone, kWhenAlways),
};
// Both systems have slots of their own here, so all eight sources can stand ahead of the eight
// maxima that refer to them.
const DefRow kSumMaxima[] = {
    SUM_SOURCE(kCapThds200ms, kBaseS1, kThds1, kParamNone),
    SUM_SOURCE(kCapDinds200ms, kBaseS1, kDinds1, kParamAlpha),
    SUM_SOURCE(kCapDcaps200ms, kBaseS1, kDcaps1, kParamNone),
    SUM_SOURCE(kCapTids200ms, kBaseS1, kTids1, kParamNone),
    SUM_SOURCE(kCapThds200ms, kBaseS2, kThds2, kParamNone),
    SUM_SOURCE(kCapDinds200ms, kBaseS2, kDinds2, kParamAlpha),
    SUM_SOURCE(kCapDcaps200ms, kBaseS2, kDcaps2, kParamNone),
    SUM_SOURCE(kCapTids200ms, kBaseS2, kTids2, kParamNone),
    SUM_MAX("%s THDS MAX HARM", kBaseS1, kThds1),
    SUM_MAX("%s THDSind MAX HARM", kBaseS1, kDinds1),
    SUM_MAX("%s THDScap MAX HARM", kBaseS1, kDcaps1),
    SUM_MAX("%s THDSih MAX HARM", kBaseS1, kTids1),
    SUM_MAX("%s THDS MAX HARM", kBaseS2, kThds2),
    SUM_MAX("%s THDSind MAX HARM", kBaseS2, kDinds2),
    SUM_MAX("%s THDScap MAX HARM", kBaseS2, kDcaps2),
    SUM_MAX("%s THDSih MAX HARM", kBaseS2, kTids2),
};
// Counts the SUM_MAX rows only, not the eight sources. Adding or removing a maximum must change
// this too, or the numbers after it differ between 3 s and 200 ms.
const int kSumMaximaNumbers = 8;
const DefRow kGroups[] = {
    SYNC,
    GROUP("%s HARM_%02.2d..%02.2d RMS HARM", kHarm, kBaseS1, 0, kWhenBase),
    GROUP("%s HARM_%02.2d..%02.2d RMS HARM", kHarm, kBaseS2, 0, kWhenAlways),
    POWER("System P%d HARM_%02.2d..%02.2d POWER HARM", kPHarmP),
    POWER("System Q%d HARM_%02.2d..%02.2d REACTIVE POWER HARM", kPHarmQ),
    SYNC,
};
// Each expansion is two sources followed by two maxima. Both expansions use the slots kFund and
// kGroup, so the rows of one must stay together, ahead of the next one's sources. The group
// source's 15300 samples are 300 records of 51 values.
const DefRow kGroupMaxima[] = {GROUP_MAXIMA(kBaseS1, 0), GROUP_MAXIMA(kBaseS2, 0)};
// Two maxima for each of two expansions; kNeutralMaxima has the same shape and shares this count.
const int kGroupMaximaNumbers = 4;
// A table of its own because maxima() drops its whole table at 200 ms, and a sync row placed in
// there would go with it.
const DefRow kSync[] = {SYNC};

// Block 2, per phase.
const DefRow kInterharmonics[] = {
    GROUP("%s INTERHARM_%02.2d..%02.2d RMS HARM", kInth, kBaseS1, 0, kWhenBase),
    GROUP("%s INTERHARM_%02.2d..%02.2d RMS HARM", kInth, kBaseS2, 0, kWhenAlways),
    SYNC,
};

// Block 3; the zero sequence stays on the phase-to-neutral channels.
#define UNBALANCE(name_, type_, base_)                                                                            \
  {.kind = kRowCap, .name = name_, .cap_type = kCapChosen(type_), .base = base_, .sub = kSubNextTwo,            \
   .samples = kSamplesRecords, .when = kWhenAlways}
// One row takes in three channels, the base and the next two, so the table is declared once and
// not per phase.
const DefRow kUnbalance[] = {
    UNBALANCE("System 1, UNBALANCE ZERO HARM", kUnbalZero, kBaseP1),
    UNBALANCE("System 2, UNBALANCE ZERO HARM", kUnbalZero, kBaseP2),
    UNBALANCE("System 1, UNBALANCE POS HARM", kUnbalPos, kBaseS1),
    UNBALANCE("System 2, UNBALANCE POS HARM", kUnbalPos, kBaseS2),
    UNBALANCE("System 1, UNBALANCE NEG HARM", kUnbalNeg, kBaseS1),
    UNBALANCE("System 2, UNBALANCE NEG HARM", kUnbalNeg, kBaseS2),
    SYNC,
};

// Block 4: the neutrals' harmonics and (3 s only) their maxima.
const DefRow kNeutral[] = {
    GROUP("%s HARM_%02.2d..%02.2d RMS HARM", kHarm, kBaseP1, 3, kWhenAlways),
    GROUP("%s HARM_%02.2d..%02.2d RMS HARM", kHarm, kBaseP2, 3, kWhenAlways),
};
const DefRow kNeutralMaxima[] = {GROUP_MAXIMA(kBaseP1, 3), GROUP_MAXIMA(kBaseP2, 3)};

// The maxima exist only at 3 s; at 200 ms their numbers stay reserved.
template <int N>
bool maxima(DefCollection *c, bool three_seconds, const DefRow (&rows)[N], int numbers, int phase) {
  if (three_seconds) return def_collection_declare(c, rows, N, phase);
  // Keeps the numbers of later capabilities equal at both intervals. At 200 ms a collection skips
  // 8 + 4 for each of three phases and 4 for the neutrals, 40 in all.
  def_collection_skip(c, numbers);
  return true;
}

}  // namespace

// Parameters and chosen types are settled first, because the rows refer to them by index; then the
// recording is set up, described and filled block by block. The first step that fails ends the
// work with -1.
int cv1_def_add_trg_TVS(kxp_form_node *node, const ic_table *table, const char *text, int continuous) {
  DefCollection c;
  def_collection_begin(&c, "TVS", table);
  double alpha = 2.0;
  scan_def_dbl(text, "Alpha", 1, &alpha);
  // Checked before node is handed to any call, so a refused alpha leaves the tree as it was.
  if (!def_alpha_ok("TVS", alpha)) return -1;
  // Travels as the bits of a single float: 2.0 becomes 0x40000000.
  c.params[kParamAlpha] = def_float_pattern(alpha);
  const DefEventKeys keys = def_event_keys_TVS(text);
  // An exact comparison: every interval other than 3.0 takes the 200-ms types and sizes.
  const bool three_seconds = keys.interval == 3.0;
  for (int k = 0; k < kTypes; k++) c.chosen_types[k] = three_seconds ? kTypes3s[k] : kTypes200ms[k];
  c.interval = 3.0;  // the maxima's
  if (continuous) {
    // Of the keys only the interval counts here. The ring spans 40 * 3 s = 120 s, or 300 * 0.2 s =
    // 60 s, of which a size of 75 is 15 s.
    def_collection_ring(&c, three_seconds ? kContinuousRecords3s : kContinuousRecords200ms,
                        three_seconds ? kContinuousSize3s : kContinuousSize200ms);
    if (!def_collection_command(&c, node, "")) return -1;
  } else {
    if (!def_collection_capture(&c, keys, kSizeLimit)) return -1;
    if (!def_collection_action(&c, node)) return -1;
  }
  if (!def_collection_describe(&c, "TVS (harmonic) capabilities")) return -1;

  // The order of these calls is the order of the capability numbers. The loop is written out
  // because the maxima, declared or skipped by interval, fall between the tables of the same
  // phase.
  for (int p = 0; p < 3; p++) {
    if (!def_collection_declare(&c, kSums, p) ||
        !maxima(&c, three_seconds, kSumMaxima, kSumMaximaNumbers, p) ||
        !def_collection_declare(&c, kGroups, p) ||
        !maxima(&c, three_seconds, kGroupMaxima, kGroupMaximaNumbers, p) || !def_collection_declare(&c, kSync, p))
      return -1;
  }
  // The neutral rows reach their channel through offset 3 from the phase base, hence phase 0 for
  // their maxima.
  if (!def_collection_per_phase(&c, kInterharmonics) || !def_collection_once(&c, kUnbalance) ||
      !def_collection_once(&c, kNeutral) || !maxima(&c, three_seconds, kNeutralMaxima, kGroupMaximaNumbers, 0) ||
      !def_collection_once(&c, kSync))
    return -1;
  return def_collection_close(&c);
}
