/*
 * Runs the flicker panel: a quantity switch selects an entry of the info buffer, and a diagram
 * button draws that entry. choose turns the switch into an entry index in fli_selected_entry and
 * enables the diagrams the buffer's file kind allows. The callbacks flip, flixt and
 * flibar_load_daypanel then bring the buffer up to date through Flicker_actual before handing the
 * index to a graph preparation; the day popup shares the same index. FlickerFrontEnd_Register has
 * to run first, since it makes the callbacks known by name.
 */
#include "flicker_front_end.h"

#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/flicker_prep.h"
#include "graph_prep_bars.h"
#include "graph_prep_series.h"
#include "quantity_day_popup.h"
#include "quantity_front_end.h"
#include "shell/messages.h"

// Here choose writes only element 0, which keeps its former value when a later choice finds no
// entry.
uint16_t fli_selected_entry[3] = {0, 0, 0};
int16_t fli_day_selection[7] = {0, 0, 0, 0, 0, 0, 0};

namespace {
// Used by Flicker_actual alone; prepare_fli calls flicker_prep directly and ignores a replacement.
EvalPrepareFn g_prepare = flicker_prep;
enum { kIPlt = 2, kIPst = 3, kPlt = 4, kFlinst = 5, kIFlinst = 6, kPst = 7 };
enum { kProbability = 8, kDayBars = 9, kLevelTime = 10, kDayPopup = 11 };
enum { kTD = 1, kTSH = 3, kMW = 6 };
const int kDiagrams[] = {kProbability, kDayBars, kLevelTime, kDayPopup};
// Search order of get_controls_fli_on: with several switches on, the earliest here wins, so Pst
// comes before Plt.
const int kOrder[] = {kPst, kPlt, kIPst, kIPlt, kFlinst, kIFlinst};

const char *entry_of(int control) {
  switch (control) {
    case kPst: return "Pst";
    case kIPst: return "IPst";
    case kPlt: return "Plt";
    case kIPlt: return "IPlt";
    case kFlinst: return "flinst";
    case kIFlinst: return "Iflinst";
    default: return nullptr;
  }
}

// 1 when the entry was found and selected.
void bind_panel(int panel);

// Switches and dimming change before the lookup, so an absent entry leaves the pressed switch on,
// the diagrams dimmed and the result 0. With Pst found at index 4, fli_selected_entry[0] becomes 4
// and the result is 1.
int choose(int panel, int control, void *callbackData) {
  bind_panel(panel);
  const InfoBuffer *buffer = static_cast<const InfoBuffer *>(callbackData);
  set_controls_fli_off(panel, control);
  FLICKER_dimm(panel);
  const char *name = entry_of(control);
  const int e = name ? GetInfoBufferFromEvaluationName(buffer, name) : -1;
  if (e < 0) return 0;
  fli_selected_entry[0] = static_cast<uint16_t>(e);
  FLICKER_undimm(buffer, panel);
  return 1;
}

int actual_for_popup(InfoBuffer *buffer) { return Flicker_actual(buffer); }
const QuantityDayPopup kPopup = {30.005f, fli_selected_entry, fli_day_selection, actual_for_popup};
}  // namespace

void FlickerFrontEnd_SetPreparation(EvalPrepareFn prepare) { g_prepare = prepare ? prepare : flicker_prep; }

int pst(int panel, int control, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT) choose(panel, control, callbackData);
  return 0;
}

int InstantaneousFlicker(int panel, int control, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT) choose(panel, control, callbackData);
  return 0;
}

// Same choice as in pst, but a result of 0 is told to the user.
int flickPlt(int panel, int control, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (choose(panel, control, callbackData)) return 0;
  const std::string title = LRST(30.001f), text = LRST(30.002f);
  MessagePopup(title.c_str(), text.c_str());
  return 0;
}

void set_controls_fli_off(int panel, int control) {
  for (int c : kOrder) SetCtrlVal(panel, c, 0);
  // Set last, because the loop has just cleared this switch along with the others.
  SetCtrlVal(panel, control, 1);
}

int get_controls_fli_on(int panel) {
  for (int c : kOrder) {
    int on = 0;
    GetCtrlVal(panel, c, &on);
    if (on) return c;
  }
  return -1;
}

int FLICKER_dimm(int panel) {
  DimControls(panel, kDiagrams, 4, 1);
  return 0;
}

// Only enables, so FLICKER_dimm has to run first. Kind 1 gets probability and level over time but
// neither day diagram; kinds 3 and 6 get all four, and other kinds leave them dimmed.
int FLICKER_undimm(const InfoBuffer *buffer, int panel) {
  if (!buffer) return 0;
  if (buffer->file_type_kind == kTD) {
    const int dayless[] = {kProbability, kLevelTime};
    DimControls(panel, dayless, 2, 0);
  } else if (buffer->file_type_kind == kTSH || buffer->file_type_kind == kMW) {
    DimControls(panel, kDiagrams, 4, 0);
  }
  return 0;
}

