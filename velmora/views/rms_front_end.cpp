/*
 * Turns the switches of the RMS and deviation panels into an entry name, looks its index up in the
 * display record and draws diagrams of that entry. A switch press binds the panel's controls,
 * clears its radio group, and then reads the switches back to build the name and dim what does not
 * apply. Both panels write the same chosen index, which the shared diagram callbacks use. Those
 * first refresh the buffer if span, file type or validity require it, and only then check the
 * entry. Registration offers the callbacks under evaluations 4 and 12.
 */
#include "rms_front_end.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/rms_prep.h"
#include "graph/graph_panel_format.h"
#include "graph_prep_bars.h"
#include "graph_prep_series.h"
#include "quantity_front_end.h"
#include "rms_day_popup.h"
#include "shell/vlm695.h"

// select() writes word 0 for both panels; kInfoBufferEntries in it stands for "no entry".
uint16_t rms_selected_entry[3] = {0, 0, 0};

namespace {
EvalPrepareFn g_prepare = rms_prep;
}

// Null puts rms_prep back. Only Rms_actual() goes through this pointer; the registered "prepare"
// row calls rms_prep directly.
void RmsFrontEnd_SetPreparation(EvalPrepareFn prepare) { g_prepare = prepare ? prepare : rms_prep; }

namespace {
// kNameSize is the bound both name builders write up to, so a caller's buffer must be at least
// this large.
enum { kMW = 6, kNameSize = 52, kOutOfSight = 1000 };
enum { kMin = 22, kMean = 23, kMax = 24 };
enum { kLevelTime = 25, kProbability = 26, kDayExtremes = 27, kDayBars = 28 };

struct Quantity {
  int control;
  const char *name;
};
// Controls with the same name, such as 2 and 3, look up the same entry and are dimmed together.
const Quantity kQuantities[] = {{2, "Urms"},   {3, "Urms"},    {4, "Urms1V"},  {5, "Urms1V"},  {6, "Irms"},
                                {7, "Irms"},   {8, "Urms2V"},  {9, "Ump"},     {10, "Imp"},    {11, "Ump"},
                                {12, "Imp"},   {13, "P"},      {14, "Q"},      {15, "S"},      {16, "Lambda"},
                                {17, "CosPhi"}, {18, "Arbeit"}, {19, "ArbeitS"}, {20, "ArbeitQ"}, {21, "Hz"}};
// The order the switches are read in; the last one on wins.
const int kQuantityOrder[] = {2, 3, 6, 11, 9, 10, 4, 5, 8, 7, 12, 13, 14, 15, 16, 17, 18, 20, 19, 21};
// Read like the quantities, the last one on wins: minimum beats maximum, and the mean adds no
// prefix.
const int kStatisticOrder[] = {kMean, kMax, kMin};
// Controls 6 and 9 are left out because they choose the direction, not the quantity.
const int kDeviationQuantities[] = {4, 2, 8, 5, 3, 7};

const char *quantity_name(int control) {
  for (const Quantity &q : kQuantities)
    if (q.control == control) return q.name;
  return "";
}

const char *deviation_quantity(int control) {
  switch (control) {
    case 2:
    case 4: return "U";
    case 8: return "I";
    case 3:
    case 5: return "UV1";
    case 7: return "UV2";
    default: return "";
  }
}

bool on(int panel, int control) {
  int value = 0;
  GetCtrlVal(panel, control, &value);
  return value != 0;
}

void dim(int panel, int control, int dimmed) { SetCtrlAttribute(panel, control, ATTR_DIMMED, dimmed); }

bool is_one_of(const char *name, std::initializer_list<const char *> names) {
  for (const char *n : names)
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

// The power-factor scaling chosen with a power factor takes the user's
// option at the first diagram drawn.
void apply_scaling_option() {
  // -1 is the mark find_and_dimm() leaves for a power factor. Any other value is kept, so the
  // option is taken once per selection and not at each diagram.
  if (g_CosPhiSkalierung == -1) g_CosPhiSkalierung = g_CosPhiScaleCompareFlag;
}

// A diagram needs an entry: without one the diagram controls stay dimmed
// and nothing is drawn.
bool entry_valid(const InfoBuffer *buffer) {
  // The index test has to come before the text is read, because select() may have left
  // kInfoBufferEntries. A leading blank marks an entry that is not to be drawn.
  return buffer && rms_selected_entry[0] < buffer->entry_count && buffer->entries[rms_selected_entry[0]].text[0] != ' ';
}

void show(int graph) {
  if (graph < 0) graph = -graph;
  if (graph > 0) GraphPanelFormatierenUndAnzeigen(graph);
}
}  // namespace

void set_controls_off(int panel, int control) {
  // Setting the switches by program raises no commit, so clearing the group does not run the
  // switch callbacks again.
  for (int c = 2; c <= 21; c++) SetCtrlVal(panel, c, 0);
  SetCtrlVal(panel, control, 1);
}

void set_off(int panel, int control) {
  // Only the statistic group is touched; the quantity chosen before stays on and joins the new
  // prefix.
  for (int c : {kMax, kMean, kMin}) SetCtrlVal(panel, c, 0);
  SetCtrlVal(panel, control, 1);
}

void set_controls_deviation_off(int panel, int control) {
  for (int c : kDeviationQuantities) SetCtrlVal(panel, c, 0);
  SetCtrlVal(panel, control, 1);
}

void set_deviation(int panel, int control) {
  // The direction pair: 6 stands for "Under" and 9 for "Over".
  SetCtrlVal(panel, 6, 0);
  SetCtrlVal(panel, 9, 0);
  SetCtrlVal(panel, control, 1);
}

int ButtonFreigeben(int panel, int control, const char *name, const InfoBuffer *buffer) {
  const int dimmed = GetInfoBufferFromEvaluationName(buffer, name) < 0 ? 1 : 0;
  dim(panel, control, dimmed);
  return dimmed;
}

// Works from the state of the switches, not from the control pressed, so the radio group must be
// settled before the call. It sets the availability of statistics and quantities from the buffer,
// joins prefix and quantity into the name, and then dims the diagrams that do not suit it. With
// kMax and switch 4 on the name is "maxUrms1V"; with kMean it is "Urms1V". With no quantity on,
// only the prefix is left.
int find_and_dimm(int panel, int, char *name, const InfoBuffer *buffer) {
  g_CosPhiSkalierung = 0;
  for (int c : {kMax, kMean, kMin}) dim(panel, c, 0);
  // Mean-value files hold no maximum or minimum.
  if (buffer && buffer->file_type_kind == kMW) {
    dim(panel, kMax, 1);
    dim(panel, kMin, 1);
  }
  for (const Quantity &q : kQuantities) ButtonFreigeben(panel, q.control, q.name, buffer);

  const char *prefix = "";
  for (int c : kStatisticOrder)
    if (on(panel, c)) prefix = c == kMax ? "max" : c == kMin ? "min" : "";
  const char *quantity = "";
  for (int c : kQuantityOrder)
    if (on(panel, c)) quantity = quantity_name(c);
  // Leaves the mark that lets the next level-time or day-bar diagram take the user's scaling;
  // other quantities keep the 0 set at the top.
  if (is_one_of(quantity, {"Lambda", "CosPhi"})) g_CosPhiSkalierung = -1;

  const bool extreme = *prefix != '\0';
  // An earlier selection may have dimmed the diagrams, so all four are freed before the rules
  // below take some away.
  for (int c = kLevelTime; c <= kDayBars; c++) dim(panel, c, 0);
  // Extremes of a power factor or of the frequency get no diagram: "maxLambda" dims all four,
  // while plain "Lambda" dims none here.
  if (is_one_of(quantity, {"Lambda", "CosPhi", "Hz"}) && extreme)
    for (int c = kLevelTime; c <= kDayBars; c++) dim(panel, c, 1);
  // The "Arbeit" quantities keep only the level-time diagram, and with a "max" or "min" prefix not
  // even that.
  if (is_one_of(quantity, {"Arbeit", "ArbeitQ", "ArbeitS"})) {
    for (int c = kProbability; c <= kDayBars; c++) dim(panel, c, 1);
    if (extreme) dim(panel, kLevelTime, 1);
  }
  std::snprintf(name, kNameSize, "%s%s", prefix, quantity);
  return 1;
}

// Counterpart of find_and_dimm() for the deviation panel, with the direction after the quantity:
// switches 8 and 9 on give "IOver". It leaves the power-factor scaling as it is.
int find_and_dimm_deviation(int panel, int, char *name, const InfoBuffer *buffer) {
  int present = 0;
  for (int c : kDeviationQuantities) {
    char under[kNameSize];
    // Availability is judged by the "Under" name alone, for example "UV1Under" for controls 3 and
    // 5.
    std::snprintf(under, sizeof under, "%sUnder", deviation_quantity(c));
    if (ButtonFreigeben(panel, c, under, buffer) == 0) present++;
  }
  // One quantity present is enough to free both directions and the four diagrams; select() may
  // still dim the diagrams if the chosen combination is missing.
  const int dimmed = present == 0 ? 1 : 0;
  for (int c : {6, 9, 10, 11, 12, 13}) dim(panel, c, dimmed);
  // If both directions are on, "Over" wins; if neither is, the name is the bare quantity.
  const char *direction = on(panel, 9) ? "Over" : on(panel, 6) ? "Under" : "";
  const char *quantity = "";
  for (int c : kDeviationQuantities)
    if (on(panel, c)) quantity = deviation_quantity(c);
  std::snprintf(name, kNameSize, "%s%s", quantity, direction);
  return 1;
}

namespace {
// Keeps the index of the chosen name, or dims the diagrams when the
// buffer has no such entry.
void select(int panel, const char *name, const InfoBuffer *buffer, const int *diagrams, int count) {
  const int index = GetInfoBufferFromEvaluationName(buffer, name);
  if (index >= 0) {
    rms_selected_entry[0] = static_cast<uint16_t>(index);
    return;
  }
  rms_selected_entry[0] = kInfoBufferEntries;  // no valid entry
  for (int i = 0; i < count; i++) dim(panel, diagrams[i], 1);
}
}  // namespace

int effauswert(int panel, int control, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  const InfoBuffer *buffer = static_cast<const InfoBuffer *>(callbackData);
  char name[kNameSize];
  find_and_dimm(panel, control, name, buffer);
  // In mean-value files the day bars are moved out of view instead of being dimmed; the control
  // still exists, so the other calls on it stay valid.
  if (buffer && buffer->file_type_kind == kMW) SetCtrlAttribute(panel, kDayBars, ATTR_TOP, kOutOfSight);
  static const int diagrams[] = {kLevelTime, kProbability, kDayExtremes, kDayBars};
  select(panel, name, buffer, diagrams, 4);
  return 0;
}

int effauswert_deviation(int panel, int control, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  const InfoBuffer *buffer = static_cast<const InfoBuffer *>(callbackData);
  char name[kNameSize];
  find_and_dimm_deviation(panel, control, name, buffer);
  static const int diagrams[] = {10, 11, 12, 13};
  select(panel, name, buffer, diagrams, 4);
  return 0;
}

int Rms_actual(InfoBuffer *buffer) {
  if (!buffer) return -1;
  double begin = 0, end = 0;
  const int changed = compare_timepan(buffer, &begin, &end);
  // Either reason is enough: with the span unchanged, a set buffers_freed still leads to a new
  // preparation. begin and end are the values compare_timepan() filled in.
  if (changed != 0 || buffer->buffers_freed)
    return g_prepare(buffer, getActualFileType(), begin, end, 0) < 0 ? -1 : 0;
  return 0;
}

int RMS_PegelZeitDiagramm(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  apply_scaling_option();
  // The entry is checked after the refresh because the index has to hold for the buffer as it
  // stands then. The scaling is settled even earlier, so preparation and drawing see the same
  // value.
  if (Rms_actual(buffer) != 0 || !entry_valid(buffer)) return 0;
  show(gr_prepXt(0, buffer, rms_selected_entry));
  return 0;
}

int RMS_Wahrscheinlichkeit(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  // The probability scale is never the power-factor one.
  const int saved = g_CosPhiSkalierung;
  g_CosPhiSkalierung = 0;
  if (Rms_actual(buffer) == 0 && entry_valid(buffer)) show(gr_prepP(0, buffer, rms_selected_entry));
  g_CosPhiSkalierung = saved;
  return 0;
}

int RMS_BalkenTagesExtremWert(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  apply_scaling_option();
  SetWaitCursor(1);
  // One condition instead of early returns, so that the wait cursor is taken back on each path.
  if (Rms_actual(buffer) == 0 && entry_valid(buffer)) show(gr_prepDAYBar(0, buffer, rms_selected_entry));
  SetWaitCursor(0);
  return 0;
}

int shut_rms(int panel, int, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT) close_panel(panel, static_cast<InfoBuffer *>(callbackData));
  return 0;
}

