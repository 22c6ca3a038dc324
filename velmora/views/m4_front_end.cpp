// Feeder evaluation front end. The quantity switches and the feeder list
// carry the availability record, the connection switches and diagram
// buttons the display record; both share one entry layout, so an index
// found in one is used in the other.
#include "m4_front_end.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/feeder_sum_popup.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/m4_prep.h"
#include "evaluation/m4_sums.h"
#include "graph/graph_panel_format.h"
#include "graph_prep_bars.h"
#include "graph_prep_series.h"
#include "m4_feeder_popup.h"
#include "m4_table.h"
#include "shell/custom_naming.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

// Turns the switches of the feeder panel into an entry name, finds that entry in the InfoBuffer
// and draws diagrams from it. A switch callback first settles its group so that one switch is on;
// m4auswert then has m4find_and_dimm build the name and dim the controls, and stores the entry
// indices in globals. The diagram callbacks read these globals, so an evaluation has to come
// first, and they have M4_actual bring recorded data up to date before drawing. The line
// connection also opens a popup whose ticks, kept in m4_sum_selection, feed Summe_actual.
uint16_t m4_selected_entry[3];
// Element k holds the entry of feeder k, with Trafo as feeder 0, or 0 where the buffer has no such
// entry.
uint16_t m4_feeder_entries[kM4FeederCount];
uint16_t m4_day_selection[kM4Days];
// Handle of the open sum popup, 0 when there is none; make_scroll_list uses it to keep a second
// one from opening.
int m4_sum_popup;

namespace {
enum { kOnePhase = 2, kThreePhase = 3, kLine = 4 };
// The control numbers from kU to kTable run without a gap from 5 to 22. Loops such as kU to kWq
// depend on that, as does the index c - kU into kWords.
enum { kU = 5, kI, kP, kQ, kS, kLambda, kCosPhi, kW, kWq };
enum { kMin = 14, kRms = 15, kMax = 16 };
enum { kLevelTime = 17, kProbability, kDayExtremes, kDayBars, kFeederBars, kTable, kFeederList = 23 };
enum { kMenuOnePhase = 399, kMenuThreePhase = 400, kMenuLine = 401 };
enum { kOnlineFeeders = 17, kBusyCursor = 17, kEvaluationTop = 3, kEntryName = 64 };
enum { kSumPanel = 12, kSumList = 2, kSumOk = 3 };

bool on(int panel, int control) {
  int value = 0;
  GetCtrlVal(panel, control, &value);
  return value != 0;
}
void dim(int panel, int control, int dimmed) { SetCtrlAttribute(panel, control, ATTR_DIMMED, dimmed); }

bool online_feeders_offered() {
  return ChooseEvalSet_actual_button_visible && ChooseEvalSet_actual_button_visible[kOnlineFeeders];
}

// m4find_and_dimm leaves -1 for Lambda and CosPhi and 0 for the other quantities. Only the -1 is
// replaced by the flag, so this has to run before the graph is prepared.
void apply_scaling_option() {
  if (g_CosPhiSkalierung == -1) g_CosPhiSkalierung = g_CosPhiScaleCompareFlag;
}

// Index 0 means no entry, and a name starting with a blank counts as unusable. Callers test this
// after M4_actual has succeeded, so that current entries are judged.
bool entry_valid(const InfoBuffer *buffer) {
  return buffer && m4_selected_entry[0] > 0 && m4_selected_entry[0] < buffer->entry_count &&
         buffer->entries[m4_selected_entry[0]].text[0] != ' ';
}

// The sign of the preparation's result is dropped, so a negative one is displayed too; only 0
// shows nothing.
void show(int graph) {
  if (graph < 0) graph = -graph;
  if (graph > 0) GraphPanelFormatierenUndAnzeigen(graph);
}

// The busy cursor while a diagram is prepared.
struct BusyCursor {
  int saved = 0;
  BusyCursor() {
    GetMouseCursor(&saved);
    SetMouseCursor(kBusyCursor);
  }
  ~BusyCursor() { SetMouseCursor(saved); }
};

// First entry from 1 up whose name begins with the text; 0 when none.
uint16_t find_prefix(const InfoBuffer *buffer, const char *text) {
  if (!buffer) return 0;
  const size_t length = std::strlen(text);
  // Only the beginning is compared and the lowest index wins. A text ending in Abgang 1 also fits
  // Abgang 10, so the order of the entries decides between them.
  for (int e = 1; e < buffer->entry_count && e < kInfoBufferEntries; e++)
    if (std::strncmp(buffer->entries[e].text, text, length) == 0) return static_cast<uint16_t>(e);
  return 0;
}

// Works the three connection switches as one group. The chosen one is set to 1 even if the click
// has just turned it off, so one stays on.
void connection(int panel, int control, int menuItem) {
  const int menuBar = GetPanelMenuBar(panel);
  for (int item : {kMenuOnePhase, kMenuThreePhase, kMenuLine})
    if (menuBar > 0) SetMenuBarAttribute(menuBar, item, ATTR_CHECKED, item == menuItem);
  for (int c : {kOnePhase, kThreePhase, kLine}) SetCtrlVal(panel, c, c == control ? 1 : 0);
}

// The group is settled before m4auswert runs, because the evaluation reads the switches back from
// the panel.
int quantity_switch(int panel, int control, int event, void *data, int d1, int d2) {
  if (event != EVENT_COMMIT) return 0;
  m4set_controls_off(panel, control);
  return m4auswert(panel, control, event, data, d1, d2);
}
int statistic_switch(int panel, int control, int event, void *data, int d1, int d2) {
  if (event != EVENT_COMMIT) return 0;
  m4set_off(panel, control);
  return m4auswert(panel, control, event, data, d1, d2);
}
int prepare_m4(InfoBuffer *buffer, int kind, double begin, double end, int mode) {
  return m4_prep(buffer, kind, begin, end, mode == 1 ? 1 : 0, "");
}
int feeder_actual(InfoBuffer *buffer) { return M4_actual(buffer); }
// While this is null, prepare calls m4_prep itself; a function set through
// M4FrontEnd_SetPreparation takes its place.
M4PrepareFn g_prepare = nullptr;
int prepare(InfoBuffer *buffer, int kind, double begin, double end) {
  return g_prepare ? g_prepare(buffer, kind, begin, end, 0) : m4_prep(buffer, kind, begin, end, 0, "");
}
}  // namespace

