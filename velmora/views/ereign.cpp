// The event evaluation panel. Its kind list is rebuilt by the list
// preparations (recorded: ereigniss_prep, online: eig_prep) in a fixed row
// order, so check marks survive a rebuild by row index. The table and graph
// buttons find each checked row's entry by the first 19 characters of its
// name.
#include "ereign.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cvi_callbacks.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "evaluation/eig_prep.h"
#include "evaluation/er_prep.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/event_kinds.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/info_buffer.h"
#include "event_graph_prep.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_records.h"
#include "graph/tab_prep.h"
#include "graph/table_records.h"
#include "graph/table_window.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/program_type.h"

// All event panels share this value. set_event_filter_defaults turns anything outside 0 to 2 into
// 0 when a panel opens, and event_table_filter_callback stores the ring's new value here, so the
// next panel opens with the last choice.
int event_filter_mode = -1;

namespace {

// Control numbers count per panel, which is why some repeat. The toggles, the graph button and the
// close button belong to the event panel, kCbemaButton and kEventButton to the evaluation-button
// panel, and kAddPlotsButton to the graph panel.
enum {
  kRecordedKind = 4,
  kOnlineKind = 15,
  kEventPanelResource = 1,
  kAllToggle = 3,
  kActiveToggle = 4,
  kGraphButton = 6,
  kCloseButton = 8,
  kCbemaButton = 2,
  kEventButton = 3,
  kAddPlotsButton = 8,
  kCheckedRows = 100,
  kMatchLength = 19,
  kCountColumn = 30,
  kVariantEdition = 2,
};

EventGraphPrepFn g_graphPrep = nullptr;

InfoBuffer *chained(int panel, const char *type) {
  void *data = nullptr;
  if (GetChainedPanelCallbackData(panel, type, &data) < 0) return nullptr;
  return static_cast<InfoBuffer *>(data);
}

int rows_of(int panel) {
  int n = 0;
  if (GetNumListItems(panel, kEventListControl, &n) < 0) return 0;
  return n;
}

void check_all(int panel, int checked) {
  const int n = rows_of(panel);
  for (int i = 0; i < n; i++) CheckListItem(panel, kEventListControl, i, checked);
}

// The entry (from entry 1 on) of a list row, -1 when none agrees.
int entry_of_row(const InfoBuffer *buffer, int panel, int row) {
  // The row's stored value is compared, not its visible label. A value shorter than the match
  // length has to equal the whole entry name, because the comparison also covers the terminator.
  char value[128] = "";
  if (GetValueFromIndex(panel, kEventListControl, row, value) < 0) return -1;
  for (int e = 1; e < buffer->entry_count && e < kInfoBufferEntries; e++)
    if (std::strncmp(buffer->entries[e].text, value, kMatchLength) == 0) return e;
  return -1;
}

bool row_checked(int panel, int row) {
  int checked = 0;
  return IsListItemChecked(panel, kEventListControl, row, &checked) >= 0 && checked != 0;
}

void set_callback_data(int panel, const int *controls, int n, InfoBuffer *buffer) {
  for (int k = 0; k < n; k++) SetCtrlAttribute(panel, controls[k], ATTR_CALLBACK_DATA, static_cast<void *>(buffer));
}

void label_panel(int panel, float title, float start, float end, float duration) {
  SetPanelAttribute(panel, ATTR_WINDOW_ZOOM, VAL_NO_ZOOM);
  SetPanelAttribute(panel, ATTR_TITLE, LRST(title));
  SetCtrlAttribute(panel, kEventStartControl, ATTR_LABEL_TEXT, LRST(start));
  SetCtrlAttribute(panel, kEventEndControl, ATTR_LABEL_TEXT, LRST(end));
  SetCtrlAttribute(panel, kEventDurationControl, ATTR_LABEL_TEXT, LRST(duration));
}

// Both buffers carry the handle of the open event panel, 0 for none. Opening, failing and closing
// all go through here so that the two stay equal.
void store_event_panel(InfoBuffer *buffer, InfoBuffer *dimm, int panel) {
  buffer->event_panel = panel;
  if (dimm) dimm->event_panel = panel;
}

void open_recorded(int caller, InfoBuffer *buffer) {
  double begin = 0, end = 0;
  Get_FileTypePanel_Cursor_Pos(&begin, &end);
  const int panel = MyLoadPanel(0, "ereignis.uir", kEventPanelResource, kKindChild);
  if (panel <= 0) return;
  EventPanel_CaptionRecorded(panel);
  const int controls[] = {8, 2, 3, 4, 5, 6, 7};
  set_callback_data(panel, controls, 7, buffer);
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(buffer));
  set_event_filter_defaults(panel);

