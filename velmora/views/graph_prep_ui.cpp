/*
 * Builds the voltage-current diagram from two entries of the info buffer. The selection is
 * resolved to the two entries, a preparation record is opened and filled, the currents are
 * attached to it as curve 0, and axis titles, graph name and time span are added. The finished
 * record goes to GraphPrep_Show, whose result is returned; a failure before that gives -1.
 */
#include "graph_prep_ui.h"

#include "evaluation/data_prep_common.h"
#include "evaluation/data_prep_ui.h"
#include "evaluation/time_axes.h"
#include "graph/graph_control.h"
#include "graph_prep_common.h"
#include "shell/custom_memory.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"

namespace {

enum { kPrepUI = 5, kUIGraphKind = 2, kDefaultAttributePoints = 6 };

// Titles of phases 1 to 3; other phases have none.
int phase_title(int phase) { return phase >= 1 && phase <= 3 ? 143 + phase : 0; }

}  // namespace

int gr_prepUI(short panel, InfoBuffer *buffer, const EvalSelection *selection) {
  if (!buffer || !selection) return -1;
  const int yIndex = DataPrep_Entry(buffer, selection[kUiYEntry]);
  const int xIndex = DataPrep_Entry(buffer, selection[kUiXEntry]);
  if (yIndex < 0 || xIndex < 0) return -1;
  const InfoBufferEntry &yEntry = buffer->entries[yIndex];
  const InfoBufferEntry &xEntry = buffer->entries[xIndex];
  gr_prep_data *record = GraphPrep_Begin();
  if (!record) return -1;
  data_prepUI(buffer, selection, record);
  record->x_value_kind = 1;
  record->y_value_kind = 0;
  // Slots count from 1, the array from 0. A slot outside 1 to kInfoBufferSlots counts as no
  // records instead of indexing past the array.
  const int slot = selection[kUiSlot];
  const int count = slot >= 1 && slot <= kInfoBufferSlots ? xEntry.slots[slot - 1].count : 0;
  // A group size of 0 still gives each record its one current.
  const long long groups = yEntry.values_per_record > 0 ? yEntry.values_per_record : 1;
  // Multiplied in 64 bits so that the product cannot wrap before the size check: 1000 records of 3
  // values need 3000 floats. Without records one element is still requested, so a null pointer
  // means failure only.
  const long long elements = count > 0 ? count * groups : 1;
  float *currents = elements <= 0x7fffffffLL / static_cast<long long>(sizeof(float))
                        ? static_cast<float *>(callocmy(static_cast<unsigned>(elements), sizeof(float)))
                        : nullptr;
  if (!currents) {
    // The record is already open here, so this exit has to end it; the earlier exits have none.
    GraphPrep_End(record);
    return -1;
  }
  DataPrep_SetCurve(record, 0, currents, count, sizeof(float));
  xaxisUI(record, buffer, selection);
  const int title = phase_title(slot);
  if (title) CopyText(record->title, sizeof record->title, LRS(6, title));
  char text[64];
  CopyText(text, sizeof text, LRS(6, 142));
  GraphPrep_Format(record->x_title, sizeof record->x_title, "%s [A]", text);
  CopyText(text, sizeof text, LRST(static_cast<float>(record->text_id)));
  Y_Beschriftung_Harmonische_Anfuegen(record, text, sizeof text);
  GraphPrep_Format(record->y_title, sizeof record->y_title, "%s %s", text, record->unit);
  char name[kGraphPrepNameSize];
  // A harmonic number of 0 or more follows the entry's first word, as in that word, a blank and 5;
  // with a negative one the entry name stands alone.
  if (record->harmonic_number >= 0) {
    GraphPrep_FirstWord(yEntry, name);
    GraphPrep_Format(record->graph_name, sizeof record->graph_name, "%s %d", name, record->harmonic_number);
  } else {
    GraphPrep_EntryName(yEntry, name);
    CopyText(record->graph_name, sizeof record->graph_name, name);
  }
  record->y_value_kind = GraphPrep_MembershipDigit(record);
  zeit_ini(buffer, &record->x_start, &record->x_end);
  // Always two buffers: the currents and the y values.
  record->curve_count = 2;
  GraphPrepShow how = {kPrepUI, 3, 3, kPrepUI, false, false, false, kUIGraphKind, kPrepUI, -1, false};
  how.before_display = [] { SetGraphDefaultAttribute(kDefaultAttributePoints, 1); };
  return GraphPrep_Show(panel, buffer, selection, yEntry, record, how);
}