void M4FrontEnd_SetPreparation(M4PrepareFn prepare) { g_prepare = prepare; }

void m4set_controls_off(int panel, int control) {
  for (int c = kU; c <= kWq; c++) SetCtrlVal(panel, c, 0);
  SetCtrlVal(panel, control, 1);
  // Pending events are handled here, so other callbacks may run before the caller goes on to
  // evaluate.
  ProcessSystemEvents();
}

void m4set_off(int panel, int control) {
  for (int c : {kMin, kRms, kMax}) SetCtrlVal(panel, c, 0);
  SetCtrlVal(panel, control, 1);
}

// Returns 1 if a quantity switch is on, else 0, and fills name, which needs room for 64 bytes, in
// either case. With P, max, single phase and list value 3 it becomes "P max 1N Abgang 3". The
// button states are gathered in dimmed and applied in one loop near the end, so each rule can only
// add dimming.
int m4find_and_dimm(int panel, char *name) {
  g_CosPhiSkalierung = 0;
  for (int c = kU; c <= kMax; c++) dim(panel, c, 0);
  const char *conn = "", *statistic = "", *quantity = "";
  bool dimmed[kTable + 1] = {};
  auto dim_all = [&] {
    for (int c = kLevelTime; c <= kTable; c++) dimmed[c] = true;
  };
  const bool one = on(panel, kOnePhase), three = on(panel, kThreePhase), line = on(panel, kLine);
  if (one) conn = "1N";
  if (three) conn = "3N";
  if (line) conn = "Line";
  const bool summed = three || line;
  if (summed) dimmed[kDayBars] = dimmed[kFeederBars] = true;
  const bool rms = on(panel, kRms), max = on(panel, kMax), min = on(panel, kMin);
  // If several switches are on, the last test wins: min over max over rms. The quantity loop below
  // likewise keeps the highest control number.
  if (rms) statistic = "rms";
  if (max) statistic = "max";
  if (min) statistic = "min";
  const bool extreme = max || min;
  if (extreme && summed) dim_all();

  static const char *const kWords[] = {"U", "I", "P", "Q", "S", "Lambda", "CosPhi", "W", "Wq"};
  int chosen = 0;
  for (int c = kU; c <= kWq; c++) {
    if (!on(panel, c)) continue;
    chosen = c;
    quantity = kWords[c - kU];
  }
  // Voltage has no feeder bars, and no diagram at all for summed connections. Lambda and CosPhi
  // lose all diagrams for min and max. W and Wq keep only the level-time diagram, and lose that
  // too for min and max.
  switch (chosen) {
    case kU:
      dimmed[kFeederBars] = true;
      if (summed) dim_all();
      break;
    case kLambda:
    case kCosPhi:
      // -1 marks the scaling as still to be settled; apply_scaling_option replaces it when a
      // diagram is drawn.
      g_CosPhiSkalierung = -1;
      if (extreme) dim_all();
      break;
    case kW:
    case kWq:
      for (int c = kProbability; c <= kTable; c++) dimmed[c] = true;
      if (extreme) dimmed[kLevelTime] = true;
      break;
    default: break;
  }
  if (!chosen || !conn[0]) dim_all();

  char feeder[24] = "";
  // -1 leaves the feeder text empty. The name then ends in a blank, and find_prefix takes the
  // first entry with the same quantity, statistic and connection.
  int item = -1;
  if (GetCtrlVal(panel, kFeederList, &item) < 0) item = -1;
  if (item == 0)
    std::snprintf(feeder, sizeof feeder, "Trafo");
  else if (item > 0)
    std::snprintf(feeder, sizeof feeder, "Abgang %d", item);
  // Voltage and line entries are looked up under NoName whatever the feeder list shows, for
  // example "U rms 1N NoName".
  if (chosen == kU || line) std::snprintf(feeder, sizeof feeder, "NoName");
  std::snprintf(name, kEntryName, "%s %s %s %s", quantity, statistic, conn, feeder);

  const bool offered = online_feeders_offered();
  if (offered && extreme) dimmed[kFeederBars] = true;
  for (int c = kLevelTime; c <= kTable; c++) dim(panel, c, dimmed[c] ? 1 : 0);

  // The quantity switches were all undimmed at the top, so these rules start afresh on each call.
  // Dimming does not switch anything off: a quantity that is on stays on and stays in the name.
  if (rms && summed) dim(panel, kU, 1);
  if (extreme && one)
    for (int c : {kLambda, kCosPhi, kW, kWq}) dim(panel, c, 1);
  if (extreme && summed)
    for (int c = kU; c <= kWq; c++) dim(panel, c, 1);
  if (offered)
    for (int c : {kW, kWq}) dim(panel, c, 1);
  return chosen ? 1 : 0;
}