namespace {
// Declared ahead because the binding tables name these functions and the functions use the tables.
int quantity_switch(int panel, int control, int event, void *data, int d1, int d2);
int statistic_switch(int panel, int control, int event, void *data, int d1, int d2);
int deviation_switch(int panel, int control, int event, void *data, int d1, int d2);
int direction_switch(int panel, int control, int event, void *data, int d1, int d2);

// The deviation panel's diagrams are the RMS ones: its selection writes the
// same chosen entry.
const SetPanelBinding kRmsPanel[] = {{2, 21, quantity_switch},
                                     {kMin, kMax, statistic_switch},
                                     {kLevelTime, kLevelTime, RMS_PegelZeitDiagramm},
                                     {kProbability, kProbability, RMS_Wahrscheinlichkeit},
                                     {kDayExtremes, kDayExtremes, RMS_TagesExtremWert},
                                     {kDayBars, kDayBars, RMS_BalkenTagesExtremWert}};
// The quantity range is split in two, since control 6 between its halves is a direction switch.
const SetPanelBinding kDeviationPanel[] = {{2, 5, deviation_switch},          {7, 8, deviation_switch},
                                           {6, 6, direction_switch},          {9, 9, direction_switch},
                                           {10, 10, RMS_PegelZeitDiagramm},   {11, 11, RMS_Wahrscheinlichkeit},
                                           {12, 12, RMS_TagesExtremWert},     {13, 13, RMS_BalkenTagesExtremWert}};
const int kRmsBindings = static_cast<int>(sizeof kRmsPanel / sizeof kRmsPanel[0]);
const int kDeviationBindings = static_cast<int>(sizeof kDeviationPanel / sizeof kDeviationPanel[0]);

// The availability pass presses a quantity and a statistic switch of each
// panel: the first press binds the rest.
int quantity_switch(int panel, int control, int event, void *data, int d1, int d2) {
  if (event != EVENT_COMMIT) return 0;
  // Runs on each press, but controls already bound are skipped. The group is settled next, because
  // effauswert() reads the switches back from the panel.
  BindSetPanel(panel, kRmsPanel, kRmsBindings);
  set_controls_off(panel, control);
  return effauswert(panel, control, event, data, d1, d2);
}
int statistic_switch(int panel, int control, int event, void *data, int d1, int d2) {
  if (event != EVENT_COMMIT) return 0;
  BindSetPanel(panel, kRmsPanel, kRmsBindings);
  // set_off() leaves the quantity alone: pressing kMin while "Irms" is on selects "minIrms".
  set_off(panel, control);
  return effauswert(panel, control, event, data, d1, d2);
}
int deviation_switch(int panel, int control, int event, void *data, int d1, int d2) {
  if (event != EVENT_COMMIT) return 0;
  BindSetPanel(panel, kDeviationPanel, kDeviationBindings);
  // Clears only the six quantity switches; the direction stays and completes the name.
  set_controls_deviation_off(panel, control);
  return effauswert_deviation(panel, control, event, data, d1, d2);
}
int direction_switch(int panel, int control, int event, void *data, int d1, int d2) {
  if (event != EVENT_COMMIT) return 0;
  BindSetPanel(panel, kDeviationPanel, kDeviationBindings);
  // Clears only the two directions: changing from 6 to 9 with control 2 on turns "UUnder" into
  // "UOver".
  set_deviation(panel, control);
  return effauswert_deviation(panel, control, event, data, d1, d2);
}
int prepare_rms(InfoBuffer *buffer, int kind, double begin, double end, int mode) {
  return rms_prep(buffer, kind, begin, end, mode);
}

// Names of one group share one function, which tells the quantity from the control number, not
// from the name.
const char *const kQuantityCallbacks[] = {
    "RMS_Spannung",       "RMS_Spannung1",      "RMS_Spannung2", "RMS_Spannung_Verkettet", "RMS_Spannung_Verkettet1",
    "RMS_Spannung_Verkettet2", "RMS_Strom",     "RMS_Spannung_N", "RMS_Spannung_N1",       "RMS_Spannung_N2",
    "RMS_Strom_N",        "RMS_Leistung",       "RMS_ScheinLeistung", "RMS_BlindLeistung", "RMS_Lambda",
    "RMS_CosPhi",         "RMS_Arbeit",         "RMS_ScheinArbeit", "RMS_BlindArbeit",      "RMS_Frequenz200",
    "RMS_ProbDen",        "RMS_Summe_P"};
const char *const kStatisticCallbacks[] = {"RMS_MittelWert", "RMS_10msMaxWert", "RMS_10msMinWert"};
const char *const kDeviationCallbacks[] = {"DEVIATION_Spannung",          "DEVIATION_Spannung1",
                                           "DEVIATION_Spannung2",         "DEVIATION_Spannung_Verkettet",
                                           "DEVIATION_Spannung_Verkettet1", "DEVIATION_Spannung_Verkettet2"};
const char *const kDirectionCallbacks[] = {"DEVIATION_UnderDeviation", "DEVIATION_OverDeviation"};
}  // namespace

