// The fast-transient collection: one transient record on each of the four
// system-1 voltage inputs, whatever the measuring system; the record's
// samples are taken after the trigger.
#include "def_collection.h"
#include "def_collections.h"
#include "def_scan.h"

namespace {

enum { kCapTransient = 50 };

#define TRANSIENTS(name_, channel_)                                                                         \
  {.kind = kRowCap, .name = name_, .cap_type = kCapTransient, .base = kBaseNone, .flags = 0, .offset = channel_, \
   .samples = kSamplesRecords, .when = kWhenAlways}

const DefRow kRows[] = {
    TRANSIENTS("System 1, U1 TRANSIENTS", 0),
    TRANSIENTS("System 1, U2 TRANSIENTS", 1),
    TRANSIENTS("System 1, U3 TRANSIENTS", 2),
    TRANSIENTS("System 1, Un TRANSIENTS", 3),
};

}  // namespace

int cv1_def_add_trg_TN(kxp_form_node *action, const ic_table *table, const char *text) {
  DefCollection c;
  def_collection_begin(&c, "TN", table);
  int32_t samples = 2048;
  scan_def_int(text, "NrofTrans", 1, &samples);
  c.records = samples;
  c.posttrigger_samples = samples;
  if (!def_collection_action(&c, action) || !def_collection_describe(&c, "TN (fast transient) capabilities") ||
      !def_collection_once(&c, kRows))
    return -1;
  return def_collection_close(&c);
}