int m4auswert(int panel, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  const InfoBuffer *buffer = static_cast<const InfoBuffer *>(callbackData);
  // Visible diagram buttons are moved to one common top edge; hidden ones keep their place.
  for (int c = kLevelTime; c <= kFeederBars; c++) {
    int visible = 0;
    GetCtrlAttribute(panel, c, ATTR_VISIBLE, &visible);
    if (visible) SetCtrlAttribute(panel, c, ATTR_TOP, kEvaluationTop);
  }
  char name[kEntryName];
  const int chosen = m4find_and_dimm(panel, name);
  // A name without an entry leaves the former index standing, so the 0 from find_prefix is not
  // stored here.
  if (const uint16_t found = find_prefix(buffer, name)) m4_selected_entry[0] = found;
  if (!chosen) return 0;
  char quantity[16] = "", statistic[16] = "", conn[16] = "";
  // Splitting the name drops its feeder part. "P rms 1N Abgang 3" leaves the prefix "P rms 1N", to
  // which the loop adds each feeder in turn: k = 0 searches "P rms 1N Trafo" and k = 2 "P rms 1N
  // Abgang 2".
  std::sscanf(name, "%15s %15s %15s", quantity, statistic, conn);
  char prefix[kEntryName];
  std::snprintf(prefix, sizeof prefix, "%s %s %s", quantity, statistic, conn);
  for (int k = 0; k < kM4FeederCount; k++) {
    char text[kEntryName + 16];
    if (k == 0)
      std::snprintf(text, sizeof text, "%s Trafo", prefix);
    else
      std::snprintf(text, sizeof text, "%s Abgang %d", prefix, k);
    m4_feeder_entries[k] = find_prefix(buffer, text);
  }
  return 0;
}

