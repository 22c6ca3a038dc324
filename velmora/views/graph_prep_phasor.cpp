/*
 * Prepares a phasor diagram from one spectrum entry and shows it through the common hand-over.
 * Both axes carry the same caption and the same value kind, taken from the record after the data
 * preparation has filled it. Three callbacks fit the phasor into the shared sequence: one stores
 * the harmonic order before the buffers are added, the other two switch the drawing defaults on
 * and off around the display. No export item is made.
 */
#include "graph_prep_phasor.h"

#include <cstdlib>

#include "evaluation/data_prep_phasor.h"
#include "evaluation/time_axes.h"
#include "graph/graph_first_plot.h"
#include "graph_prep_common.h"
#include "shell/custom_memory.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"

namespace {

enum { kPrepPhasor = 15, kPhasorGraphKind = 101, kDefaultAttributeA = 12, kDefaultAttributeB = 6 };

void store_harmonic(graph_datastruct *diagram, const gr_prep_data *record) {
  set_nrharmonic(diagram, record->harmonic_number);
}
// The graph display draws phasors with these two defaults on; they are off
// again for every other diagram, whatever became of this one.
void defaults_on(void) {
  SetGraphDefaultAttribute(kDefaultAttributeA, 1);
  SetGraphDefaultAttribute(kDefaultAttributeB, 1);
}
void defaults_off(void) {
  SetGraphDefaultAttribute(kDefaultAttributeA, 0);
  SetGraphDefaultAttribute(kDefaultAttributeB, 0);
}

}  // namespace

int gr_prepPhasor(short panel, InfoBuffer *buffer, const uint16_t *selection) {
  const InfoBufferEntry *entry = GraphPrep_Entry(buffer, selection);
  if (!entry) return -1;
  // The phasor switches no wait cursor on (the common end switches it off).
  auto *record = static_cast<gr_prep_data *>(callocmy(1, sizeof(gr_prep_data)));
  // Nothing but the record was requested so far, so a plain return is enough; from here on
  // GraphPrep_Show does the freeing.
  if (!record) return -1;
  ini_gr_prep_data(record);
  data_prepPhasor(buffer, selection, record);
  CopyText(record->title, sizeof record->title, LRS(6, 5));
  Trim(record->title);
  char quantity[64];
  CopyText(quantity, sizeof quantity, LRST(static_cast<float>(record->text_id)));
  GraphPrep_Format(record->x_title, sizeof record->x_title, "%s %s", quantity, record->unit);
  CopyText(record->y_title, sizeof record->y_title, record->x_title);
  char name[kGraphPrepNameSize];
  GraphPrep_EntryName(*entry, name);
  CopyText(record->graph_name, sizeof record->graph_name, name);
  record->x_value_kind = GraphPrep_MembershipDigit(record);
  record->y_value_kind = GraphPrep_MembershipDigit(record);
  zeit_ini(buffer, &record->x_start, &record->x_end);
  // The list ends at plain_export_name; the members after it keep their declared defaults until
  // the assignments below. With full_buffers false the diagram takes value arrays alone, and with
  // icon_panel false the stored icon graph panel stays as it was.
  GraphPrepShow how = {kPrepPhasor, 4, 4, kPrepPhasor, false, false, false, kPhasorGraphKind, kPrepPhasor, -1, false};
  how.export_item = false;
  how.on_created = store_harmonic;
  how.before_display = defaults_on;
  how.after_display = defaults_off;
  return GraphPrep_Show(panel, buffer, selection, *entry, record, how);
}
