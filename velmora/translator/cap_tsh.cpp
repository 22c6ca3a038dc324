// The 10-minute collection: THD-type sums, harmonic and interharmonic
// groups, harmonic powers, flicker, RMS values, powers, frequency,
// unbalance and deviations, with their 10-minute extremes and class
// statistics, each extreme and class reading an unstored source.

#include "def_collection.h"
#include "def_collections.h"
#include "def_scan.h"

namespace {

// The names up to kCapOverDeviation are the ones cap_tl.cpp defines with other values for the same
// included rows, so a name added for those rows is needed in both files. The two flicker codes
// serve block B below.
enum {
  kCapRmsIv = 5, kCapPTrueIv = 21, kCapPReactIv = 26, kCapUnbalPosIv = 36, kCapInthIv = 46, kCapHarmIv = 58,
  kCapUnbalNegIv = 68, kCapUnbalZeroIv = 73, kCapPHarmPIv = 117, kCapPHarmQIv = 122, kCapFrequencyIv = 129,
  kCapThdsIv = 142, kCapTidsIv = 147, kCapDindsIv = 152, kCapDcapsIv = 157, kCapUnderDeviation = 169,
  kCapOverDeviation = 174, kCapFlickerInst = 14, kCapFlickerSt = 15,
};
// Index into c.limits; it must match the assignments in cv1_def_add_cap_TSH and the .limits of the
// class rows.
enum { kLimitsFlicker, kLimitsRms, kLimitsFrequency };
// Slot 0 is shared with other blocks, which works because block B makes its source right before
// the one row that reads it.
enum { kFlicker = 0 };  // source slot of block B
// The stored files rebuild the class sets with these counts.
enum { kFlickerClasses = 64, kRmsClasses = 32, kFrequencyClasses = 32 };
const int kClassSet = kEntClassifier | kEntClassifierSum | kEntStatus;

// Literal joining makes "X" into "X 10MIN".
#define IV(text) text " 10MIN"
// Carries its own commas and sync byte, so that an empty definition, as in cap_tl.cpp, removes the
// rows without leaving a stray comma. The statistic reads slot kC1, which must hold the
// phase-to-neutral source of system 1 where the macro is expanded.
#define IV_RMS_STATS                                                                                              \
  {.kind = kRowClass, .name = "System 1, U%d RMS STATS 10MIN", .base = kBaseP1, .slot = kC1, .flags = kClassSet,   \
   .name_args = kNamePhase, .count = kRmsClasses, .type = kEntUlong, .samples = kRmsClasses, .cap_flags = 2,       \
   .limits = kLimitsRms},                                                                                         \
      SYNC,
// Reads slot kFrequency, so the source has to be made before the point of expansion. The sync byte
// belongs to the macro and disappears with the row.
#define IV_FREQUENCY_STATS                                                                                        \
  {.kind = kRowClass, .name = "Reference FREQUENCY STATS 10MIN", .slot = kFrequency, .flags = kClassSet,           \
   .count = kFrequencyClasses, .type = kEntUshort, .samples = kFrequencyClasses, .limits = kLimitsFrequency},      \
      SYNC,
#include "cap_interval_rows.inc"

// Flicker, which only the 10-minute collection stores.
const DefRow kBlockB[] = {
    SOURCE(kCapFlickerInst, kBaseS1, kFlicker, .samples = 12000),
    {.kind = kRowClass, .name = "%s INST FLICKER STATS", .base = kBaseS1, .slot = kFlicker, .flags = kClassSet,
     .count = kFlickerClasses, .type = kEntUshort, .samples = kFlickerClasses, .limits = kLimitsFlicker},
    CAP("%s FLICKER PST (10MIN)", kCapFlickerSt, kBaseS1, .samples = 12),
    CAP("%s FLICKER PST (10MIN)", kCapFlickerSt, kBaseS2, .samples = 12),
    SYNC,
};

}  // namespace

// Follows the pattern of the day collection: read, check, fill in limits and parameters, then
// declare. Nothing is added to node until the class counts and Alpha have passed; after that, -1
// can leave a partly built command behind.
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
  // The checks stop at the first mismatch, so one message is printed per refused definition.
  if (!def_class_count_ok("TSH", "FreqClassNo", frequency_classes, kFrequencyClasses) ||
      !def_class_count_ok("TSH", "FlickerClassNo", flicker_classes, kFlickerClasses) ||
      !def_class_count_ok("TSH", "RmsClassNo", rms_classes, kRmsClasses) || !def_alpha_ok("TSH", alpha))
    return -1;
  c.limits[kLimitsFrequency][0] = frequency[0], c.limits[kLimitsFrequency][1] = frequency[1];
  c.limits[kLimitsFlicker][0] = flicker[0], c.limits[kLimitsFlicker][1] = flicker[1];
  c.limits[kLimitsRms][0] = rms[0], c.limits[kLimitsRms][1] = rms[1];
  c.params[kParamAlpha] = def_float_pattern(alpha);
  // The nominal voltages come from the table, not from the definition text, and are passed as
  // float bits like Alpha.
  c.params[kParamUpn] = def_float_pattern(table->nominal_voltage);
  c.params[kParamUll] = def_float_pattern(table->nominal_voltage_ll);

  if (!def_collection_command(&c, node, "TSH(10MIN) file capabilities")) return -1;
  // Flicker stands between blocks A and C, which places its entries before the RMS values in the
  // stored numbering.
  if (!def_collection_per_phase(&c, kBlockA) || !def_collection_per_phase(&c, kBlockB) ||
      !def_collection_per_phase(&c, kBlockC) || !def_collection_once(&c, kBlockD) ||
      !def_collection_once(&c, kBlockE) || !def_collection_once(&c, kBlockF) ||
      !def_collection_per_phase(&c, kBlockG) || !def_collection_per_phase(&c, kBlockH) ||
      !def_collection_once(&c, kBlockI))
    return -1;
  return def_collection_close(&c);
}
