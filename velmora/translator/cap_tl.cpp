// The free-interval collection: the 10-minute collection's quantities
// without flicker and class statistics, aggregated over the interval the
// definition chooses ("TLinterval", whole tens of seconds), each extreme
// reading an unstored source.

#include "def_collection.h"
#include "def_collections.h"
#include "def_scan.h"

namespace {

// Each code is 2 above the one of the same name in cap_tsh.cpp; the shared rows use the names and
// so pick up this file's values.
enum {
  kCapRmsIv = 7, kCapPTrueIv = 23, kCapPReactIv = 28, kCapUnbalPosIv = 38, kCapInthIv = 48, kCapHarmIv = 60,
  kCapUnbalNegIv = 70, kCapUnbalZeroIv = 75, kCapPHarmPIv = 119, kCapPHarmQIv = 124, kCapFrequencyIv = 131,
  kCapThdsIv = 144, kCapTidsIv = 149, kCapDindsIv = 154, kCapDcapsIv = 159, kCapUnderDeviation = 171,
  kCapOverDeviation = 176,
};

// The macros must be defined before the include that expands them. IV joins two literals, "X"
// becoming "X FREE", and the two empty macros drop the class rows.
#define IV(text) text " FREE"
#define IV_RMS_STATS
#define IV_FREQUENCY_STATS
#include "cap_interval_rows.inc"

}  // namespace

int cv1_def_add_cap_TL(kxp_form_node *node, const ic_table *table, const char *text, int full_cycle) {
  DefCollection c;
  def_collection_begin(&c, "TL", table);
  c.full_cycle = full_cycle;
  double interval = 900.0, alpha = 2.0;
  scan_def_dbl(text, "TLinterval", 1, &interval);
  scan_def_dbl(text, "Alpha", 1, &alpha);
  if (!def_alpha_ok("TL", alpha)) return -1;
  // The statistics take interval and the directly stored rows value_interval, so both get the same
  // rounded value: 900 stays 900, 901 becomes 910.
  c.interval = c.value_interval = def_free_interval(interval);
  c.params[kParamAlpha] = def_float_pattern(alpha);
  c.params[kParamUpn] = def_float_pattern(table->nominal_voltage);
  c.params[kParamUll] = def_float_pattern(table->nominal_voltage_ll);

  if (!def_collection_command(&c, node, "TL(free interval) file capabilities")) return -1;
  // Block B, the flicker block of cap_tsh.cpp, has no counterpart here.
  if (!def_collection_per_phase(&c, kBlockA) || !def_collection_per_phase(&c, kBlockC) ||
      !def_collection_once(&c, kBlockD) || !def_collection_once(&c, kBlockE) || !def_collection_once(&c, kBlockF) ||
      !def_collection_per_phase(&c, kBlockG) || !def_collection_per_phase(&c, kBlockH) ||
      !def_collection_once(&c, kBlockI))
    return -1;
  return def_collection_close(&c);
}