  InfoBuffer *dimm = chained(caller, "dimm_data");
  // The new panel is already loaded, so a failed load leaves the old one standing. The old handle
  // has to be used before store_event_panel overwrites it.
  if (buffer->event_panel > 0) MyDiscardPanel(buffer->event_panel);
  store_event_panel(buffer, dimm, panel);
  // Failing (no events in the span), the panel stays hidden until the next opening discards it.
  if (ereigniss_prep(buffer, getActualFileType(), begin, end, 0) == 0) MyDisplayPanel(panel, 0, kKindChild, -1);
}

void open_online(int caller, InfoBuffer *buffer) {
  const int panel = MyLoadPanel(0, "ereignis.uir", kEventPanelResource, kKindChild);
  if (panel <= 0) return;
  SetCtrlAttribute(panel, kActiveToggle, ATTR_DIMMED, 0);
  label_panel(panel, 27.012f, 27.013f, 27.014f, 27.015f);
  SetPanelAttribute(panel, ATTR_WINDOW_ZOOM, VAL_NO_ZOOM);
  const int controls[] = {8, 2, 3, 4, 5, 6};
  set_callback_data(panel, controls, 6, buffer);
  SetCtrlAttribute(panel, kGraphButton, ATTR_DIMMED, 1);
  SetCtrlAttribute(panel, kEventFilterRing, ATTR_CALLBACK_DATA, static_cast<void *>(buffer));
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(buffer));
  set_event_filter_defaults(panel);
  // eig_prep is given the buffer but no panel handle, so the handle is stored before the call. On
  // -1 the panel is discarded and the handle goes back to 0.
  store_event_panel(buffer, chained(caller, "dimm_data"), panel);
  SetWaitCursor(1);
  if (eig_prep(buffer, 0, 0) == -1) {
    MyDiscardPanel(panel);
    store_event_panel(buffer, chained(caller, "dimm_data"), 0);
  }
  SetWaitCursor(0);
}

}  // namespace

void EventPanel_CaptionRecorded(int panel) {
  SetPanelAttribute(panel, ATTR_WINDOW_ZOOM, VAL_NO_ZOOM);
  SetPanelAttribute(panel, ATTR_TITLE, LRST(27.002f));
  SetCtrlAttribute(panel, kAllToggle, ATTR_DIMMED, 0);
  SetCtrlAttribute(panel, kActiveToggle, ATTR_DIMMED, 0);
  if (Get_ProgrammType() == kVariantEdition) SetCtrlAttribute(panel, kGraphButton, ATTR_TOP, 1000);
  label_panel(panel, 27.002f, 27.008f, 27.009f, 27.010f);
  for (int control : {kEventStartControl, kEventEndControl, kEventDurationControl})
    SetCtrlAttribute(panel, control, 840, 1);
  SetPanelAttribute(panel, ATTR_WINDOW_ZOOM, VAL_NO_ZOOM);
}

int Ereignis(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = chained(panel, "data");
  if (!buffer) return 0;
  int kind = getActualFileType();
  // The chooser's type wins when it is an event type, otherwise the type kept in the buffer
  // decides. With the chooser at 14 and a buffer of kind 4 the recorded panel opens; when neither
  // is 4 or 15, nothing happens.
  if (kind != kRecordedKind && kind != kOnlineKind) kind = buffer->file_type_kind;
  if (kind == kRecordedKind)
    open_recorded(panel, buffer);
  else if (kind == kOnlineKind)
    open_online(panel, buffer);
  return 0;
}

int set_event_filter_defaults(int panel) {
  ClearListCtrl(panel, kEventFilterRing);
  // The rows carry the values 1, 0 and 2 in this order. SetCtrlVal selects by value, not by
  // position, so mode 0 shows the second row.
  InsertListItem(panel, kEventFilterRing, -1, LRST(27.003f), 1);
  InsertListItem(panel, kEventFilterRing, -1, LRST(27.004f), 0);
  InsertListItem(panel, kEventFilterRing, -1, LRST(27.005f), 2);
  if (event_filter_mode < 0 || event_filter_mode > 2) event_filter_mode = 0;
  SetCtrlVal(panel, kEventFilterRing, event_filter_mode);
  return 0;
}

