// The 10-minute collection: THD-type sums, harmonic and interharmonic
// groups, harmonic powers, flicker, RMS values, powers, frequency,
// unbalance and deviations, with their 10-minute extremes and class
// statistics, each extreme and class reading an unstored source.
#include <cstdio>
#include <iterator>

#include "def_collection.h"
#include "def_collections.h"
#include "def_scan.h"

namespace {

enum {
  kCapRms10Min = 5, kCapFrequency10s = 13, kCapFlickerInst = 14, kCapFlickerSt = 15, kCapPTrue200ms = 19,
  kCapPTrue10Min = 21, kCapPReact200ms = 24, kCapPReact10Min = 26, kCapUnbalPos10Min = 36, kCapInth10Min = 46,
  kCapHarm200ms = 56, kCapHarm10Min = 58, kCapUnbalNeg10Min = 68, kCapUnbalZero10Min = 73, kCapMin = 101,
  kCapMax = 102, kCapPHarmP10Min = 117, kCapPHarmQ10Min = 122, kCapFrequency10Min = 129, kCapMaxLink = 133,
  kCapThds200ms = 140, kCapThds10Min = 142, kCapTids200ms = 145, kCapTids10Min = 147, kCapDinds200ms = 150,
  kCapDinds10Min = 152, kCapDcaps200ms = 155, kCapDcaps10Min = 157, kCapUnderDeviation = 169,
  kCapOverDeviation = 174,
};
enum { kParamNone, kParamAlpha, kParamUpn, kParamUll };  // params[kParamNone] stays 0
enum { kLimitsFlicker, kLimitsRms, kLimitsFrequency };
// Source slots.
enum {
  kThds1, kDinds1, kDcaps1, kTids1, kThds2, kDinds2, kDcaps2, kTids2,  // block A, systems 1 and 2
  kFund, kGroup,                                                       // harmonics of one system
  kC1 = 0, kC2, kC3, kC4, kC5, kC6,                                    // block C
  kFlicker = 0, kNeutral1 = 0, kNeutral2, kFrequency = 0,
};
// The stored files rebuild the class sets with these counts.
enum { kFlickerClasses = 64, kRmsClasses = 32, kFrequencyClasses = 32 };

const int kHarm0To50 = 50 * 65536;
const int kExtreme = kEntTimestamp | kEntStatus;
const int kClassSet = kEntClassifier | kEntClassifierSum | kEntStatus;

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
  EXTREME("%s HARM_%02.2d..%02.2d RMS MAX 10MIN", kCapMax, base_, kGroup, .count = 51, .offset = offset_,          \
          .arg0 = 0, .arg1 = 50, .samples = 612, .cap_flags = 0x80, .when = when_),                                 \
      {.kind = kRowMinMax, .name = "%s HARM_%02.2d..%02.2d RMS MAX FUNDAMENTAL TRACKING 10MIN",                    \
       .cap_type = kCapMaxLink, .base = base_, .slot = kGroup, .count = 51, .offset = offset_, .sub = kSubSource,  \
       .sub0 = kFund, .arg0 = 0, .arg1 = 50, .samples = 612, .cap_flags = 0x80, .when = when_}

const DefRow kBlockA[] = {
    // kParamNone reads params[0] only for THDSind: the others have no sub-index.
    THD("%s THDS 10MIN", kCapThds10Min, kBaseS1, kParamNone, kWhenBase, "6"),
    THD("%s THDSind 10MIN", kCapDinds10Min, kBaseS1, kParamAlpha, kWhenBase, nullptr),
    THD("%s THDScap 10MIN", kCapDcaps10Min, kBaseS1, kParamNone, kWhenBase, nullptr),
    THD("%s THDSih 10MIN", kCapTids10Min, kBaseS1, kParamNone, kWhenBase, nullptr),
    THD("%s THDS 10MIN", kCapThds10Min, kBaseS2, kParamNone, kWhenAlways, nullptr),
    THD("%s THDSind 10MIN", kCapDinds10Min, kBaseS2, kParamAlpha, kWhenAlways, nullptr),
    THD("%s THDScap 10MIN", kCapDcaps10Min, kBaseS2, kParamNone, kWhenAlways, nullptr),
    THD("%s THDSih 10MIN", kCapTids10Min, kBaseS2, kParamNone, kWhenAlways, nullptr),
    THD_SOURCE(kCapThds200ms, kBaseS1, kThds1, kParamNone, kWhenBase),
    THD_SOURCE(kCapDinds200ms, kBaseS1, kDinds1, kParamAlpha, kWhenBase),
    THD_SOURCE(kCapDcaps200ms, kBaseS1, kDcaps1, kParamNone, kWhenBase),
    THD_SOURCE(kCapTids200ms, kBaseS1, kTids1, kParamNone, kWhenBase),
    THD_SOURCE(kCapThds200ms, kBaseS2, kThds2, kParamNone, kWhenAlways),
    THD_SOURCE(kCapDinds200ms, kBaseS2, kDinds2, kParamAlpha, kWhenAlways),
    THD_SOURCE(kCapDcaps200ms, kBaseS2, kDcaps2, kParamNone, kWhenAlways),
    THD_SOURCE(kCapTids200ms, kBaseS2, kTids2, kParamNone, kWhenAlways),
    EXTREME("%s THDS MAX 10MIN", kCapMax, kBaseS1, kThds1, .samples = 12, .cap_flags = 0x90),
    EXTREME("%s THDSind MAX 10MIN", kCapMax, kBaseS1, kDinds1, .samples = 12, .cap_flags = 0x90),
    EXTREME("%s THDScap MAX 10MIN", kCapMax, kBaseS1, kDcaps1, .samples = 12, .cap_flags = 0x90),
    EXTREME("%s THDSih MAX 10MIN", kCapMax, kBaseS1, kTids1, .samples = 12, .cap_flags = 0x90),
    EXTREME("%s THDS MAX 10MIN", kCapMax, kBaseS2, kThds2, .samples = 12, .cap_flags = 0x90, .when = kWhenAlways),
    EXTREME("%s THDSind MAX 10MIN", kCapMax, kBaseS2, kDinds2, .samples = 12, .cap_flags = 0x90,
            .when = kWhenAlways),
    EXTREME("%s THDScap MAX 10MIN", kCapMax, kBaseS2, kDcaps2, .samples = 12, .cap_flags = 0x90,
            .when = kWhenAlways),
    EXTREME("%s THDSih MAX 10MIN", kCapMax, kBaseS2, kTids2, .samples = 12, .cap_flags = 0x90, .when = kWhenAlways),
    SYNC,
    HARM_RANGE("%s HARM_%02.2d..%02.2d RMS 10MIN", kCapHarm10Min, kBaseS1, kWhenBase, 0),
    HARM_RANGE("%s HARM_%02.2d..%02.2d RMS 10MIN", kCapHarm10Min, kBaseS2, kWhenAlways, 0),
    HARM_POWER("System P%d HARM_%02.2d..%02.2d POWER 10MIN", kCapPHarmP10Min),
    HARM_POWER("System Q%d HARM_%02.2d..%02.2d REACTIVE POWER 10MIN", kCapPHarmQ10Min),
    SYNC,
    HARM_SOURCES(kBaseS1, kWhenBase, 0),
    HARM_EXTREMES(kBaseS1, kWhenBase, 0),
    HARM_SOURCES(kBaseS2, kWhenAlways, 0),
    HARM_EXTREMES(kBaseS2, kWhenAlways, 0),
    SYNC,
};

const DefRow kBlockB[] = {
    SOURCE(kCapFlickerInst, kBaseS1, kFlicker, .samples = 12000),
    {.kind = kRowClass, .name = "%s INST FLICKER STATS", .base = kBaseS1, .slot = kFlicker, .flags = kClassSet,
     .count = kFlickerClasses, .type = kEntUshort, .samples = kFlickerClasses, .limits = kLimitsFlicker},
    CAP("%s FLICKER PST (10MIN)", kCapFlickerSt, kBaseS1, .samples = 12),
    CAP("%s FLICKER PST (10MIN)", kCapFlickerSt, kBaseS2, .samples = 12),
    SYNC,
};

#define RMS(name_, args_, base_, when_) \
  CAP(name_, kCapRms10Min, base_, .name_args = args_, .samples = 12, .when = when_)
#define POWER(name_, type_) \
  CAP(name_, type_, kBaseP1, .name_args = kNamePhase, .sub = kSubSystem2, .samples = 12, .when = kWhenNoSystem2)
#define RMS_SOURCE(base_, slot_, offset_, when_, ahead_) \
  SOURCE(kCapHalfCycleRms, base_, slot_, .offset = offset_, .samples = 12000, .when = when_, .log_ahead = ahead_)
#define POWER_SOURCE(type_, slot_, ...)                                                                           \
  SOURCE(type_, kBaseP1, slot_, .sub = kSubSystem2, .samples = 300, .when = kWhenNoSystem2, __VA_ARGS__)
#define RMS_EXTREME(name_, type_, args_, base_, slot_, when_) \
  EXTREME(name_, type_, base_, slot_, .name_args = args_, .samples = 12, .cap_flags = 0x80, .when = when_)

const DefRow kBlockC[] = {
    RMS("System 1, U%d RMS 10MIN", kNamePhase, kBaseP1, kWhenBase),
    RMS("System 2, U%d/I%d RMS 10MIN", kNamePhase2, kBaseP2, kWhenAlways),
    POWER("System P%d 10MIN", kCapPTrue10Min),
    POWER("System Q%d 10MIN", kCapPReact10Min),
    RMS("System 1, U%d%d RMS 10MIN", kNamePair, kBaseL1, kWhenBase),
    RMS("System 2, U%d%d RMS 10MIN", kNamePair2, kBaseL2, kWhenBase),
    SYNC,
    RMS_SOURCE(kBaseP1, kC1, 0, kWhenBase, 0),
    {.kind = kRowClass, .name = "System 1, U%d RMS STATS 10MIN", .base = kBaseP1, .slot = kC1, .flags = kClassSet,
     .name_args = kNamePhase, .count = kRmsClasses, .type = kEntUlong, .samples = kRmsClasses, .cap_flags = 2,
     .limits = kLimitsRms},
    SYNC,
    RMS_EXTREME("System 1, U%d RMS MAX 10MIN", kCapMax, kNamePhase, kBaseP1, kC1, kWhenBase),
    RMS_SOURCE(kBaseP2, kC2, 0, kWhenAlways, 0),
    RMS_EXTREME("System 2, U%d/I%d RMS MAX 10MIN", kCapMax, kNamePhase2, kBaseP2, kC2, kWhenAlways),
    POWER_SOURCE(kCapPTrue200ms, kC3, .log_ahead = 2),  // the power pair's rows come first
    RMS_EXTREME("System P%d MAX 10MIN", kCapMax, kNamePhase, kBaseP1, kC3, kWhenNoSystem2),
    POWER_SOURCE(kCapPReact200ms, kC4, .log_ahead = 0),
    RMS_EXTREME("System Q%d MAX 10MIN", kCapMax, kNamePhase, kBaseP1, kC4, kWhenNoSystem2),
    RMS_SOURCE(kBaseL1, kC5, 0, kWhenBase, 0),
    RMS_EXTREME("System 1, U%d%d RMS MAX 10MIN", kCapMax, kNamePair, kBaseL1, kC5, kWhenBase),
    RMS_SOURCE(kBaseL2, kC6, 0, kWhenBase, 1),  // its maximum's row comes first
    RMS_EXTREME("System 2, U%d%d RMS MAX 10MIN", kCapMax, kNamePair2, kBaseL2, kC6, kWhenBase),
    SYNC,
    RMS_EXTREME("System 1, U%d RMS MIN 10MIN", kCapMin, kNamePhase, kBaseP1, kC1, kWhenBase),
    RMS_EXTREME("System 2, U%d/I%d RMS MIN 10MIN", kCapMin, kNamePhase2, kBaseP2, kC2, kWhenAlways),
    RMS_EXTREME("System P%d MIN 10MIN", kCapMin, kNamePhase, kBaseP1, kC3, kWhenNoSystem2),
    RMS_EXTREME("System Q%d MIN 10MIN", kCapMin, kNamePhase, kBaseP1, kC4, kWhenNoSystem2),
    RMS_EXTREME("System 1, U%d%d RMS MIN 10MIN", kCapMin, kNamePair, kBaseL1, kC5, kWhenBase),
    RMS_EXTREME("System 2, U%d%d RMS MIN 10MIN", kCapMin, kNamePair2, kBaseL2, kC6, kWhenBase),
    SYNC,
};

#define NEUTRAL_EXTREME(name_, type_, base_, slot_) \
  EXTREME(name_, type_, base_, slot_, .offset = 3, .samples = 12, .cap_flags = 0x80, .when = kWhenAlways)
const DefRow kBlockD[] = {
    CAP("System 1, Un RMS 10MIN", kCapRms10Min, kBaseP1, .offset = 3, .samples = 12),
    CAP("System 2, Un/In RMS 10MIN", kCapRms10Min, kBaseP2, .offset = 3, .samples = 12, .when = kWhenAlways),
    SYNC,
    RMS_SOURCE(kBaseP1, kNeutral1, 3, kWhenAlways, 0),
    NEUTRAL_EXTREME("System 1, Un RMS MAX 10MIN", kCapMax, kBaseP1, kNeutral1),
    RMS_SOURCE(kBaseP2, kNeutral2, 3, kWhenAlways, 0),
    NEUTRAL_EXTREME("System 2, Un/In RMS MAX 10MIN", kCapMax, kBaseP2, kNeutral2),
    SYNC,
    NEUTRAL_EXTREME("System 1, Un RMS MIN 10MIN", kCapMin, kBaseP1, kNeutral1),
    NEUTRAL_EXTREME("System 2, Un/In RMS MIN 10MIN", kCapMin, kBaseP2, kNeutral2),
    SYNC,
};

const DefRow kBlockE[] = {
    SOURCE(kCapFrequency10s, kBaseNone, kFrequency, .samples = 12),
    EXTREME("Reference FREQUENCY MAX 10MIN", kCapMax, kBaseNone, kFrequency, .samples = 12, .cap_flags = 0x80),
    EXTREME("Reference FREQUENCY MIN 10MIN", kCapMin, kBaseNone, kFrequency, .samples = 12, .cap_flags = 0x80),
    SYNC,
    CAP("Reference FREQUENCY AVG 10MIN", kCapFrequency10Min, kBaseNone, .samples = 12),
    SYNC,
    {.kind = kRowClass, .name = "Reference FREQUENCY STATS 10MIN", .slot = kFrequency, .flags = kClassSet,
     .count = kFrequencyClasses, .type = kEntUshort, .samples = kFrequencyClasses, .limits = kLimitsFrequency},
    SYNC,
};

#define UNBALANCE(name_, type_, base_) \
  CAP(name_, type_, base_, .sub = kSubNextTwo, .samples = 12, .when = kWhenAlways)
// The zero sequence stays on the phase-to-neutral channels.
const DefRow kBlockF[] = {
    UNBALANCE("System 1, UNBALANCE ZERO 10MIN", kCapUnbalZero10Min, kBaseP1),
    UNBALANCE("System 2, UNBALANCE ZERO 10MIN", kCapUnbalZero10Min, kBaseP2),
    UNBALANCE("System 1, UNBALANCE POS 10MIN", kCapUnbalPos10Min, kBaseS1),
    UNBALANCE("System 2, UNBALANCE POS 10MIN", kCapUnbalPos10Min, kBaseS2),
    UNBALANCE("System 1, UNBALANCE NEG 10MIN", kCapUnbalNeg10Min, kBaseS1),
    UNBALANCE("System 2, UNBALANCE NEG 10MIN", kCapUnbalNeg10Min, kBaseS2),
    SYNC,
};

const DefRow kBlockG[] = {
    HARM_RANGE("%s INTERHARM_%02.2d..%02.2d RMS 10MIN", kCapInth10Min, kBaseS1, kWhenBase, 0),
    HARM_RANGE("%s INTERHARM_%02.2d..%02.2d RMS 10MIN", kCapInth10Min, kBaseS2, kWhenAlways, 0),
    SYNC,
};

#define DEVIATION(name_, type_, args_, base_, voltage_) \
  CAP(name_, type_, base_, .name_args = args_, .sub = kSubParam, .sub0 = voltage_, .samples = 12, .cap_flags = 0x12)
const DefRow kBlockH[] = {
    DEVIATION("System 1, U%d OVER 10MIN", kCapOverDeviation, kNamePhase, kBaseP1, kParamUpn),
    DEVIATION("System 2, U%d OVER 10MIN", kCapOverDeviation, kNamePhase2, kBaseP2, kParamUpn),
    DEVIATION("System 1, U%d UNDER 10MIN", kCapUnderDeviation, kNamePhase, kBaseP1, kParamUpn),
    DEVIATION("System 2, U%d UNDER 10MIN", kCapUnderDeviation, kNamePhase2, kBaseP2, kParamUpn),
    DEVIATION("System 1, U%d%d OVER 10MIN", kCapOverDeviation, kNamePair, kBaseL1, kParamUll),
    DEVIATION("System 2, U%d%d OVER 10MIN", kCapOverDeviation, kNamePair2, kBaseL2, kParamUll),
    DEVIATION("System 1, U%d%d UNDER 10MIN", kCapUnderDeviation, kNamePair, kBaseL1, kParamUll),
    DEVIATION("System 2, U%d%d UNDER 10MIN", kCapUnderDeviation, kNamePair2, kBaseL2, kParamUll),
    SYNC,
};

const DefRow kBlockI[] = {
    HARM_RANGE("%s HARM_%02.2d..%02.2d RMS 10MIN", kCapHarm10Min, kBaseP1, kWhenBase, 3),
    HARM_RANGE("%s HARM_%02.2d..%02.2d RMS 10MIN", kCapHarm10Min, kBaseP2, kWhenAlways, 3),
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

int cv1_def_add_cap_TSH(kxp_form_node *node, const ic_table *table, const char *text, int full_cycle) {
  DefCollection c;
  def_collection_begin(&c, "TSH", table);
  c.full_cycle = full_cycle;
  double frequency[2] = {49.2, 50.8}, flicker[2] = {0.0, 4.0}, rms[2] = {190.0, 270.0}, alpha = 2.0;
  int32_t frequency_classes = kFrequencyClasses, flicker_classes = kFlickerClasses, rms_classes = kRmsClasses;
  scan_def_dbl(text, "FreqClassLimits", 2, frequency);
  scan_def_int(text, "FreqClassNo", 1, &frequency_classes);
  scan_def_dbl(text, "FlickerClassLimits", 2, flicker);
  scan_def_int(text, "FlickerClassNo", 1, &flicker_classes);
  scan_def_dbl(text, "RmsClassLimits", 2, rms);
  scan_def_int(text, "RmsClassNo", 1, &rms_classes);
  scan_def_dbl(text, "Alpha", 1, &alpha);
  if (!def_class_count_ok("TSH", "FreqClassNo", frequency_classes, kFrequencyClasses) ||
      !def_class_count_ok("TSH", "FlickerClassNo", flicker_classes, kFlickerClasses) ||
      !def_class_count_ok("TSH", "RmsClassNo", rms_classes, kRmsClasses) || !def_alpha_ok("TSH", alpha))
    return -1;
  c.limits[kLimitsFrequency][0] = frequency[0], c.limits[kLimitsFrequency][1] = frequency[1];
  c.limits[kLimitsFlicker][0] = flicker[0], c.limits[kLimitsFlicker][1] = flicker[1];
  c.limits[kLimitsRms][0] = rms[0], c.limits[kLimitsRms][1] = rms[1];
  c.params[kParamAlpha] = def_float_pattern(alpha);
  c.params[kParamUpn] = def_float_pattern(table->nominal_voltage);
  c.params[kParamUll] = def_float_pattern(table->nominal_voltage_ll);

  if (!def_collection_command(&c, node, "TSH(10MIN) file capabilities")) return -1;
  if (!per_phase(&c, kBlockA) || !per_phase(&c, kBlockB) || !per_phase(&c, kBlockC) || !once(&c, kBlockD) ||
      !once(&c, kBlockE) || !once(&c, kBlockF) || !per_phase(&c, kBlockG) || !per_phase(&c, kBlockH) ||
      !once(&c, kBlockI))
    return -1;
  return def_collection_close(&c);
}