// Returns 0 if the data still fit, 1 after a fresh preparation and -1 on failure or a null buffer,
// so callers test for >= 0. Freed buffers force a preparation even when the time span is
// unchanged.
int M4_actual(InfoBuffer *buffer) {
  if (!buffer) return -1;
  double begin = 0, end = 0;
  const int changed = compare_timepan(buffer, &begin, &end);
  if (changed == 0 && !buffer->buffers_freed) return 0;
  if (prepare(buffer, getActualFileType(), begin, end) != 0) return -1;
  // The sums are formed again after each preparation with the feeders now ticked, and a failure
  // here makes the whole call fail.
  return Summe_actual(buffer, m4_sum_selection) == 0 ? 1 : -1;
}

int M4_actual_summe(InfoBuffer *buffer) {
  if (!buffer) return -1;
  // Empty bounds select no recorded data: the buffer stays invalid, so the
  // next evaluation prepares it with the selection then current.
  if (prepare(buffer, getActualFileType(), 0.0, 0.0) != 0) return -1;
  return Summe_actual(buffer, m4_sum_selection) == 0 ? 0 : -1;
}

int M4_PegelZeitDiagramm(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  apply_scaling_option();
  BusyCursor busy;
  // M4_actual stands first in the condition: it turns a null buffer away and renews the data
  // before entry_valid looks at the entries.
  if (M4_actual(buffer) >= 0 && entry_valid(buffer)) show(gr_prepXt(0, buffer, m4_selected_entry));
  return 0;
}

int M4_Wahrscheinlichkeit(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  // The probability diagram is prepared with scaling 0. The former value, perhaps still the -1 of
  // Lambda or CosPhi, is put back afterwards so that a later level-time diagram can settle it.
  const int saved = g_CosPhiSkalierung;
  g_CosPhiSkalierung = 0;
  {
    BusyCursor busy;
    if (M4_actual(buffer) >= 0 && entry_valid(buffer)) show(gr_prepP(0, buffer, m4_selected_entry));
  }
  g_CosPhiSkalierung = saved;
  return 0;
}

int M4_BalkenTagesExtremWert(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  apply_scaling_option();
  BusyCursor busy;
  SetWaitCursor(1);
  if (M4_actual(buffer) >= 0 && entry_valid(buffer)) show(gr_prepDAYBar(0, buffer, m4_selected_entry));
  SetWaitCursor(0);
  return 0;
}

int M4_BalkenAbgang(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  // file_type_kind is read before M4_actual could turn a null buffer away, hence this test.
  // entry_valid is not asked, since the bars use m4_feeder_entries and not the selected entry.
  if (!buffer) return 0;
  apply_scaling_option();
  BusyCursor busy;
  SetWaitCursor(1);
  // The online display keeps its buffer current itself.
  if (buffer->file_type_kind == kOnlineFeeders)
    show(gr_prepAbgangBar(-1, buffer, m4_feeder_entries));
  else if (M4_actual(buffer) >= 0)
    show(gr_prepAbgangBar(0, buffer, m4_feeder_entries));
  SetWaitCursor(0);
  return 0;
}

namespace {
// The set panel's file names no callbacks (it is loaded below this
// module); the first choice of the availability pass binds them, keeping
// the callback data the set panel gave each control.
void bind_controls(int panel) {
  // One callback for an inclusive range of control numbers; kU to kWq covers the nine quantity
  // switches.
  struct Binding {
    int first, last;
    CtrlCallbackPtr fn;
  };
  const Binding bindings[] = {{kOnePhase, kOnePhase, M4_PhaseSingle},
                              {kThreePhase, kThreePhase, M4_PhaseSum},
                              {kLine, kLine, M4_LineSum},
                              {kU, kWq, quantity_switch},
                              {kMin, kMax, statistic_switch},
                              {kLevelTime, kLevelTime, M4_PegelZeitDiagramm},
                              {kProbability, kProbability, M4_Wahrscheinlichkeit},
                              {kDayExtremes, kDayExtremes, M4_TagesExtremWert},
                              {kDayBars, kDayBars, M4_BalkenTagesExtremWert},
                              {kFeederBars, kFeederBars, M4_BalkenAbgang},
                              {kTable, kTable, M4_Tabelle},
                              {kFeederList, kFeederList, m4auswert}};
  for (const Binding &b : bindings)
    for (int c = b.first; c <= b.last; c++) {
      void *bound = nullptr;
      // Controls that cannot be read or already have a callback are passed over, so repeated calls
      // do no harm and a binding made elsewhere survives.
      if (GetCtrlAttribute(panel, c, ATTR_CALLBACK_FUNCTION_POINTER, &bound) < 0 || bound) continue;
      SetCtrlAttribute(panel, c, ATTR_CALLBACK_FUNCTION_POINTER, b.fn);
    }
}
}  // namespace