// Rebuilds the kind list under the new filter without losing the selection: the marks are saved by
// row index, the preparation refills the list, and the marks are set again on the same rows. With
// rows 2 and 5 checked before, rows 2 and 5 are checked afterwards and a table for them opens.
// With nothing checked, no table opens.
int event_table_filter_callback(int panel, int control, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  auto *buffer = static_cast<InfoBuffer *>(callbackData);
  if (!buffer) return 0;
  GetCtrlVal(panel, control, &event_filter_mode);
  int checked[kCheckedRows] = {};
  bool any = false;
  const int before = rows_of(panel);
  for (int i = 0; i < before && i < kCheckedRows; i++) {
    checked[i] = row_checked(panel, i) ? 1 : 0;
    any = any || checked[i];
  }
  if (buffer->file_type_kind == kOnlineKind) {
    eig_prep(buffer, 1, 0);
  } else {
    // The chooser may stand on another type by now, so the recorded kind is set before the cursor
    // span and the type are read back.
    SetFileType(kRecordedKind);
    double begin = 0, end = 0;
    Get_FileTypePanel_Cursor_Pos(&begin, &end);
    ereigniss_prep(buffer, getActualFileType(), begin, end, 0);
  }
  if (any) {
    const int after = rows_of(panel);
    for (int i = 0; i < after && i < kCheckedRows; i++) CheckListItem(panel, kEventListControl, i, checked[i]);
    show_events(panel, 0, EVENT_COMMIT, buffer, 0, 0);
  }
  return 0;
}

// Keeps the two toggles from being on together. SetCtrlVal raises no event, so clearing the other
// toggle does not run its callback. Switching off unchecks all rows, also those checked by hand.
int alle_ereignisse(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int on = 0;
  GetCtrlVal(panel, kAllToggle, &on);
  if (on) {
    SetCtrlVal(panel, kAllToggle, 1);
    SetCtrlVal(panel, kActiveToggle, 0);
    check_all(panel, 1);
  } else {
    SetCtrlVal(panel, kActiveToggle, 0);
    check_all(panel, 0);
  }
  return 0;
}

int aktive_ereignisse(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int on = 0;
  GetCtrlVal(panel, kActiveToggle, &on);
  if (!on) {
    SetCtrlVal(panel, kActiveToggle, 0);
    check_all(panel, 0);
    return 0;
  }
  SetCtrlVal(panel, kAllToggle, 0);
  const int n = rows_of(panel);
  for (int i = 0; i < n; i++) {
    char label[256] = "";
    GetLabelFromIndex(panel, kEventListControl, i, label);
    // Stays 0 when the label is too short or no number follows, which leaves the row unchecked. A
    // label of 30 characters followed by "17" has length 32 and gives 17.
    int count = 0;
    // The count stands after the 29 characters of the row text and a blank.
    if (std::strlen(label) > kCountColumn) std::sscanf(label + kCountColumn, "%d", &count);
    CheckListItem(panel, kEventListControl, i, count != 0 ? 1 : 0);
  }
  return 0;
}

// Gathers the events of the checked rows in one table structure and hands it to table_control. The
// structure is resized to the running total before an entry is added: two kinds with 4 and 6
// events size it to 4, then to 10. Rows without a matching entry are skipped.
int show_events(int panel, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  auto *buffer = static_cast<InfoBuffer *>(callbackData);
  if (!buffer) return 0;
  table_datastruct *td = constructor_table_datastruct(buffer->file_type_kind);
  if (!td) return 0;
  int total = 0;
  const int n = rows_of(panel);
  for (int row = 0; row < n; row++) {
    if (!row_checked(panel, row)) continue;
    const int e = entry_of_row(buffer, panel, row);
    if (e < 0) continue;
    total += buffer->entries[e].slots[0].count;
    if (realloc_table_datastruct(td, total) != 0) break;
    const int16_t entry = static_cast<int16_t>(e);
    table_prep_ereign(td, 0, buffer, &entry);
  }
  realloc_table_datastruct(td, td->count);
  table_control(td, 0, buffer->span_start, buffer->span_end, total);
  return 0;
}

