// The compound trigger of each collection that events record: an OR over
// the ids of the sources chosen for it (postfix, ascending), its own events
// not stored, the collection declared in its action by the collection's
// builder. The hold-off keeps the collection from restarting during its
// records.
#include <cstdio>
#include <string>

#include "cv1_def_add_trigger.h"
#include "cv1_trigger_translation.h"
#include "xml/xml_utils.h"

namespace {

// A collection without its builder refuses, so that no measurement starts
// records it cannot store.
int refuse(int collection) {
  static const char *const kNames[kCollections] = {"TVS", "MW", "TRG", "RND", "TN"};
  std::fprintf(stderr, "Definition translation: no builder for the %s records of events, measurement refused\n",
               kNames[collection]);
  return -1;
}

int declare(TriggerTranslation &t, int collection, kxp_form_node *action) {
  const TriggerCollectionBuilders &b = g_trigger_collections;
  int (*const three[])(kxp_form_node *, const ic_table *, const char *) = {nullptr, nullptr, b.trg, b.rnd, b.tn};
  switch (collection) {
    case kDstTvs: return b.tvs ? b.tvs(action, t.table, t.text, t.rec_harm_cont) : refuse(collection);
    case kDstMw: return b.mw ? b.mw(action, t.table, t.text, t.full_cycle, t.rec_rms_cont) : refuse(collection);
    default: return three[collection] ? three[collection](action, t.table, t.text) : refuse(collection);
  }
}

}  // namespace

void trigger_compounds(TriggerTranslation &t) {
  const double hold_offs[kCollections] = {t.harm_hold_off, t.rms_hold_off, t.xt_hold_off, t.rund_hold_off, 1};
  for (int d = 0; d < kCollections && trigger_ok(t) && t.command; d++) {
    if (!t.trig_dst_used[d]) continue;
    std::string combine;
    for (int k = 0; k < kSources; k++) {
      if (!t.trig_link[k][d]) continue;
      for (int id : t.trig_ids[k])
        combine += combine.empty() ? std::to_string(id) : " " + std::to_string(id) + " OR";
    }
    if (combine.empty()) continue;
    const int id = t.next_trig_id++;
    kxp_form_node *trigger = kxp_util_add_trigger(t.command, id, kTrigCompound, 0, 0, 0, 0, 2, kFlagCompound,
                                                  t.table->meas_start, t.table->meas_end);
    int action = 0;
    if (!trigger || kxp_util_add_trigger_compound(trigger, combine.c_str(), hold_offs[d]) == 0 ||
        !kxp_util_add_database(trigger, 0, 0, nullptr, 0, 0, 0, 0) ||
        (action = kxp_form_add_child(trigger, "action", "")) == 0) {
      t.status = 1;
      return;
    }
    const int result = declare(t, d, trigger->children[action - 1]);
    if (result != 0) t.status = result;
  }
}