int M4_PhaseSingle(int panel, int control, int event, void *callbackData, int d1, int d2) {
  if (event != EVENT_COMMIT) return 0;
  bind_controls(panel);
  connection(panel, kOnePhase, kMenuOnePhase);
  return m4auswert(panel, control, event, callbackData, d1, d2);
}

int M4_PhaseSum(int panel, int control, int event, void *callbackData, int d1, int d2) {
  if (event != EVENT_COMMIT) return 0;
  connection(panel, kThreePhase, kMenuThreePhase);
  return m4auswert(panel, control, event, callbackData, d1, d2);
}

int M4_LineSum(int panel, int control, int event, void *callbackData, int d1, int d2) {
  if (event != EVENT_COMMIT) return 0;
  connection(panel, kLine, kMenuLine);
  // The entry is evaluated before the popup opens, so ubernehme only has to deal with the sums and
  // not with the selection.
  m4auswert(panel, control, event, callbackData, d1, d2);
  make_scroll_list(static_cast<InfoBuffer *>(callbackData));
  return 0;
}

int shut_m4(int panel, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  M4Table_ForgetRows();
  close_panel(panel, static_cast<InfoBuffer *>(callbackData));
  return 0;
}

int make_scroll_list(InfoBuffer *buffer) {
  // A popup that is already open counts as success. After a failed load the handle goes back to 0,
  // so the next call can try again.
  if (m4_sum_popup > 0) return 0;
  const char *file = messystemflag == 1 || messystemflag == 3 ? "EvalSe2_.uir" : "EvalSet_.uir";
  m4_sum_popup = LoadPanel(0, file, kSumPanel);
  if (m4_sum_popup <= 0) {
    m4_sum_popup = 0;
    return -1;
  }
  SetPanelAttribute(m4_sum_popup, ATTR_CALLBACK_DATA, buffer);
  SetPanelAttribute(m4_sum_popup, ATTR_TITLE, LRST(37.011f));
  SetCtrlAttribute(m4_sum_popup, kSumOk, ATTR_LABEL_TEXT, LRST(37.012f));
  InstallCtrlCallback(m4_sum_popup, kSumOk, ubernehme, buffer);
  ClearListCtrl(m4_sum_popup, kSumList);
  // row counts listed feeders only, while n - 1 is the feeder index. With feeder 2 alone inactive,
  // feeder 3 stands in row 1 with value 2; CheckListItem needs the row, m4_sum_selection the
  // index.
  int row = 0;
  for (int n = 1; n <= kM4FeederCount; n++) {
    char key[16];
    std::snprintf(key, sizeof key, "Aktiv%d", n);
    int active = 1;
    // A feeder whose flag cannot be read is listed.
    if (get_int(key, 1, &active) != 0) active = 1;
    if (!active) continue;
    char number[8];
    std::snprintf(number, sizeof number, "%02d:", n);
    std::string text = number;
    const std::string feederName = Abgang_Name(n);
    if (!feederName.empty()) text += " " + feederName;
    const std::string description = Abgang_Beschreibung(n);
    if (!description.empty()) {
      // The description starts in the 16th column.
      if (text.size() < 14) text.resize(14, ' ');
      // A number and name longer than 14 characters are not cut; the description then follows
      // after one blank, further to the right.
      text += " " + description;
    }
    InsertListItem(m4_sum_popup, kSumList, -1, text.c_str(), n - 1);
    if (m4_sum_selection[n - 1] == 1) CheckListItem(m4_sum_popup, kSumList, row, 1);
    row++;
  }
  SetPanelPos(m4_sum_popup, 30, 15);
  InstallPopup(m4_sum_popup);
  return 0;
}

