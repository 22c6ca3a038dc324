// The EN 50160 collection: per phase and system the 10-minute THDS,
// harmonics 2-40, short-term flicker and RMS, class statistics and extremes
// of rapid voltage changes and of the frequency, and the unbalance. The
// stored file keeps fixed filler rows after each phase's harmonics, which
// advance the numbering by their counts.
#include "def_collection.h"
#include "def_collections.h"
#include "def_scan.h"


namespace {

// Values for the cap_type field of the rows below; kCapMin and kCapMax tell the two extreme rows
// of one source apart.
enum { kCapRms10Min = 5, kCapFrequency10s = 13, kCapFlickerSt = 15, kCapUnbalPos10Min = 36,
       kCapUnbalNeg10Min = 68, kCapUnbalZero10Min = 73, kCapMin = 101, kCapMax = 102, kCapThds10Min = 142,
       kCapHarmRel10Min = 162 };
// A source row and the class and extreme rows evaluated from it carry the same slot number, so a
// slot changed in one has to change in all of them.
enum { kSlotR1, kSlotR2, kSlotFrequency };
// Index into c.limits. Each set is filled by cv1_def_add_cap_EN before any group is added.
enum { kLimitsRapid, kLimitsNarrow, kLimitsWide };

// Last harmonic in the upper 16 bits, first in the lower. The range 2 to 40 has 39 members, which
// is the count in the harmonic rows and the factor in their samples, 12 * 39 = 468; all of these
// and arg0 and arg1 have to change together.
const int kHarm2To40 = 40 * 65536 + 2;

// With arg0 at 2 and arg1 at 40 the name ends in "HARM_02..40 10MIN"; the %s in front is left for
// the phase text.
#define HARM_NAME "%s HARM_%02.2d..%02.2d 10MIN"

// Per phase: THDS and harmonics, then the stored file's filler rows.
const DefRow kGroup1[] = {
    {.kind = kRowCap, .name = "%s THDS 10MIN", .cap_type = kCapThds10Min, .base = kBaseS1, .samples = 12,
     .cap_flags = 16, .max_samples = "6"},
    {.kind = kRowCap, .name = "%s THDS 10MIN", .cap_type = kCapThds10Min, .base = kBaseS2, .samples = 12,
     .cap_flags = 16},
    {.kind = kRowCap, .name = HARM_NAME, .cap_type = kCapHarmRel10Min, .base = kBaseS1, .count = 39,
     .sub = kSubConst, .sub0 = kHarm2To40, .arg0 = 2, .arg1 = 40, .samples = 12 * 39},
    {.kind = kRowCap, .name = HARM_NAME, .cap_type = kCapHarmRel10Min, .base = kBaseS2, .count = 39,
     .sub = kSubConst, .sub0 = kHarm2To40, .arg0 = 2, .arg1 = 40, .samples = 12 * 39},
    {.kind = kRowSync},
    {.kind = kRowFixed, .name = "Dummy Data", .flags = kEntFixed, .count = 1, .type = kEntUshort, .value = "100"},
    {.kind = kRowFixed, .name = "Dummy Data", .flags = kEntFixed, .count = 20, .type = kEntUshort},
    {.kind = kRowFixed, .name = "Dummy Data", .flags = kEntFixed, .count = 40, .type = kEntFloat},
    {.kind = kRowSync},
};

// Like every table here it names its fields, and a field left out of a row is zero or null. Row
// order matters, because the stored numbering follows the sequence of rows.
const DefRow kGroup2[] = {
    {.kind = kRowCap, .name = "%s FLICKER PST (10MIN)", .cap_type = kCapFlickerSt, .base = kBaseS1, .samples = 12},
    {.kind = kRowCap, .name = "%s FLICKER PST (10MIN)", .cap_type = kCapFlickerSt, .base = kBaseS2, .samples = 12},
    {.kind = kRowSync},
};

// The frequency row for the wide limits spells its flags out instead, because it leaves out
// kEntClassifierSum.
const int kClassFlags = kEntClassifier | kEntClassifierSum | kEntClassifierSingle | kEntStatus;  // 0x78
const int kExtremeFlags = kEntTimestamp | kEntStatus;                                            // 0x42

// The count of 3 belongs to the way band sets the limits: three equal classes put the permitted
// band exactly in the middle one. The system and the slot must name the same source, kBaseS1 with
// kSlotR1 or kBaseS2 with kSlotR2.
#define RAPID(system, source)                                                                                        \
  {.kind = kRowClass, .name = "%s RAPID VOLTAGE CHANGES STATS 10MIN", .base = system, .slot = source,                \
   .flags = kClassFlags, .count = 3, .type = kEntUlong, .samples = 3, .cap_flags = 34, .limits = kLimitsRapid}
// Takes its cap_type from the caller, kCapMax or kCapMin, and shares slot and cap_flags with the
// class rows of the same source.
#define RAPID_EXTREME(format, type_, system, source)                                                                 \
  {.kind = kRowMinMax, .name = format, .cap_type = type_, .base = system, .slot = source, .flags = kExtremeFlags,  \
   .samples = 12, .cap_flags = 34}

// Two source rows fill no name of their own; the six rows after them refer to them by slot. Each
// pair lists system 1 before system 2.
const DefRow kGroup3[] = {
    {.kind = kRowCap, .name = "%s RMS 10MIN", .cap_type = kCapRms10Min, .base = kBaseS1, .samples = 12},
    {.kind = kRowCap, .name = "%s RMS 10MIN", .cap_type = kCapRms10Min, .base = kBaseS2, .samples = 12},
    {.kind = kRowSync},
    {.kind = kRowSource, .cap_type = kCapHalfCycleRms, .base = kBaseS1, .slot = kSlotR1, .samples = 12000},
    {.kind = kRowSource, .cap_type = kCapHalfCycleRms, .base = kBaseS2, .slot = kSlotR2, .samples = 12000},
    RAPID(kBaseS1, kSlotR1),
    RAPID(kBaseS2, kSlotR2),
    RAPID_EXTREME("%s RAPID VOLTAGE CHANGES MAX 10MIN", kCapMax, kBaseS1, kSlotR1),
    RAPID_EXTREME("%s RAPID VOLTAGE CHANGES MAX 10MIN", kCapMax, kBaseS2, kSlotR2),
    RAPID_EXTREME("%s RAPID VOLTAGE CHANGES MIN 10MIN", kCapMin, kBaseS1, kSlotR1),
    RAPID_EXTREME("%s RAPID VOLTAGE CHANGES MIN 10MIN", kCapMin, kBaseS2, kSlotR2),
    {.kind = kRowSync},
};

// Added once, not per phase, so the names hold no %s. The percent signs are doubled because names
// are printf formats. Two class rows share one source and differ in their limits and flags.
const DefRow kGroup4[] = {
    {.kind = kRowSource, .cap_type = kCapFrequency10s, .slot = kSlotFrequency, .samples = 12},
    {.kind = kRowClass, .name = "Reference FREQUENCY STATS (95/99.5%%) 10MIN", .slot = kSlotFrequency,
     .flags = kClassFlags, .count = 3, .type = kEntUshort, .samples = 3, .limits = kLimitsNarrow},
    {.kind = kRowClass, .name = "Reference FREQUENCY STATS (100%%) 10MIN", .slot = kSlotFrequency,
     .flags = kEntClassifier | kEntClassifierSingle | kEntStatus, .count = 3, .type = kEntUshort, .samples = 3,
     .limits = kLimitsWide},
    {.kind = kRowMinMax, .name = "Reference FREQUENCY MAX 10MIN", .cap_type = kCapMax, .slot = kSlotFrequency,
     .flags = kExtremeFlags, .samples = 12},
    {.kind = kRowMinMax, .name = "Reference FREQUENCY MIN 10MIN", .cap_type = kCapMin, .slot = kSlotFrequency,
     .flags = kExtremeFlags, .samples = 12},
    {.kind = kRowSync},
};

// One row stands for a whole system, which is why the group is added once and the name carries the
// system number as plain text.
#define UNBALANCE(format, type_, system)                                                                           \
  {.kind = kRowCap, .name = format, .cap_type = type_, .base = system, .sub = kSubNextTwo, .samples = 12}

// The zero sequence stays on the phase-to-neutral channels.
const DefRow kGroup5[] = {
    UNBALANCE("System 1, UNBALANCE ZERO 10MIN", kCapUnbalZero10Min, kBaseP1),
    UNBALANCE("System 2, UNBALANCE ZERO 10MIN", kCapUnbalZero10Min, kBaseP2),
    UNBALANCE("System 1, UNBALANCE POS 10MIN", kCapUnbalPos10Min, kBaseS1),
    UNBALANCE("System 2, UNBALANCE POS 10MIN", kCapUnbalPos10Min, kBaseS2),
    UNBALANCE("System 1, UNBALANCE NEG 10MIN", kCapUnbalNeg10Min, kBaseS1),
    UNBALANCE("System 2, UNBALANCE NEG 10MIN", kCapUnbalNeg10Min, kBaseS2),
    {.kind = kRowSync},
};

// Class limits of the band a..b: the band widened by its width on each side.
void band(double *limits, double a, double b) {
  // For 49.5 to 50.5 the width is 1, so the limits become 48.5 and 51.5, and a third of that range
  // is again the band. b must be greater than a, or the limits collapse or change places.
  limits[0] = a - (b - a);
  limits[1] = b + (b - a);
}

}  // namespace