// Fills two lists: callbacks by name for the user interface and rows by evaluation number, 4 for
// RMS and 12 for deviation. add() writes to both, so a name shared by the two panels is entered
// once for each evaluation.
void RmsFrontEnd_Register(void) {
  std::vector<CviCallbackEntry> callbacks;
  std::vector<EvalForwardRow> rows;
  auto add = [&](int evaluation, const char *name, CtrlCallbackPtr fn) {
    callbacks.push_back({name, fn, nullptr, nullptr, nullptr});
    rows.push_back({evaluation, name, fn, nullptr, nullptr, nullptr, nullptr, nullptr});
  };
  for (const char *name : kQuantityCallbacks) add(4, name, quantity_switch);
  for (const char *name : kStatisticCallbacks) add(4, name, statistic_switch);
  for (const char *name : kDeviationCallbacks) add(12, name, deviation_switch);
  for (const char *name : kDirectionCallbacks) add(12, name, direction_switch);
  for (int evaluation : {4, 12}) {
    add(evaluation, "RMS_PegelZeitDiagramm", RMS_PegelZeitDiagramm);
    add(evaluation, "RMS_Wahrscheinlichkeit", RMS_Wahrscheinlichkeit);
    add(evaluation, "RMS_BalkenTagesExtremWert", RMS_BalkenTagesExtremWert);
    add(evaluation, "shut_rms", shut_rms);
    add(evaluation, "RMS_TagesExtremWert", RMS_TagesExtremWert);
    // The preparation is not a control callback, so it goes into the rows only.
    rows.push_back({evaluation, "prepare", nullptr, prepare_rms, nullptr, nullptr, nullptr, nullptr});
  }
  // The day popup's callbacks belong to no evaluation and are entered by name only.
  callbacks.push_back(CVI_CTRL_CALLBACK(rmsday));
  callbacks.push_back(CVI_CTRL_CALLBACK(rms_change_day));
  callbacks.push_back(CVI_PANEL_CALLBACK(DaySelect_Panel));
  cvi_register_callbacks(callbacks.data(), static_cast<int>(callbacks.size()));
  EvalForward_Register(rows.data(), static_cast<int>(rows.size()));
}