// Draws the checked rows one after another through the preparation set by EventPanel_SetGraphPrep,
// or gr_prep_ereign. Graph defaults 7, 8 and 9 outlive the call, so they are raised before the
// loop and lowered after it; a return in between would leave them raised for later graphs.
int ergraph(int panel, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  auto *buffer = static_cast<InfoBuffer *>(callbackData);
  if (!buffer) return 0;
  SetWaitCursor(1);
  for (int id : {7, 8, 9}) SetGraphDefaultAttribute(id, 1);
  int firstState = 0, graphPanel = 0;
  bool drawn = false;
  const int n = rows_of(panel);
  for (int row = 0; row < n; row++) {
    if (!row_checked(panel, row)) continue;
    const int e = entry_of_row(buffer, panel, row);
    if (e < 0 || buffer->entries[e].slots[0].count < 1) continue;
    const uint16_t entry = static_cast<uint16_t>(e);
    int state = 0;
    const EventGraphPrepFn prep = g_graphPrep ? g_graphPrep : gr_prep_ereign;
    const int result = prep(0, buffer, &entry, &state);
    if (result == 0) continue;
    // gr_prep_ereign switches the add-plots button on and reports its state from before. For a
    // second row on the same panel that is the 1 left by the first, so only the first report is
    // the user's own: reports of 0 and then 1 restore 0.
    if (!drawn) firstState = state;
    drawn = true;
    // A negative result carries the panel handle with its sign reversed.
    graphPanel = result < 0 ? -result : result;
  }
  if (drawn && graphPanel > 0) {
    SetPanelAttribute(graphPanel, ATTR_TITLE, LRST(27.007f));
    GraphPanelFormatierenUndAnzeigen(graphPanel);
    SetCtrlVal(graphPanel, kAddPlotsButton, firstState);
    // SetCtrlVal does not fire the button's callback, so it is called directly to make the
    // restored state take effect.
    add_plot(graphPanel, kAddPlotsButton, EVENT_COMMIT, nullptr, 0, 0);
  }
  for (int id : {7, 8, 9}) SetGraphDefaultAttribute(id, 0);
  SetWaitCursor(0);
  return 0;
}

int shut_ereig(int panel, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  auto *buffer = static_cast<InfoBuffer *>(callbackData);
  if (buffer) {
    InfoBuffer *dimm = buffer->eval_panel > 0 ? chained(buffer->eval_panel, "dimm_data") : nullptr;
    // The handle is cleared in both buffers before dealloc_data_buf runs, and the buffer is not
    // touched after that.
    store_event_panel(buffer, dimm, 0);
    dealloc_data_buf(buffer);
  }
  MyDiscardPanel(panel);
  return 0;
}

int get_controls_ereign_on(int panel) {
  int on = 0;
  if (GetCtrlVal(panel, kCbemaButton, &on) >= 0 && on) return 2;
  on = 0;
  if (GetCtrlVal(panel, kEventButton, &on) >= 0 && on) return 3;
  return -1;
}

int Ereigniss_dimm(int panel) {
  SetCtrlAttribute(panel, kCbemaButton, ATTR_DIMMED, 1);
  SetCtrlAttribute(panel, kEventButton, ATTR_DIMMED, 1);
  return 0;
}

void EventPanel_SetGraphPrep(EventGraphPrepFn prep) { g_graphPrep = prep; }

void EventPanel_RegisterCallbacks(void) {
  static const CviCallbackEntry kCallbacks[] = {
      CVI_CTRL_CALLBACK(Ereignis),          CVI_CTRL_CALLBACK(shut_ereig),
      CVI_CTRL_CALLBACK(alle_ereignisse),   CVI_CTRL_CALLBACK(aktive_ereignisse),
      CVI_CTRL_CALLBACK(event_table_filter_callback), CVI_CTRL_CALLBACK(show_events),
      CVI_CTRL_CALLBACK(ergraph),
  };
  cvi_register_callbacks(kCallbacks, static_cast<int>(sizeof kCallbacks / sizeof kCallbacks[0]));
}

// Only the recorded set has a "prepare" row, which runs the same ereigniss_prep that fills the
// list. Evaluation 16 offers just the probe, the dimmer and the button.
void EventPanel_Register(void) {
  EventPanel_RegisterCallbacks();
  // The recorded (8) and online (16) event sets: the availability probe and
  // the event buttons the file-type choice presses or dims.
  static const EvalForwardRow kRows[] = {
      {8, "prepare", nullptr, ereigniss_prep, nullptr, nullptr, nullptr, nullptr},
      {8, "get_controls_ereign_on", nullptr, nullptr, get_controls_ereign_on, nullptr, nullptr, nullptr},
      {8, "Ereigniss_dimm", nullptr, nullptr, Ereigniss_dimm, nullptr, nullptr, nullptr},
      {8, "Ereignis", Ereignis, nullptr, nullptr, nullptr, nullptr, nullptr},
      {16, "get_controls_ereign_on", nullptr, nullptr, get_controls_ereign_on, nullptr, nullptr, nullptr},
      {16, "Ereigniss_dimm", nullptr, nullptr, Ereigniss_dimm, nullptr, nullptr, nullptr},
      {16, "Ereignis", Ereignis, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  EvalForward_Register(kRows, static_cast<int>(sizeof kRows / sizeof kRows[0]));
}

void EventPanel_ResetForTests(void) {
  event_filter_mode = -1;
  g_graphPrep = nullptr;
}