int ubernehme(int panel, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  SetWaitCursor(1);
  int flags[kM4SumFeeders] = {};
  int items = 0, checked = 0;
  GetNumListItems(panel, kSumList, &items);
  for (int i = 0; i < items; i++) {
    int isChecked = 0, value = -1;
    IsListItemChecked(panel, kSumList, i, &isChecked);
    GetValueFromIndex(panel, kSumList, i, &value);
    // value starts at -1, so an item whose value cannot be read is ignored instead of being
    // written outside flags.
    if (isChecked && value >= 0 && value < kM4SumFeeders) {
      flags[value] = 1;
      checked++;
    }
  }
  // The whole selection is replaced, which also clears feeders no longer ticked. With nothing
  // ticked it becomes all 0, and the sums are not formed again here.
  for (int k = 0; k < kM4SumFeeders; k++) m4_sum_selection[k] = flags[k];
  if (checked && buffer) {
    // Online data are summed from the buffer as it stands. Recorded data go through
    // M4_actual_summe, which leaves the full preparation to the next diagram.
    if (buffer->file_type_kind == kOnlineFeeders) {
      if (buffer->buffers_freed) {
        SetWaitCursor(0);
        return -1;  // the popup stays open until the online data are there
      }
      Summe_actual(buffer, flags);
    } else {
      M4_actual_summe(buffer);
    }
  }
  RemovePopup(0);
  DiscardPanel(panel);
  // Clearing the handle lets make_scroll_list open the popup again.
  m4_sum_popup = 0;
  SetWaitCursor(0);
  return 0;
}

namespace {
// These names share quantity_switch, which tells the switches apart by the control number it
// receives, so their order has no meaning.
const char *const kQuantityCallbacks[] = {"M4_Spannung",       "M4_Strom",  "M4_Leistung", "M4_BlindLeistung",
                                          "M4_ScheinLeistung", "M4_Lambda", "M4_CosPhi",   "M4_Arbeit",
                                          "M4_BlindArbeit"};
const char *const kStatisticCallbacks[] = {"M4_10msMinWert", "M4_MittelWert", "M4_10msMaxWert"};
}  // namespace

void M4FrontEnd_Register(void) {
  std::vector<CviCallbackEntry> callbacks;
  std::vector<EvalForwardRow> rows;
  // Each call makes one callback entry and two forwarding rows, for evaluations 13 and 17, so a
  // further callback needs a single add.
  auto add = [&](const char *name, CtrlCallbackPtr fn) {
    callbacks.push_back({name, fn, nullptr, nullptr, nullptr});
    for (int evaluation : {13, 17}) rows.push_back({evaluation, name, fn, nullptr, nullptr, nullptr, nullptr, nullptr});
  };
  for (const char *name : kQuantityCallbacks) add(name, quantity_switch);
  for (const char *name : kStatisticCallbacks) add(name, statistic_switch);
  add("M4_PhaseSingle", M4_PhaseSingle);
  add("M4_PhaseSum", M4_PhaseSum);
  add("M4_LineSum", M4_LineSum);
  // By name m4auswert is reached as m4maxauswert, not under its own name.
  add("m4maxauswert", m4auswert);
  add("M4_PegelZeitDiagramm", M4_PegelZeitDiagramm);
  add("M4_Wahrscheinlichkeit", M4_Wahrscheinlichkeit);
  add("M4_BalkenTagesExtremWert", M4_BalkenTagesExtremWert);
  add("M4_BalkenAbgang", M4_BalkenAbgang);
  add("shut_m4", shut_m4);
  add("ubernehme", ubernehme);
  add("M4_Tabelle", M4_Tabelle);
  add("M4_TagesExtremWert", M4_TagesExtremWert);
  add("m4day", m4day);
  add("change_day", change_day);
  // These rows carry prepare_m4 in the field after the control callback, which stays null, so the
  // preparation is forwarded for both evaluations too.
  for (int evaluation : {13, 17})
    rows.push_back({evaluation, "prepare", nullptr, prepare_m4, nullptr, nullptr, nullptr, nullptr});
  cvi_register_callbacks(callbacks.data(), static_cast<int>(callbacks.size()));
  EvalForward_Register(rows.data(), static_cast<int>(rows.size()));
  FeederSumPopup_SetHandlers(feeder_actual, Summe_actual);
  M4Table_Register();
  // closeabgang is not in the list above because this call registers it.
  M4FeederPopup_Register();
}
