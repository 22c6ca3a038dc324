// The oscilloscope collection: the scaled samples of the eight phase
// channels of both channel blocks around a trigger, at 10240 samples per
// second. The line-to-line flag plays no part: samples are always taken on
// the phase channels.
#include <iterator>

#include "def_collections.h"
#include "def_event_collection.h"
#include "def_event_keys.h"

namespace {

enum { kCapScaledData = 0 };

#define SAMPLES(name_, base_, offset_)                                                                     \
  {.kind = kRowCap, .name = name_, .cap_type = kCapScaledData, .base = base_, .flags = 0, .offset = offset_, \
   .when = kWhenAlways}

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
  // A ring of at least 40 s; the capture counts its posttrigger in samples.
  DefRow rows[std::size(kRows)];
  def_rows_sized(rows, kRows, std::size(kRows), def_event_ring(keys, 40.0));
  c.pretrigger = def_event_pretrigger(keys);
  c.posttrigger_samples = keys.records;
  if (!def_collection_action(&c, action, "TRG (oscilloscope) capabilities")) return -1;
  return def_collection_declare(&c, rows, std::size(rows), 0) ? 0 : -1;
}
