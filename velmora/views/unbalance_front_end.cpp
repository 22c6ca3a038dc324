/*
 * Drives ten exclusive quantity switches and three diagram buttons for one prepared record. A
 * switch callback runs choose, which finds the entry by name, stores its index in
 * sym_selected_entry[0] and enables the diagrams if its type can be drawn. The diagram callbacks
 * read that index later, after Symmetr_actual has dealt with keeping the record current.
 * UnbalanceFrontEnd_Register makes the callbacks known by name and as rows of evaluation 5.
 */
#include "unbalance_front_end.h"

#include <vector>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/sym_prep.h"
#include "evaluation/var_list.h"
#include "graph_prep_series.h"
#include "quantity_day_popup.h"
#include "quantity_front_end.h"

// Only element 0 is written here, by choose. A failed lookup leaves the previous index in place,
// and only the dimmed diagrams mark it as out of date.
uint16_t sym_selected_entry[3] = {0, 0, 0};
int16_t sym_day_selection[7] = {0, 0, 0, 0, 0, 0, 0};

namespace {
EvalPrepareFn g_prepare = symmetr_prep;
enum { kLevelTime = 12, kProbability = 13, kDayPopup = 14 };
const int kDiagrams[] = {kLevelTime, kDayPopup, kProbability};
// The order decides which switch get_controls_sym_on reports: with 9 and 4 both on it returns 9.
// set_controls_sym_off clears by the same list, so a new switch belongs here as well as in
// entry_of and kPanel.
const int kSwitchOrder[] = {11, 9, 8, 10, 7, 6, 4, 3, 5, 2};
// The evaluation types whose diagrams the unbalance panel offers: the
// sequences' mean squares (one per record, or a day's vector of them on TD
// files) and the ratios derived from them, plain values one per record or a
// day's vector. The ratios are the unbalance itself and the quantity the
// availability pass restores first, so they must not stay dimmed.
const int kDrawnTypes[] = {1, 3, 10, kEvalTypeDayVector, kEvalTypeSquaredDayVector};

// The names are search keys for FindPaddedEntry, so they must match the record's entry names. For
// another control, nullptr makes choose treat the entry as not found.
const char *entry_of(int control) {
  switch (control) {
    case 11: return "nullsyst";
    case 9: return "rotsyst1";
    case 8: return "rotsyst2";
    case 10: return "Null/Mitsyst";
    case 7: return "Gegen/Mitsyst";
    case 6: return "Inullsyst";
    case 4: return "Irotsyst1";
    case 3: return "Irotsyst2";
    case 5: return "INull/Mitsyst";
    case 2: return "IGegen/Mitsyst";
    default: return nullptr;
  }
}

void bind_panel(int panel);

// Every switch callback does the same: the control decides the entry.
int choose(int panel, int control, int event, void *callbackData) {
  if (event != EVENT_COMMIT) return 0;
  bind_panel(panel);
  const InfoBuffer *buffer = static_cast<const InfoBuffer *>(callbackData);
  // A press on a switch that is already on would turn it off; this sets it on again, so one switch
  // stays on.
  set_controls_sym_off(panel, control);
  // Dimming comes before the lookup, so a name missing from the record, or an entry of another
  // type, leaves the diagrams disabled.
  symmetr_dimm(panel);
  const char *name = entry_of(control);
  const int e = name ? FindPaddedEntry(buffer, name) : -1;
  if (e >= 0) {
    sym_selected_entry[0] = static_cast<uint16_t>(e);
    symmetr_undimm(buffer, panel);
  }
  return 0;
}

int actual_for_popup(InfoBuffer *buffer) { return Symmetr_actual(buffer); }
// Holds pointers to the two global arrays, so the popup works on the entry chosen last without
// being told of a change.
const QuantityDayPopup kPopup = {62.001f, sym_selected_entry, sym_day_selection, actual_for_popup};
}  // namespace

void UnbalanceFrontEnd_SetPreparation(EvalPrepareFn prepare) { g_prepare = prepare ? prepare : symmetr_prep; }

int Unbalance_Zero(int p, int c, int e, void *d, int, int) { return choose(p, c, e, d); }
int Unbalance_Pos(int p, int c, int e, void *d, int, int) { return choose(p, c, e, d); }
int Unbalance_Neg(int p, int c, int e, void *d, int, int) { return choose(p, c, e, d); }
int Unbalance_ZeroPos(int p, int c, int e, void *d, int, int) { return choose(p, c, e, d); }
int Unbalance_NegPos(int p, int c, int e, void *d, int, int) { return choose(p, c, e, d); }

void set_controls_sym_off(int panel, int control) {
  for (int c : kSwitchOrder) SetCtrlVal(panel, c, 0);
  SetCtrlVal(panel, control, 1);
}

int get_controls_sym_on(int panel) {
  for (int c : kSwitchOrder) {
    int on = 0;
    GetCtrlVal(panel, c, &on);
    if (on) return c;
  }
  return -1;
}

int symmetr_dimm(int panel) {
  DimControls(panel, kDiagrams, 3, 1);
  return 0;
}

