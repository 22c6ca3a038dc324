// The oscilloscope collection: the scaled samples of the eight phase
// channels of both channel blocks around a trigger, at 10240 samples per
// second. The line-to-line flag plays no part: samples are always taken on
// the phase channels.
#include <cstdint>

#include "def_collection.h"
#include "def_collections.h"
#include "def_event_keys.h"

namespace {

enum { kCapScaledData = 0 };
const double kRingSeconds = 40.0;  // the least a ring holds

#define SAMPLES(name_, base_, offset_)                                                                     \
  {.kind = kRowCap, .name = name_, .cap_type = kCapScaledData, .base = base_, .flags = 0, .offset = offset_, \
   .samples = kSamplesRecords, .when = kWhenAlways}

const DefRow kRows[] = {
    SAMPLES("System 1, U1 SAMPLES", kBaseP1, 0),    SAMPLES("System 1, U2 SAMPLES", kBaseP1, 1),
    SAMPLES("System 1, U3 SAMPLES", kBaseP1, 2),    SAMPLES("System 1, Un SAMPLES", kBaseP1, 3),
    SAMPLES("System 2, U4/I1 SAMPLES", kBaseP2, 0), SAMPLES("System 2, U5/I2 SAMPLES", kBaseP2, 1),
    SAMPLES("System 2, U6/I3 SAMPLES", kBaseP2, 2), SAMPLES("System 2, Un/In SAMPLES", kBaseP2, 3),
};

}  // namespace

int cv1_def_add_trg_TRG(kxp_form_node *action, const ic_table *table, const char *text) {
  DefCollection c;
  def_collection_begin(&c, "TRG", table);
  const DefEventKeys keys = def_event_keys_TRG(text);
  // The samples before the trigger and the one it falls on; those after it
  // are counted, not timed. The ring keeps an eighth more, and at least
  // 40 s (in 64 bits: a definition may hold any count).
  c.pretrigger = (1.0 + keys.position) * keys.interval;
  c.posttrigger_samples = keys.records;
  int64_t ring = keys.records + int64_t{keys.records} / 8;
  if (static_cast<double>(ring) * keys.interval < kRingSeconds)
    ring = static_cast<int64_t>(kRingSeconds / keys.interval + 0.5);
  c.records = static_cast<int>(ring > INT32_MAX ? INT32_MAX : ring);
  if (!def_collection_action(&c, action) || !def_collection_describe(&c, "TRG (oscilloscope) capabilities") ||
      !def_collection_once(&c, kRows))
    return -1;
  return def_collection_close(&c);
}
