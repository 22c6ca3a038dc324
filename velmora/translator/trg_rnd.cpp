// The signalling collection: the RMS value of the ripple-control frequency
// on every phase and neutral of both channel blocks and the signalling
// power of each phase (one-system set-ups, where the second block carries
// the currents), at the signalling interval (3 s or 0.2 s).
#include "def_collection.h"
#include "def_collections.h"
#include "def_event_keys.h"
#include "def_scan.h"

namespace {

// The types the interval chooses.
enum { kRms, kPower, kTypes };
const int kTypes3s[kTypes] = {106, 135}, kTypes200ms[kTypes] = {49, 134};
const int kSizeLimit3s = 1200, kSizeLimit200ms = 1500;
enum { kParamFrequency };  // travels as the bit pattern of a single float

#define SIGNAL(name_, args_, base_, offset_)                                                                  \
  {.kind = kRowCap, .name = name_, .cap_type = kCapChosen(kRms), .base = base_, .name_args = args_,          \
   .offset = offset_, .sub = kSubParam, .sub0 = kParamFrequency, .samples = kSamplesRecords, .when = kWhenAlways}

const DefRow kPhaseRows[] = {
    SIGNAL("System 1, U%d SIGNAL RMS", kNamePhase, kBaseP1, 0),
    SIGNAL("System 2, U%d/I%d SIGNAL RMS", kNamePhase2, kBaseP2, 0),
    // The phase's voltage with the same phase of the second block.
    {.kind = kRowCap, .name = "System P%d SIGNAL POWER", .cap_type = kCapChosen(kPower), .base = kBaseP1,
     .name_args = kNamePhase, .sub = kSubSystem2Param, .sub1 = kParamFrequency, .samples = kSamplesRecords,
     .when = kWhenNoSystem2},
    {.kind = kRowSync},
};

const DefRow kNeutralRows[] = {
    SIGNAL("System 1, Un SIGNAL RMS", kNameChannel, kBaseP1, 3),
    SIGNAL("System 2, Un/In SIGNAL RMS", kNameChannel, kBaseP2, 3),
    {.kind = kRowSync},
};

}  // namespace

int cv1_def_add_trg_RND(kxp_form_node *action, const ic_table *table, const char *text) {
  DefCollection c;
  def_collection_begin(&c, "RND", table);
  const DefEventKeys keys = def_event_keys_RND(text);
  const bool three_seconds = keys.interval == 3.0;
  for (int k = 0; k < kTypes; k++) c.chosen_types[k] = three_seconds ? kTypes3s[k] : kTypes200ms[k];
  double frequency = 183.0;
  scan_def_dbl(text, "RuMittfreq", 1, &frequency);
  c.params[kParamFrequency] = def_float_pattern(frequency);
  if (!def_collection_capture(&c, keys, three_seconds ? kSizeLimit3s : kSizeLimit200ms)) return -1;
  if (!def_collection_action(&c, action) ||
      !def_collection_describe(&c, "triggered RND (signalling) capabilities") ||
      !def_collection_per_phase(&c, kPhaseRows) || !def_collection_once(&c, kNeutralRows))
    return -1;
  return def_collection_close(&c);
}
