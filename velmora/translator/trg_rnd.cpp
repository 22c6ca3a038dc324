// The signalling collection: the RMS value of the ripple-control frequency
// on every phase and neutral of both channel blocks and the signalling
// power of each phase (one-system set-ups, where the second block carries
// the currents), at the signalling interval (3 s or 0.2 s).
#include <cstdio>
#include <iterator>

#include "def_collections.h"
#include "def_event_collection.h"
#include "def_event_keys.h"
#include "def_scan.h"

namespace {

enum { kCapSignal200ms = 49, kCapSignal3s = 106, kCapPSignal200ms = 134, kCapPSignal3s = 135 };
enum { kParamFrequency };

// The frequency travels as the bit pattern of a single float.
#define SIGNAL(name_, args_, base_, offset_, when_)                                                           \
  {.kind = kRowCap, .name = name_, .base = base_, .name_args = args_, .offset = offset_, .sub = kSubParam, \
   .sub0 = kParamFrequency, .when = when_}

// The capability types follow the interval and are set on a copy.
enum { kRms1, kRms2, kPower };
const DefRow kPhaseRows[] = {
    SIGNAL("System 1, U%d SIGNAL RMS", kNamePhase, kBaseP1, 0, kWhenAlways),
    SIGNAL("System 2, U%d/I%d SIGNAL RMS", kNamePhase2, kBaseP2, 0, kWhenAlways),
    // Power of the phase's voltage with the same phase of the second block.
    {.kind = kRowCap, .name = "System P%d SIGNAL POWER", .base = kBaseP1, .name_args = kNamePhase,
     .sub = kSubSystem2, .when = kWhenNoSystem2},
    {.kind = kRowSync},
};

const DefRow kNeutralRows[] = {
    SIGNAL("System 1, Un SIGNAL RMS", kNameChannel, kBaseP1, 3, kWhenAlways),
    SIGNAL("System 2, Un/In SIGNAL RMS", kNameChannel, kBaseP2, 3, kWhenAlways),
    {.kind = kRowSync},
};

}  // namespace

int cv1_def_add_trg_RND(kxp_form_node *action, const ic_table *table, const char *text) {
  DefCollection c;
  def_collection_begin(&c, "RND", table);
  const DefEventKeys keys = def_event_keys_RND(text);
  const bool three_seconds = keys.interval == 3.0;
  double frequency = 183.0;
  scan_def_dbl(text, "RuMittfreq", 1, &frequency);
  c.params[kParamFrequency] = def_float_pattern(frequency);
  c.pretrigger = def_event_pretrigger(keys);
  c.posttrigger = def_event_posttrigger(keys);
  const int ring = def_event_ring(keys, 30.0);
  char most[16];
  std::snprintf(most, sizeof most, "%d", def_event_max_samples(keys, three_seconds ? 1200 : 1500));

  const int rms = three_seconds ? kCapSignal3s : kCapSignal200ms;
  DefRow phase_rows[std::size(kPhaseRows)], neutral_rows[std::size(kNeutralRows)];
  def_rows_sized(phase_rows, kPhaseRows, std::size(kPhaseRows), ring);
  def_rows_sized(neutral_rows, kNeutralRows, std::size(kNeutralRows), ring);
  phase_rows[kRms1].cap_type = phase_rows[kRms2].cap_type = rms;
  phase_rows[kPower].cap_type = three_seconds ? kCapPSignal3s : kCapPSignal200ms;
  phase_rows[kPower].sub1 = c.params[kParamFrequency];
  for (DefRow &r : neutral_rows) r.cap_type = rms;

  if (!def_collection_action(&c, action, "triggered RND (signalling) capabilities")) return -1;
  for (int p = 0; p < 3; p++) {
    phase_rows[kRms1].max_samples = p == 0 ? most : nullptr;  // the collection's first entity only
    if (!def_collection_declare(&c, phase_rows, std::size(phase_rows), p)) return -1;
  }
  return def_collection_declare(&c, neutral_rows, std::size(neutral_rows), 0) ? 0 : -1;
}