int symmetr_undimm(const InfoBuffer *buffer, int panel) {
  // Checked before the index is used on entries. The function only undims, so a caller has to dim
  // first, as choose does.
  if (!SelectedEntryDrawable(buffer, sym_selected_entry[0])) return 0;
  const int type = buffer->entries[sym_selected_entry[0]].eval_type;
  for (int drawn : kDrawnTypes)
    if (type == drawn) DimControls(panel, kDiagrams, 3, 0);
  return 0;
}

int Symmetr_actual(InfoBuffer *buffer) { return KeepCurrent(buffer, g_prepare); }

int symxt(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  // The entry is checked on the record as Symmetr_actual left it; a nonzero result there skips
  // both the check and the drawing.
  if (Symmetr_actual(buffer) == 0 && SelectedEntryDrawable(buffer, sym_selected_entry[0]))
    ShowPreparedGraph(gr_prepXt(0, buffer, sym_selected_entry));
  return 0;
}

int symp(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  if (Symmetr_actual(buffer) == 0 && SelectedEntryDrawable(buffer, sym_selected_entry[0]))
    ShowPreparedGraph(gr_prepP(0, buffer, sym_selected_entry));
  return 0;
}

int sym_load_daypanel(int, int, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT) QuantityDayPopup_Open(&kPopup, callbackData, symday, sym_change_day);
  return 0;
}

int symday(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) QuantityDayPopup_Ok(&kPopup, panel);
  return 0;
}

int sym_change_day(int panel, int control, int event, void *, int eventData1, int eventData2) {
  return QuantityDayPopup_Change(&kPopup, panel, control, event, eventData1, eventData2);
}

int shut_sym(int panel, int, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT) close_panel(panel, static_cast<InfoBuffer *>(callbackData));
  return 0;
}

namespace {
// Calls symmetr_prep directly, so a preparation set through UnbalanceFrontEnd_SetPreparation acts
// on Symmetr_actual but not on this row.
int prepare_sym(InfoBuffer *buffer, int kind, double begin, double end, int mode) {
  return symmetr_prep(buffer, kind, begin, end, mode);
}
int dimm_sym(int panel) { return symmetr_dimm(panel); }

// Controls 2-6 and 7-11 are the current and the voltage row of the same
// five quantities.
const SetPanelBinding kPanel[] = {{2, 2, Unbalance_NegPos},    {3, 3, Unbalance_Neg},   {4, 4, Unbalance_Pos},
                                  {5, 5, Unbalance_ZeroPos},   {6, 6, Unbalance_Zero},  {7, 7, Unbalance_NegPos},
                                  {8, 8, Unbalance_Neg},       {9, 9, Unbalance_Pos},   {10, 10, Unbalance_ZeroPos},
                                  {11, 11, Unbalance_Zero},    {kLevelTime, kLevelTime, symxt},
                                  {kProbability, kProbability, symp}, {kDayPopup, kDayPopup, sym_load_daypanel}};
void bind_panel(int panel) { BindSetPanel(panel, kPanel, static_cast<int>(sizeof kPanel / sizeof kPanel[0])); }

// The availability pass asks which switch is on before anything else.
int on_sym(int panel) {
  bind_panel(panel);
  return get_controls_sym_on(panel);
}
}  // namespace

void UnbalanceFrontEnd_Register(void) {
  std::vector<CviCallbackEntry> callbacks;
  std::vector<EvalForwardRow> rows;
  // Enters one function twice under the same name: among the CVI callbacks and as a row of
  // evaluation 5.
  auto add = [&](const char *name, CtrlCallbackPtr fn) {
    callbacks.push_back({name, fn, nullptr, nullptr, nullptr});
    rows.push_back({5, name, fn, nullptr, nullptr, nullptr, nullptr, nullptr});
  };
  add("Unbalance_Zero", Unbalance_Zero);
  add("Unbalance_Pos", Unbalance_Pos);
  add("Unbalance_Neg", Unbalance_Neg);
  add("Unbalance_ZeroPos", Unbalance_ZeroPos);
  add("Unbalance_NegPos", Unbalance_NegPos);
  add("symxt", symxt);
  add("symp", symp);
  add("sym_load_daypanel", sym_load_daypanel);
  add("symday", symday);
  add("sym_change_day", sym_change_day);
  add("shut_sym", shut_sym);
  // These three rows leave the callback column null and put their function in the fourth or fifth
  // column, according to its signature.
  rows.push_back({5, "prepare", nullptr, prepare_sym, nullptr, nullptr, nullptr, nullptr});
  rows.push_back({5, "symmetr_dimm", nullptr, nullptr, dimm_sym, nullptr, nullptr, nullptr});
  rows.push_back({5, "get_controls_sym_on", nullptr, nullptr, on_sym, nullptr, nullptr, nullptr});
  // Both vectors end with this function, so the pointers handed over are valid only during these
  // two calls.
  cvi_register_callbacks(callbacks.data(), static_cast<int>(callbacks.size()));
  EvalForward_Register(rows.data(), static_cast<int>(rows.size()));
}