// Returns -1 when the command or a group cannot be added, otherwise the result of
// def_collection_close.
int cv1_def_add_cap_EN(kxp_form_node *node, const ic_table *table, const char *text, int full_cycle) {
  DefCollection c;
  def_collection_begin(&c, "EN", table);
  c.full_cycle = full_cycle;
  // Percentages that stay in force wherever scan_def_dbl leaves its output untouched. The wide
  // band is not symmetric: 4 above and 6 below.
  double narrow_plus = 1.0, narrow_minus = 1.0, wide_plus = 4.0, wide_minus = 6.0, rapid = 5.0;
  scan_def_dbl(text, "Freqlim95plus", 1, &narrow_plus);
  scan_def_dbl(text, "Freqlim95minus", 1, &narrow_minus);
  scan_def_dbl(text, "Freqlimplus", 1, &wide_plus);
  scan_def_dbl(text, "Freqlimminus", 1, &wide_minus);
  scan_def_dbl(text, "FastVtranslim", 1, &rapid);
  const double f = table->nominal_freq;
  // At 50 Hz the starting values give 49.5 to 50.5, stored as 48.5 and 51.5.
  band(c.limits[kLimitsNarrow], f * (100 - narrow_minus) / 100, f * (100 + narrow_plus) / 100);
  // At 50 Hz this is 47 to 52, a width of 5, stored as 42 and 57.
  band(c.limits[kLimitsWide], f * (100 - wide_minus) / 100, f * (100 + wide_plus) / 100);
  // The nominal voltage has to match the way the channels are measured, line to line or not. For
  // 230 V and 5 percent v is 11.5, and the limits become -34.5 and 34.5.
  const double v = rapid * (table->line_to_line ? table->nominal_voltage_ll : table->nominal_voltage) / 100;
  band(c.limits[kLimitsRapid], -v, v);

  if (!def_collection_command(&c, node, "EN50160 file capabilities")) return -1;
  // The chain stops at the first group that fails, and the collection is then not closed here. The
  // groups must keep this order for the numbering of the stored file.
  if (!def_collection_per_phase(&c, kGroup1) || !def_collection_per_phase(&c, kGroup2) ||
      !def_collection_per_phase(&c, kGroup3) || !def_collection_once(&c, kGroup4) ||
      !def_collection_once(&c, kGroup5))
    return -1;
  return def_collection_close(&c);
}
