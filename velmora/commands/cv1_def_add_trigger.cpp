// The event-trigger translation as a whole: settings first, then the
// support commands, the "Event triggers" command with the sources in their
// order, the compound triggers and the id count. The recorder reads the
// triggers, and resolves compound operands, by position, so an id must equal
// its trigger's position: the first failed addition therefore ends the
// building and the whole set is discarded, rather than going on with a
// trigger missing or half made.
#include "cv1_def_add_trigger.h"

#include "cv1_trigger_translation.h"
#include "translator/def_collections.h"
#include "translator/def_to_xml.h"
#include "xml/xml_text.h"
#include "xml/xml_utils.h"

namespace {

int tvs_through_table(kxp_form_node *action, const ic_table *table, const char *text, int rec_harm_cont) {
  return g_def_builders.trg_TVS(action, table, text, rec_harm_cont);
}

int mw_through_table(kxp_form_node *action, const ic_table *table, const char *text, int full_cycle, int rec_rms_cont) {
  return g_def_builders.trg_MW(action, table, text, full_cycle, rec_rms_cont);
}

bool added(TriggerTranslation &t, bool done) {
  if (t.status == 0 && !done) t.status = 1;
  return t.status == 0;
}

bool add_condition(kxp_form_node *trigger, const TriggerCondition &c) {
  switch (c.kind) {
    case TriggerCondition::kLevel: return kxp_util_add_trigger_level(trigger, c.slope, c.a, c.b, c.c) != 0;
    case TriggerCondition::kForm: return kxp_util_add_trigger_sinus(trigger, c.a, c.b) != 0;
    case TriggerCondition::kPhase: return kxp_util_add_trigger_phase(trigger, c.a, c.b) != 0;
    case TriggerCondition::kSlew: return kxp_util_add_trigger_slew(trigger, c.a, c.b) != 0;
    case TriggerCondition::kChange: return kxp_util_add_trigger_wave(trigger, c.a, c.b) != 0;
    case TriggerCondition::kTransient: return kxp_util_add_trigger_trans(trigger, c.a, c.b, c.c) != 0;
    case TriggerCondition::kTime: return kxp_util_add_trigger_time(trigger, c.a, c.b) != 0;
    case TriggerCondition::kManual: return kxp_util_add_trigger_manual(trigger, c.a) != 0;
  }
  return false;
}

// "Event triggers", made at the first source used.
bool open_command(TriggerTranslation &t) {
  if (t.command || !trigger_ok(t)) return t.command != nullptr;
  int position = kxp_util_add_command(t.root, "request_trigger", "Event triggers");
  if (added(t, position > 0)) t.command = t.root->children[position - 1];
  return t.command != nullptr;
}

void (*const kSourceSteps[kSources])(TriggerTranslation &) = {
    trigger_harmonics, trigger_rms, trigger_waveform, trigger_signalling, trigger_transient, trigger_time,
    trigger_manual,
};

}  // namespace

const TriggerCollectionBuilders kTriggerCollections = {tvs_through_table, mw_through_table, cv1_def_add_trg_TRG,
                                                       cv1_def_add_trg_RND, cv1_def_add_trg_TN};
TriggerCollectionBuilders g_trigger_collections = kTriggerCollections;

void add_event_trigger(TriggerTranslation &t, int source, const EventTrigger &row) {
  if (!trigger_ok(t) || !t.command) return;
  const double begin = row.windowed ? t.table->meas_start : 0, end = row.windowed ? t.table->meas_end : 0;
  kxp_form_node *trigger = kxp_util_add_trigger(t.command, t.next_trig_id, row.type, row.channel, row.capability,
                                                row.sub0, row.sub1, row.notify, row.flags, begin, end);
  if (!added(t, trigger != nullptr) || !added(t, add_condition(trigger, row.condition)) ||
      !added(t, kxp_util_add_database(trigger, 0, 0, "CUT", row.entity, 0, 0, 0) != nullptr))
    return;
  // The manual trigger is fired by hand and never starts a collection.
  if (source != kSrcMan) t.trig_ids[source].push_back(t.next_trig_id);
  t.next_trig_id++;
}

int cv1_def_add_trigger(kxp_form_node *root, const ic_table *table, const char *text, int trans_board,
                        int full_cycle, int rec_harm_cont, int rec_rms_cont) {
  if (!root || !table || !text) return 1;
  TriggerTranslation t;
  t.root = root;
  t.table = table;
  t.text = text;
  t.trans_board = trans_board;
  t.full_cycle = full_cycle;
  t.rec_harm_cont = rec_harm_cont;
  t.rec_rms_cont = rec_rms_cont;
  trigger_read_settings(t);
  trigger_transient_capability(t);
  trigger_pphase_capabilities(t);
  t.next_trig_id = 0;
  for (int k = 0; k < kSources && trigger_ok(t); k++) {
    if (!t.trig_src_used[k] || !open_command(t)) continue;
    t.trig_ids[k].clear();
    kSourceSteps[k](t);
  }
  trigger_compounds(t);
  if (trigger_ok(t) && t.command)
    added(t, kxp_form_add_child(t.command, "total_ids", xml_number(t.next_trig_id).c_str()) > 0);
  return t.status;
}
