// What the oscilloscope and digital-input choices share.
#include "trigger_choice.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cvi_bitmap.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/info_buffer.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_format.h"
#include "shell/main_window.h"
#include "trigaus.h"
#include "trigger_prep.h"

// Gives the oscilloscope and digital-input choices their common steps: picking the selection
// array, checking the record, handling table rows and drawing. The kind stored in the record
// decides between the online and the recorded arrays, so the same record leads each accessor to
// the same set. Those arrays are shared global state that callers read and change in place. A
// display first asks trg_ready, then hands its selection to trg_gather, which collects the graphs
// in one panel.
enum { kGraphAddPlots = 8 };

int trg_row_count(void) { return messystemflag == 1 || messystemflag == 3 ? kTrgChannelRows : 11; }

bool trg_online(const InfoBuffer *info) { return info && info->file_type_kind == kTrgOnlineKind; }

short trg_graph_flag(const InfoBuffer *info) { return trg_online(info) ? -1 : 0; }

uint16_t *trg_channels(const InfoBuffer *info) { return trg_online(info) ? kanal_sel_rto : kanal_sel_trg; }
uint16_t *trg_phase(const InfoBuffer *info) { return trg_online(info) ? phase_sel_rto : phase_sel_trg; }
uint16_t *trg_sym(const InfoBuffer *info) { return trg_online(info) ? sym_sel_rto : sym_sel_trg; }
uint16_t *trg_digital(const InfoBuffer *info) { return trg_online(info) ? dig_sel_rto : dig_sel_trg; }

uint16_t trg_find_entry(const InfoBuffer *info, const char *text, size_t length) {
  if (!info || !text) return 0;
  const int count = info->entry_count < kInfoBufferEntries ? info->entry_count : kInfoBufferEntries;
  // Entry 0 is left out because 0 is the answer for "not found".
  for (int e = 1; e < count; e++)
    if (std::strncmp(info->entries[e].text, text, length) == 0) return static_cast<uint16_t>(e);
  return 0;
}

int trg_ready(InfoBuffer *info) {
  if (!info) return -1;
  if (trg_online(info)) return info->buffers_freed ? -1 : 0;
  return Trig_actual(info);
}

void trg_discard(int *handle) {
  // The handle is forgotten before the panel goes, so code that runs during the discard already
  // finds -1.
  const int panel = *handle;
  *handle = -1;
  if (panel > 0) MyDiscardPanel(panel);
}

int trg_row_chosen(int panel, int row) {
  // Starting from 0 makes a failed read count as not chosen.
  double value = 0.0;
  GetTableCellVal(panel, kTrgChoiceTable, MakePoint(kTrgValueColumn, row), &value);
  return value != 0.0 ? 1 : 0;
}

void trg_load_icons(int *check, int *cross) {
  for (int *bitmap : {check, cross})
    if (*bitmap > 0) DiscardBitmap(*bitmap);
  *check = *cross = 0;
  GetBitmapFromFile("check.ico", check);
  GetBitmapFromFile("x.ico", cross);
}

void trg_offer_row(int panel, int row, bool offered, int crossBitmap) {
  SetTableCellRangeAttribute(panel, kTrgChoiceTable, MakeRect(row, 1, 1, 3), ATTR_CELL_DIMMED, offered ? 0 : 1);
  // Undimming leaves icon and value as they stand; dimming also clears the choice, so a row that
  // is not offered cannot stay chosen.
  if (offered) return;
  if (crossBitmap > 0) SetTableCellVal(panel, kTrgChoiceTable, MakePoint(kTrgIconColumn, row), crossBitmap);
  SetTableCellVal(panel, kTrgChoiceTable, MakePoint(kTrgValueColumn, row), 0.0);
}

int trg_gather(TrgGraphFn graph, InfoBuffer *info, uint16_t *selection, int count, bool formatFirst) {
  int first = 0, saved = 0;
  for (int i = 0; i < count; i++) {
    if (selection[i] >= kTrgNotChosen) continue;
    // The graph display copies up to three elements of an online selection:
    // the last rows hand over a copy that ends inside the array.
    uint16_t from[3] = {kTrgNotChosen, kTrgNotChosen, kTrgNotChosen};
    // With 11 rows and i = 9 the copy holds elements 9 and 10 and then kTrgNotChosen.
    for (int k = 0; k < 3 && i + k < count; k++) from[k] = selection[i + k];
    const int shown = std::abs(graph(trg_graph_flag(info), info, from));
    // The first graph that yields a panel becomes the collecting one; an earlier one that drew
    // nothing is passed over.
    if (first > 0 || shown <= 0) continue;
    first = shown;
    GetCtrlVal(first, kGraphAddPlots, &saved);
    SetCtrlVal(first, kGraphAddPlots, 1);
    // SetCtrlVal does not run a control's callback, so add_plot is called by hand for the switch
    // to take effect.
    add_plot(first, kGraphAddPlots, EVENT_COMMIT, nullptr, 0, 0);
  }
  if (first <= 0) return 0;
  // With formatFirst the panel is formatted while the add-plots switch is still on, otherwise
  // after it is restored.
  if (formatFirst) GraphPanelFormatierenUndAnzeigen(first);
  SetCtrlVal(first, kGraphAddPlots, saved);
  add_plot(first, kGraphAddPlots, EVENT_COMMIT, nullptr, 0, 0);
  if (!formatFirst) GraphPanelFormatierenUndAnzeigen(first);
  return first;
}