// Returns 0 without work when the span is unchanged and the buffers are still held; otherwise it
// adjusts the span to even two hours and prepares the data again. A null buffer or a failed
// preparation gives -1, on which the diagram callbacks draw nothing.
int Flicker_actual(InfoBuffer *buffer) {
  if (!buffer) return -1;
  double begin = 0, end = 0;
  const int changed = compare_timepan(buffer, &begin, &end);
  if (changed == 0 && !buffer->buffers_freed) return 0;
  SetTimeToEvenTwoHours(&begin, &end);
  return g_prepare(buffer, getActualFileType(), begin, end, 0) < 0 ? -1 : 0;
}

int flip(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  // The order matters: the entry is tested only after the refresh, and a null buffer stops at the
  // -1 before it is used.
  if (Flicker_actual(buffer) == 0 && SelectedEntryDrawable(buffer, fli_selected_entry[0]))
    ShowPreparedGraph(gr_prepP(0, buffer, fli_selected_entry));
  return 0;
}

int flixt(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  if (Flicker_actual(buffer) == 0 && SelectedEntryDrawable(buffer, fli_selected_entry[0]))
    ShowPreparedGraph(gr_prepXt(0, buffer, fli_selected_entry));
  return 0;
}

int flibar_load_daypanel(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  SetWaitCursor(1);
  if (Flicker_actual(buffer) >= 0 && SelectedEntryDrawable(buffer, fli_selected_entry[0]))
    ShowPreparedGraph(gr_prepDAYBar(0, buffer, fli_selected_entry));
  // Reached whether or not a graph was drawn, so the wait cursor set above is taken back.
  SetWaitCursor(0);
  return 0;
}

// The popup works on fli_selected_entry and fli_day_selection through kPopup; the two callbacks
// passed here must hand it the same kPopup.
int fli_load_daypanel(int, int, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT) QuantityDayPopup_Open(&kPopup, callbackData, fliday, fli_change_day);
  return 0;
}

int fliday(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) QuantityDayPopup_Ok(&kPopup, panel);
  return 0;
}

int fli_change_day(int panel, int control, int event, void *, int eventData1, int eventData2) {
  return QuantityDayPopup_Change(&kPopup, panel, control, event, eventData1, eventData2);
}

int shut_fli(int panel, int, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT) close_panel(panel, static_cast<InfoBuffer *>(callbackData));
  return 0;
}

namespace {
int prepare_fli(InfoBuffer *buffer, int kind, double begin, double end, int mode) {
  return flicker_prep(buffer, kind, begin, end, mode);
}
int dimm_fli(int panel) { return FLICKER_dimm(panel); }

// Plt and its current form say when the span holds none; the instantaneous
// switches have their own callback.
const SetPanelBinding kPanel[] = {{kIPlt, kIPlt, flickPlt},
                                  {kPlt, kPlt, flickPlt},
                                  {kIPst, kIPst, pst},
                                  {kPst, kPst, pst},
                                  {kFlinst, kIFlinst, InstantaneousFlicker},
                                  {kProbability, kProbability, flip},
                                  {kDayBars, kDayBars, flibar_load_daypanel},
                                  {kLevelTime, kLevelTime, flixt},
                                  {kDayPopup, kDayPopup, fli_load_daypanel}};
// Declared ahead of choose, which binds on each call; the row count follows the table's size.
void bind_panel(int panel) { BindSetPanel(panel, kPanel, static_cast<int>(sizeof kPanel / sizeof kPanel[0])); }

// The availability pass asks which switch is on before anything else.
int on_fli(int panel) {
  bind_panel(panel);
  return get_controls_fli_on(panel);
}
}  // namespace

void FlickerFrontEnd_Register(void) {
  std::vector<CviCallbackEntry> callbacks;
  std::vector<EvalForwardRow> rows;
  // Enters one name in both tables, so the two registrations below cannot drift apart.
  auto add = [&](const char *name, CtrlCallbackPtr fn) {
    callbacks.push_back({name, fn, nullptr, nullptr, nullptr});
    rows.push_back({3, name, fn, nullptr, nullptr, nullptr, nullptr, nullptr});
  };
  add("pst", pst);
  add("InstantaneousFlicker", InstantaneousFlicker);
  add("flickPlt", flickPlt);
  add("flip", flip);
  add("flixt", flixt);
  add("flibar_load_daypanel", flibar_load_daypanel);
  add("fli_load_daypanel", fli_load_daypanel);
  add("fliday", fliday);
  add("fli_change_day", fli_change_day);
  add("shut_fli", shut_fli);
  // These three go only into the forward rows: they are not control callbacks and have other
  // signatures.
  rows.push_back({3, "prepare", nullptr, prepare_fli, nullptr, nullptr, nullptr, nullptr});
  rows.push_back({3, "FLICKER_dimm", nullptr, nullptr, dimm_fli, nullptr, nullptr, nullptr});
  rows.push_back({3, "get_controls_fli_on", nullptr, nullptr, on_fli, nullptr, nullptr, nullptr});
  cvi_register_callbacks(callbacks.data(), static_cast<int>(callbacks.size()));
  EvalForward_Register(rows.data(), static_cast<int>(rows.size()));
}
