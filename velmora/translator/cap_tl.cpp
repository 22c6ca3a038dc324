// The free-interval collection: the 10-minute collection's quantities
// without flicker and class statistics, aggregated over the interval the
// definition chooses ("TLinterval", whole tens of seconds), each extreme
// reading an unstored source.
#include <cstdio>
#include <iterator>

#include "def_collection.h"
#include "def_collections.h"
#include "def_scan.h"

namespace {

enum {
  kCapRmsFree = 7, kCapFrequency10s = 13, kCapPTrue200ms = 19, kCapPTrueFree = 23, kCapPReact200ms = 24,
  kCapPReactFree = 28, kCapUnbalPosFree = 38, kCapInthFree = 48, kCapHarm200ms = 56, kCapHarmFree = 60,
  kCapUnbalNegFree = 70, kCapUnbalZeroFree = 75, kCapMin = 101, kCapMax = 102, kCapPHarmPFree = 119,
  kCapPHarmQFree = 124, kCapFrequencyFree = 131, kCapMaxLink = 133, kCapThds200ms = 140, kCapThdsFree = 144,
  kCapTids200ms = 145, kCapTidsFree = 149, kCapDinds200ms = 150, kCapDindsFree = 154, kCapDcaps200ms = 155,
  kCapDcapsFree = 159, kCapUnderDeviation = 171, kCapOverDeviation = 176,
};
enum { kParamNone, kParamAlpha, kParamUpn, kParamUll };  // params[kParamNone] stays 0
// Source slots.
enum {
  kThds1, kDinds1, kDcaps1, kTids1, kThds2, kDinds2, kDcaps2, kTids2,  // block A, systems 1 and 2
  kFund, kGroup,                                                       // harmonics of one system
  kC1 = 0, kC2, kC3, kC4, kC5, kC6,                                    // block C
  kNeutral1 = 0, kNeutral2, kFrequency = 0,
};

const int kHarm0To50 = 50 * 65536;
const int kExtreme = kEntTimestamp | kEntStatus;

#define CAP(name_, type_, base_, ...) {.kind = kRowCap, .name = name_, .cap_type = type_, .base = base_, __VA_ARGS__}
#define SOURCE(type_, base_, slot_, ...) \
  {.kind = kRowSource, .cap_type = type_, .base = base_, .slot = slot_, __VA_ARGS__}
#define EXTREME(name_, type_, base_, slot_, ...) \
  {.kind = kRowMinMax, .name = name_, .cap_type = type_, .base = base_, .slot = slot_, .flags = kExtreme, __VA_ARGS__}
#define SYNC {.kind = kRowSync}

#define THD(name_, type_, base_, sub_, when_, max_)                                                                  \
  CAP(name_, type_, base_, .sub = kSubParam, .sub0 = sub_, .samples = 12, .cap_flags = 0x10, .when = when_,        \
      .max_samples = max_)
#define THD_SOURCE(type_, base_, slot_, sub_, when_) \
  SOURCE(type_, base_, slot_, .sub = kSubParam, .sub0 = sub_, .samples = 300, .when = when_)
#define HARM_RANGE(name_, type_, base_, when_, offset_)                                                            \
  CAP(name_, type_, base_, .count = 51, .offset = offset_, .sub = kSubConst, .sub0 = kHarm0To50, .arg0 = 0, .arg1 = 50, .samples = 612, \
      .when = when_)
#define HARM_POWER(name_, type_)                                                                                   \
  {.kind = kRowCap, .name = name_, .cap_type = type_, .base = kBaseP1, .name_args = kNamePhase, .count = 51,        \
   .sub = kSubSystem2, .sub1 = kHarm0To50, .arg0 = 0, .arg1 = 50, .samples = 612, .when = kWhenNoSystem2}
#define HARM_SOURCES(base_, when_, offset_)                                                                        \
  SOURCE(kCapHarm200ms, base_, kFund, .offset = offset_, .sub = kSubConst, .sub0 = 1, .samples = 300, .when = when_), \
      SOURCE(kCapHarm200ms, base_, kGroup, .offset = offset_, .sub = kSubConst, .sub0 = kHarm0To50,               \
             .samples = 15300, .when = when_)
#define HARM_EXTREMES(base_, when_, offset_)                                                                       \
  EXTREME("%s HARM_%02.2d..%02.2d RMS MAX FREE", kCapMax, base_, kGroup, .count = 51, .offset = offset_,          \
          .arg0 = 0, .arg1 = 50, .samples = 612, .cap_flags = 0x80, .when = when_),                                 \
      {.kind = kRowMinMax, .name = "%s HARM_%02.2d..%02.2d RMS MAX FUNDAMENTAL TRACKING FREE",                    \
       .cap_type = kCapMaxLink, .base = base_, .slot = kGroup, .count = 51, .offset = offset_, .sub = kSubSource,  \
       .sub0 = kFund, .arg0 = 0, .arg1 = 50, .samples = 612, .cap_flags = 0x80, .when = when_}

const DefRow kBlockA[] = {
    // kParamNone reads params[0] only for THDSind: the others have no sub-index.
    THD("%s THDS FREE", kCapThdsFree, kBaseS1, kParamNone, kWhenBase, "6"),
    THD("%s THDSind FREE", kCapDindsFree, kBaseS1, kParamAlpha, kWhenBase, nullptr),
    THD("%s THDScap FREE", kCapDcapsFree, kBaseS1, kParamNone, kWhenBase, nullptr),
    THD("%s THDSih FREE", kCapTidsFree, kBaseS1, kParamNone, kWhenBase, nullptr),
    THD("%s THDS FREE", kCapThdsFree, kBaseS2, kParamNone, kWhenAlways, nullptr),
    THD("%s THDSind FREE", kCapDindsFree, kBaseS2, kParamAlpha, kWhenAlways, nullptr),
    THD("%s THDScap FREE", kCapDcapsFree, kBaseS2, kParamNone, kWhenAlways, nullptr),
    THD("%s THDSih FREE", kCapTidsFree, kBaseS2, kParamNone, kWhenAlways, nullptr),
    THD_SOURCE(kCapThds200ms, kBaseS1, kThds1, kParamNone, kWhenBase),
    THD_SOURCE(kCapDinds200ms, kBaseS1, kDinds1, kParamAlpha, kWhenBase),
    THD_SOURCE(kCapDcaps200ms, kBaseS1, kDcaps1, kParamNone, kWhenBase),
    THD_SOURCE(kCapTids200ms, kBaseS1, kTids1, kParamNone, kWhenBase),
    THD_SOURCE(kCapThds200ms, kBaseS2, kThds2, kParamNone, kWhenAlways),
    THD_SOURCE(kCapDinds200ms, kBaseS2, kDinds2, kParamAlpha, kWhenAlways),
    THD_SOURCE(kCapDcaps200ms, kBaseS2, kDcaps2, kParamNone, kWhenAlways),
    THD_SOURCE(kCapTids200ms, kBaseS2, kTids2, kParamNone, kWhenAlways),
    EXTREME("%s THDS MAX FREE", kCapMax, kBaseS1, kThds1, .samples = 12, .cap_flags = 0x90),
    EXTREME("%s THDSind MAX FREE", kCapMax, kBaseS1, kDinds1, .samples = 12, .cap_flags = 0x90),
    EXTREME("%s THDScap MAX FREE", kCapMax, kBaseS1, kDcaps1, .samples = 12, .cap_flags = 0x90),
    EXTREME("%s THDSih MAX FREE", kCapMax, kBaseS1, kTids1, .samples = 12, .cap_flags = 0x90),
    EXTREME("%s THDS MAX FREE", kCapMax, kBaseS2, kThds2, .samples = 12, .cap_flags = 0x90, .when = kWhenAlways),
    EXTREME("%s THDSind MAX FREE", kCapMax, kBaseS2, kDinds2, .samples = 12, .cap_flags = 0x90,
            .when = kWhenAlways),
    EXTREME("%s THDScap MAX FREE", kCapMax, kBaseS2, kDcaps2, .samples = 12, .cap_flags = 0x90,
            .when = kWhenAlways),
    EXTREME("%s THDSih MAX FREE", kCapMax, kBaseS2, kTids2, .samples = 12, .cap_flags = 0x90, .when = kWhenAlways),
    SYNC,
    HARM_RANGE("%s HARM_%02.2d..%02.2d RMS FREE", kCapHarmFree, kBaseS1, kWhenBase, 0),
    HARM_RANGE("%s HARM_%02.2d..%02.2d RMS FREE", kCapHarmFree, kBaseS2, kWhenAlways, 0),
    HARM_POWER("System P%d HARM_%02.2d..%02.2d POWER FREE", kCapPHarmPFree),
    HARM_POWER("System Q%d HARM_%02.2d..%02.2d REACTIVE POWER FREE", kCapPHarmQFree),
    SYNC,
    HARM_SOURCES(kBaseS1, kWhenBase, 0),
    HARM_EXTREMES(kBaseS1, kWhenBase, 0),
    HARM_SOURCES(kBaseS2, kWhenAlways, 0),
    HARM_EXTREMES(kBaseS2, kWhenAlways, 0),
    SYNC,
};

#define RMS(name_, args_, base_, when_) \
  CAP(name_, kCapRmsFree, base_, .name_args = args_, .samples = 12, .when = when_)
#define POWER(name_, type_) \
  CAP(name_, type_, kBaseP1, .name_args = kNamePhase, .sub = kSubSystem2, .samples = 12, .when = kWhenNoSystem2)
#define RMS_SOURCE(base_, slot_, offset_, when_, ahead_) \
  SOURCE(kCapHalfCycleRms, base_, slot_, .offset = offset_, .samples = 12000, .when = when_, .log_ahead = ahead_)
#define POWER_SOURCE(type_, slot_, ...)                                                                           \
  SOURCE(type_, kBaseP1, slot_, .sub = kSubSystem2, .samples = 300, .when = kWhenNoSystem2, __VA_ARGS__)
#define RMS_EXTREME(name_, type_, args_, base_, slot_, when_) \
  EXTREME(name_, type_, base_, slot_, .name_args = args_, .samples = 12, .cap_flags = 0x80, .when = when_)

const DefRow kBlockC[] = {
    RMS("System 1, U%d RMS FREE", kNamePhase, kBaseP1, kWhenBase),
    RMS("System 2, U%d/I%d RMS FREE", kNamePhase2, kBaseP2, kWhenAlways),
    POWER("System P%d FREE", kCapPTrueFree),
    POWER("System Q%d FREE", kCapPReactFree),
    RMS("System 1, U%d%d RMS FREE", kNamePair, kBaseL1, kWhenBase),
    RMS("System 2, U%d%d RMS FREE", kNamePair2, kBaseL2, kWhenBase),
    SYNC,
    RMS_SOURCE(kBaseP1, kC1, 0, kWhenBase, 0),
    RMS_EXTREME("System 1, U%d RMS MAX FREE", kCapMax, kNamePhase, kBaseP1, kC1, kWhenBase),
    RMS_SOURCE(kBaseP2, kC2, 0, kWhenAlways, 0),
    RMS_EXTREME("System 2, U%d/I%d RMS MAX FREE", kCapMax, kNamePhase2, kBaseP2, kC2, kWhenAlways),
    POWER_SOURCE(kCapPTrue200ms, kC3, .log_ahead = 2),  // the power pair's rows come first
    RMS_EXTREME("System P%d MAX FREE", kCapMax, kNamePhase, kBaseP1, kC3, kWhenNoSystem2),
    POWER_SOURCE(kCapPReact200ms, kC4, .log_ahead = 0),
    RMS_EXTREME("System Q%d MAX FREE", kCapMax, kNamePhase, kBaseP1, kC4, kWhenNoSystem2),
    RMS_SOURCE(kBaseL1, kC5, 0, kWhenBase, 0),
    RMS_EXTREME("System 1, U%d%d RMS MAX FREE", kCapMax, kNamePair, kBaseL1, kC5, kWhenBase),
    RMS_SOURCE(kBaseL2, kC6, 0, kWhenBase, 1),  // its maximum's row comes first
    RMS_EXTREME("System 2, U%d%d RMS MAX FREE", kCapMax, kNamePair2, kBaseL2, kC6, kWhenBase),
    SYNC,
    RMS_EXTREME("System 1, U%d RMS MIN FREE", kCapMin, kNamePhase, kBaseP1, kC1, kWhenBase),
    RMS_EXTREME("System 2, U%d/I%d RMS MIN FREE", kCapMin, kNamePhase2, kBaseP2, kC2, kWhenAlways),
    RMS_EXTREME("System P%d MIN FREE", kCapMin, kNamePhase, kBaseP1, kC3, kWhenNoSystem2),
    RMS_EXTREME("System Q%d MIN FREE", kCapMin, kNamePhase, kBaseP1, kC4, kWhenNoSystem2),
    RMS_EXTREME("System 1, U%d%d RMS MIN FREE", kCapMin, kNamePair, kBaseL1, kC5, kWhenBase),
    RMS_EXTREME("System 2, U%d%d RMS MIN FREE", kCapMin, kNamePair2, kBaseL2, kC6, kWhenBase),
    SYNC,
};

#define NEUTRAL_EXTREME(name_, type_, base_, slot_) \
  EXTREME(name_, type_, base_, slot_, .offset = 3, .samples = 12, .cap_flags = 0x80, .when = kWhenAlways)
const DefRow kBlockD[] = {
    CAP("System 1, Un RMS FREE", kCapRmsFree, kBaseP1, .offset = 3, .samples = 12),
    CAP("System 2, Un/In RMS FREE", kCapRmsFree, kBaseP2, .offset = 3, .samples = 12, .when = kWhenAlways),
    SYNC,
    RMS_SOURCE(kBaseP1, kNeutral1, 3, kWhenAlways, 0),
    NEUTRAL_EXTREME("System 1, Un RMS MAX FREE", kCapMax, kBaseP1, kNeutral1),
    RMS_SOURCE(kBaseP2, kNeutral2, 3, kWhenAlways, 0),
    NEUTRAL_EXTREME("System 2, Un/In RMS MAX FREE", kCapMax, kBaseP2, kNeutral2),
    SYNC,
    NEUTRAL_EXTREME("System 1, Un RMS MIN FREE", kCapMin, kBaseP1, kNeutral1),
    NEUTRAL_EXTREME("System 2, Un/In RMS MIN FREE", kCapMin, kBaseP2, kNeutral2),
    SYNC,
};

const DefRow kBlockE[] = {
    SOURCE(kCapFrequency10s, kBaseNone, kFrequency, .samples = 12),
    EXTREME("Reference FREQUENCY MAX FREE", kCapMax, kBaseNone, kFrequency, .samples = 12, .cap_flags = 0x80),
    EXTREME("Reference FREQUENCY MIN FREE", kCapMin, kBaseNone, kFrequency, .samples = 12, .cap_flags = 0x80),
    SYNC,
    CAP("Reference FREQUENCY AVG FREE", kCapFrequencyFree, kBaseNone, .samples = 12),
    SYNC,
};

#define UNBALANCE(name_, type_, base_) \
  CAP(name_, type_, base_, .sub = kSubNextTwo, .samples = 12, .when = kWhenAlways)
// The zero sequence stays on the phase-to-neutral channels.
const DefRow kBlockF[] = {
    UNBALANCE("System 1, UNBALANCE ZERO FREE", kCapUnbalZeroFree, kBaseP1),
    UNBALANCE("System 2, UNBALANCE ZERO FREE", kCapUnbalZeroFree, kBaseP2),
    UNBALANCE("System 1, UNBALANCE POS FREE", kCapUnbalPosFree, kBaseS1),
    UNBALANCE("System 2, UNBALANCE POS FREE", kCapUnbalPosFree, kBaseS2),
    UNBALANCE("System 1, UNBALANCE NEG FREE", kCapUnbalNegFree, kBaseS1),
    UNBALANCE("System 2, UNBALANCE NEG FREE", kCapUnbalNegFree, kBaseS2),
    SYNC,
};

const DefRow kBlockG[] = {
    HARM_RANGE("%s INTERHARM_%02.2d..%02.2d RMS FREE", kCapInthFree, kBaseS1, kWhenBase, 0),
    HARM_RANGE("%s INTERHARM_%02.2d..%02.2d RMS FREE", kCapInthFree, kBaseS2, kWhenAlways, 0),
    SYNC,
};

#define DEVIATION(name_, type_, args_, base_, voltage_) \
  CAP(name_, type_, base_, .name_args = args_, .sub = kSubParam, .sub0 = voltage_, .samples = 12, .cap_flags = 0x12)
const DefRow kBlockH[] = {
    DEVIATION("System 1, U%d OVER FREE", kCapOverDeviation, kNamePhase, kBaseP1, kParamUpn),
    DEVIATION("System 2, U%d OVER FREE", kCapOverDeviation, kNamePhase2, kBaseP2, kParamUpn),
    DEVIATION("System 1, U%d UNDER FREE", kCapUnderDeviation, kNamePhase, kBaseP1, kParamUpn),
    DEVIATION("System 2, U%d UNDER FREE", kCapUnderDeviation, kNamePhase2, kBaseP2, kParamUpn),
    DEVIATION("System 1, U%d%d OVER FREE", kCapOverDeviation, kNamePair, kBaseL1, kParamUll),
    DEVIATION("System 2, U%d%d OVER FREE", kCapOverDeviation, kNamePair2, kBaseL2, kParamUll),
    DEVIATION("System 1, U%d%d UNDER FREE", kCapUnderDeviation, kNamePair, kBaseL1, kParamUll),
    DEVIATION("System 2, U%d%d UNDER FREE", kCapUnderDeviation, kNamePair2, kBaseL2, kParamUll),
    SYNC,
};

const DefRow kBlockI[] = {
    HARM_RANGE("%s HARM_%02.2d..%02.2d RMS FREE", kCapHarmFree, kBaseP1, kWhenBase, 3),
    HARM_RANGE("%s HARM_%02.2d..%02.2d RMS FREE", kCapHarmFree, kBaseP2, kWhenAlways, 3),
    HARM_SOURCES(kBaseP1, kWhenBase, 3),
    HARM_EXTREMES(kBaseP1, kWhenBase, 3),
    HARM_SOURCES(kBaseP2, kWhenAlways, 3),
    HARM_EXTREMES(kBaseP2, kWhenAlways, 3),
    SYNC,
};

template <int N>
bool per_phase(DefCollection *c, const DefRow (&rows)[N]) {
  for (int p = 0; p < 3; p++)
    if (!def_collection_declare(c, rows, N, p)) return false;
  return true;
}
template <int N>
bool once(DefCollection *c, const DefRow (&rows)[N]) {
  return def_collection_declare(c, rows, N, 0);
}

}  // namespace

int cv1_def_add_cap_TL(kxp_form_node *node, const ic_table *table, const char *text, int full_cycle) {
  DefCollection c;
  def_collection_begin(&c, "TL", table);
  c.full_cycle = full_cycle;
  double interval = 900.0, alpha = 2.0;
  scan_def_dbl(text, "TLinterval", 1, &interval);
  scan_def_dbl(text, "Alpha", 1, &alpha);
  if (!def_alpha_ok("TL", alpha)) return -1;
  c.interval = c.value_interval = def_free_interval(interval);
  c.params[kParamAlpha] = def_float_pattern(alpha);
  c.params[kParamUpn] = def_float_pattern(table->nominal_voltage);
  c.params[kParamUll] = def_float_pattern(table->nominal_voltage_ll);

  if (!def_collection_command(&c, node, "TL(free interval) file capabilities")) return -1;
  if (!per_phase(&c, kBlockA) || !per_phase(&c, kBlockC) || !once(&c, kBlockD) || !once(&c, kBlockE) ||
      !once(&c, kBlockF) || !per_phase(&c, kBlockG) || !per_phase(&c, kBlockH) || !once(&c, kBlockI))
    return -1;
  return def_collection_close(&c);
}
