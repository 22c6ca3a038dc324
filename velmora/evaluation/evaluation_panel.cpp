// The evaluation file-type panel: opening, selecting a file type, the span
// display with the amount of data inside it, the span the front ends take,
// compaction, erasure and closing. The online display, the graph module's
// trigger counters and the channel panels of the trigger evaluation lie
// above: they are reached through the forward table.
#include "evaluation_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cvi_graph.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation_forward.h"
#include "evaluation_menu.h"
#include "evaluation_panel_state.h"
#include "evaluation_sets.h"
#include "file_type_choice.h"
#include "file_type_maintenance.h"
#include "index_dat.h"
#include "info_buffer.h"
#include "scale_relation.h"
#include "shell/cfg.h"
#include "shell/control_layout.h"
#include "shell/custom_memory.h"
#include "shell/custom_time.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/shell_popups.h"
#include "shell/status_line.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"

// Runs the panel on which a measurement's time span and file type are picked for evaluation.
// Opening creates the chooser, reads the index of the loaded file, plots the spans and puts both
// cursors around the whole range. Selecting a file type builds its evaluation sets and opens the
// chosen one. Opening, selecting and cursor moves all end in PosCursor, which recomputes the times
// and the data size shown. The state in g_state ties these steps together: handlers look up the
// chooser through the panel's callback data, helpers without a panel argument through
// g_state.chooser, which is null until a panel has been opened.
int NrOfFiletypes = 0;

namespace {

// The values are positional and must follow the field order of EvaluationPanelState; the -1
// belongs to timeMaxState.
EvaluationPanelState g_state{0, nullptr, nullptr, {}, 0, 0, 0, 0.0, 0, 0, -1, {0.0, 0.0}};

const int kBlue = 0x0000FF, kSourceSide = 1, kSourceOffset = 50;
const int kSecondGeneration = 4;
const double kFractionSeconds = 1.0 / 4294967296.0;  // 2^-32 exactly
const double kBoundaryShift = 1e-6;

// The chooser hangs on the panel as its callback data. The result is null for a handle of 0 or
// below and when the attribute can't be read, so handlers test it before use.
FileTypeChoose *chooser_of(int panel) {
  void *data = nullptr;
  if (panel <= 0 || GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  return static_cast<FileTypeChoose *>(data);
}

int choice_panel(void) { return g_state.chooser ? g_state.chooser->evalChoicePanel : 0; }

// Null means there is no choice panel or the button has no record yet; construct_eval_set takes a
// non-null record as the sign that the set is already built.
void *button_record(int button) {
  void *data = nullptr;
  if (choice_panel() > 0) GetCtrlAttribute(choice_panel(), button, ATTR_CALLBACK_DATA, &data);
  return data;
}

// Both separators count, so "C:\data/run.def" gives "run.def"; a path without any separator is
// returned whole.
const char *file_part(const char *path) {
  const char *name = path;
  for (const char *p = path; *p; p++)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

// The time-series evaluations with their choice button, in the order the
// file type's selection prepares them.
struct TimeSeries {
  int evaluation, button;
};
const TimeSeries kTimeSeries[] = {{11, 12}, {2, 13}, {3, 10}, {4, 9}, {12, 11}, {5, 5}, {6, 4}};

bool is_time_series(int evaluation) {
  for (const TimeSeries &t : kTimeSeries)
    if (t.evaluation == evaluation) return true;
  return false;
}

// The fraction counts in units of 2^-32 s, so 2147483648 adds 0.5 s. It is used only when the
// first version entry of the slot is not 0; otherwise times are whole seconds.
double record_time(const IndexDatKind *slot, unsigned seconds, unsigned fraction) {
  return seconds + (slot->version[0] != 0 ? fraction * kFractionSeconds : 0.0);
}

// The index structure is allocated once per chooser and filled again on later calls, so pointers
// to it stay valid after compaction or erasure. If the allocation fails it stays null, which
// PosCursor checks.
void read_source_index(FileTypeChoose *chooser) {
  if (!chooser->sourceIndex) chooser->sourceIndex = static_cast<IndexDat *>(callocmy(1, sizeof(IndexDat)));
  if (chooser->sourceIndex) GetTimeInfo(chooser->sourceIndex, g_DefFileName, 0, chooser->extensions, 0, 0);
}

void show_cursor_times(int panel) {
  double begin = 0.0, end = 0.0;
  Get_Panel_Cursor_Pos(&begin, &end, panel, kAuswertGraph);
  FileTypePanel_zeit_anzeige(begin, end);
}

}  // namespace

EvaluationPanelState &EvaluationPanel_State(void) { return g_state; }

// Sends PosCursor the event a cursor move would cause. The first event value carries the choice:
// -1 keeps the online trigger counters, 0 resets them.
void EvaluationPanel_Refresh(int panel, bool keepCounters) {
  PosCursor(panel, kAuswertGraph, EVENT_VAL_CHANGED, nullptr, keepCounters ? -1 : 0, 0);
}

void EvaluationPanel_SetXRange(int panel, double xmin, double xmax) {
  SetAxisScalingMode(panel, kAuswertGraph, VAL_XAXIS, VAL_MANUAL, xmin, xmax);
}

// Walks the records up to the one with a negative group, which ends the list, so the index must
// carry that terminator. A missing index or an empty or reversed span gives 0.
long long EvaluationPanel_DataSize(const IndexDatKind *slot, double t1, double t2) {
  long long sum = 0;
  if (!slot || !slot->entries || t2 - t1 <= 0) return 0;
  for (const IndexDatEntry *r = slot->entries; r->group >= 0; r++) {
    double b = record_time(slot, r->begin, r->begin_fraction), e = record_time(slot, r->end, r->end_fraction);
    double s = r->length;
    // Records wholly outside are skipped. One that merely touches the span with its end or begin
    // passes here but matches no case below and adds 0, unless it has no duration.
    if (e < t1 || b > t2) continue;
    double part = 0.0;
    // The order of the cases matters: a record without duration inside the span is taken whole
    // here, so the divisions below always have e greater than b. Example: 1000 bytes over 0 to 10
    // s with a span of 5 to 20 s reach the third case and give 1000 * 5 / 10 = 500.
    if (t1 <= b && e <= t2) part = s;
    else if (b <= t1 && t2 <= e) part = s * (t2 - t1) / (e - b);
    else if (b < t1 && t1 < e) part = s * (e - t1) / (e - b);
    else if (b < t2 && t2 < e) part = s * (t2 - b) / (e - b);
    // The cut to whole bytes happens per record, so the sum can fall short by up to one byte for
    // each prorated record.
    sum += static_cast<long long>(part);
  }
  return sum;
}

// Units are decimal and the limits belong to the smaller unit: 1000 stays "1000", 1001 becomes "1
// kB", 1000000 becomes "1000 kB" and 2345678 becomes "2MB 345 kB". Remainders are cut, not
// rounded.
void EvaluationPanel_FormatSize(long long bytes, char *text, int size) {
  if (bytes <= 1000)
    std::snprintf(text, static_cast<size_t>(size), "%lld", bytes);
  else if (bytes <= 1000000)
    std::snprintf(text, static_cast<size_t>(size), "%lld kB", bytes / 1000);
  else
    std::snprintf(text, static_cast<size_t>(size), "%lldMB %lld kB", bytes / 1000000, bytes % 1000000 / 1000);
}

int get_FileTypePanelHandle(void) { return g_state.chooser ? g_state.chooser->panel : 0; }

int FileTypePanel_zeit_anzeige(double begin, double end) {
  int panel = get_FileTypePanelHandle();
  if (panel > 0) zeit_anzeige(-1, panel, begin, end, kAuswertBegin, kAuswertEnd, kAuswertDuration);
  return 0;
}

int Auswert_Panel_Start_Proc(void) {
  if (int online = PanelCollection_ExistPanel("ONLINE_ALL"))
    EvalForward_Ctrl(0, "Online_Pan_Close", online, 0, EVENT_COMMIT, nullptr);
  set_new_scale_relation(nullptr, 0);
  NrOfFiletypes = 0;
  // A failed read may not leave a stale count behind, so the value falls back to 0.
  if (get_int_cfg("NrOfFiletypes", 1, &NrOfFiletypes) < 0) NrOfFiletypes = 0;
  int panel = CreateFileTypeChoose("FileTyp_.uir", 1, kAuswertGraph, kAuswertTemplate, "FileTyp_.uir", 2,
                                   NrOfFiletypes, "Filetype");
  if (panel < 0) return 0;
  MyDisplayPanel(panel, 0, kKindChild, 0);
  g_state.timeMaxState = -1;
  ProcessSystemEvents();
  SetCursorYposToCenter(panel, kAuswertGraph, 1);
  SetCursorYposToCenter(panel, kAuswertGraph, 2);

  FileTypeChoose *chooser = chooser_of(panel);
  g_state.chooser = chooser;
  char title[400];
  std::snprintf(title, sizeof title, "%s - [%s]", LRST(59.010f), file_part(g_DefFileName));
  SetPanelAttribute(panel, ATTR_TITLE, title);
  Filetype_name = chooser->tags;
  g_state.extensions = chooser->extensions;
  // Until a button is pressed no file type is selected; the first refresh then shows the times but
  // leaves the data size alone.
  g_state.selected = nullptr;
  std::snprintf(chooser->defFileName, sizeof chooser->defFileName, "%s", g_DefFileName);
  if (chooser->evalChoicePanel > 0) SetCtrlVal(chooser->evalChoicePanel, kChoiceOnlineBox, 0);

  const struct {
    int control;
    float message;
  } labels[] = {{kAuswertDataSize, 59.001f}, {kAuswertBegin, 59.002f}, {kAuswertEnd, 59.003f},
                {kAuswertDuration, 59.004f}, {kAuswertPreset, 59.005f}};
  for (const auto &l : labels) SetCtrlAttribute(panel, l.control, ATTR_LABEL_TEXT, LRST(l.message));
  ClearListCtrl(panel, kAuswertPreset);
  const float presets[] = {59.006f, 59.007f, 59.008f, 59.009f};
  for (int i = 0; i < 4; i++) InsertListItem(panel, kAuswertPreset, -1, LRST(presets[i]), i);

  if (get_int("Messystem", 1, &messystemflag) != 0) messystemflag = 0;
  // The index has to be read before the plots, which are drawn from it, and the axis range is only
  // taken after the plots are in the graph.
  read_source_index(chooser);
  UpdateAllFileTypePanelPlots(panel, kAuswertGraph, chooser->sourceIndex, kSourceSide, kBlue, kSourceOffset);

  int mode = 0;
  double xmin = 0.0, xmax = 0.0;
  GetAxisScalingMode(panel, kAuswertGraph, VAL_XAXIS, &mode, &xmin, &xmax);
  // Setting the range just read as manual pins the axis, so later plots don't rescale it.
  EvaluationPanel_SetXRange(panel, xmin, xmax);
  // All zoom entries start as the whole measurement, not only entry 0, so no level holds an
  // undefined range.
  for (auto &entry : g_state.zoom) entry[0] = xmin, entry[1] = xmax;
  chooser->zoomDepth = 0;
  // The cursors into the range just scaled, so that the span shown and
  // evaluated is the whole measurement until the person narrows it.
  SetCursorsOnXRange(panel, kAuswertGraph);

  EvaluationPanel_Refresh(panel);
  // With just one file type there is nothing to choose, so its button is pressed on the user's
  // behalf, through the same handler and with the record stored on the button.
  if (NrOfFiletypes == 1 && chooser->rowButtons[0] > 0) {
    void *type = nullptr;
    GetCtrlAttribute(panel, chooser->rowButtons[0], ATTR_CALLBACK_DATA, &type);
    FileTypeActive(panel, chooser->rowButtons[0], EVENT_COMMIT, type, 0, 0);
  }
  SetMouseCursor(VAL_DEFAULT_CURSOR);
  return 0;
}

int FileTypeActive(int panel, int control, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  g_CosPhiSkalierung = 0;
  Registered_FileTypeHandle(panel);
  FileTypeChoose *chooser = chooser_of(panel);
  auto *type = static_cast<FileType *>(callbackData);
  if (!chooser || !type) return 0;
  g_state.chooser = chooser;
  // Availability belongs to the file type, so the marks of the previous one are cleared before the
  // new ones are set.
  for (int &flag : chooser->evaluationAvailable) flag = 0;
  g_state.selected = type;
  chooser->current = type;

  Update_filetype_buttons(control);
  SetCtrlsVisible(0, -1);
  // The count is capped because it bounds the reads from the type's evaluation list.
  int count = type->evaluationCount < kFileTypeKinds ? type->evaluationCount : static_cast<int>(kFileTypeKinds);
  if (count > 1)
    for (int i = 0; i < count; i++)
      for (const TimeSeries &t : kTimeSeries)
        if (t.evaluation == type->evaluations[i]) SetCtrlsVisible(1, t.button);
  int choice = choice_panel();
  for (int i = 0; i < count; i++) {
    int evaluation = type->evaluations[i];
    // The evaluation number is used as an index, so 0, negative and too large values are dropped.
    if (evaluation <= 0 || evaluation >= kFileTypeKinds) continue;
    chooser->evaluationAvailable[evaluation] = 1;
    if (evaluation <= 13 && choice > 0) {
      int button = ChoiceButton_OfEvaluation(evaluation);
      // Selecting a file type again is cheap: a button that already holds a record makes this call
      // return at once.
      construct_eval_set(evaluation, choice, button, static_cast<InfoBuffer *>(button_record(button)));
    }
  }
  int chosen = type->chosenEvaluation;
  if (is_time_series(chosen)) {
    // Every time-series set of this file type learns what the data hold,
    // so switching between them needs no new pass.
    const int kTSH = 3;
    for (const TimeSeries &t : kTimeSeries)
      if (auto *record = static_cast<InfoBuffer *>(button_record(t.button)))
        EvalForward_Prepare(t.evaluation, record, kTSH, 0.0, 0.0, 1);
  }
  if (chosen >= 1 && chosen <= 13 && choice > 0) {
    int button = ChoiceButton_OfEvaluation(chosen);
    // The record is fetched from the button only now, because the construction above may have just
    // put it there.
    ChooseEvaluationSet(choice, button, EVENT_COMMIT, button_record(button), 0, 0);
  }
  MenuMessungVorbereiten();
  EvaluationPanel_Refresh(panel);
  return 0;
}

// Serves as the graph's callback and as the common refresh. Mouse and focus events go to the
// navigation code; a changed value, real or sent by EvaluationPanel_Refresh, recomputes the
// display.
int PosCursor(int panel, int, int event, void *, int eventData1, int eventData2) {
  if (event != EVENT_VAL_CHANGED) return EvaluationPanel_GraphMouse(panel, event, eventData1, eventData2);
  if (eventData1 != -1) EvalForward_Plain(0, "reset_online_trg_count_buffer");
  Registered_FileTypeHandle(panel);
  double t1 = 0.0, t2 = 0.0;
  Get_Panel_Cursor_Pos(&t1, &t2, panel, kAuswertGraph);
  zeit_anzeige(-1, panel, t1, t2, kAuswertBegin, kAuswertEnd, kAuswertDuration);
  FileTypeChoose *chooser = chooser_of(panel);
  if (g_state.selected && chooser && chooser->sourceIndex) {
    int kind = g_state.selected->kind;
    // A kind outside the index table gives a null slot, for which the data size comes out as 0.
    const IndexDatKind *slot = kind >= 0 && kind < kFileTypeKinds ? chooser->sourceIndex->kind[kind] : nullptr;
    char text[64];
    EvaluationPanel_FormatSize(EvaluationPanel_DataSize(slot, t1, t2), text, sizeof text);
    ResetTextBox(panel, kAuswertDataSize, "  ");
    InsertTextBoxLine(panel, kAuswertDataSize, 0, text);
  }
  SetCursorYposToCenter(panel, kAuswertGraph, 1);
  SetCursorYposToCenter(panel, kAuswertGraph, 2);
  return 0;
}

// All twelve rows are searched without stopping, so if a kind appears twice the last row with a
// button wins.
int SetFileType(int kind) {
  FileTypeChoose *chooser = g_state.chooser;
  if (!chooser) return -1;
  int found = -1;
  for (int row = 0; row < 12; row++)
    if (chooser->rowKinds[row] == kind && chooser->rowButtons[row] > 0) found = row;
  if (found < 0) return -1;
  int button = chooser->rowButtons[found];
  void *type = nullptr;
  GetCtrlAttribute(chooser->panel, button, ATTR_CALLBACK_DATA, &type);
  FileTypeActive(chooser->panel, button, EVENT_COMMIT, type, 0, 0);
  return found;
}

int SetTimepanCursorPosition(double begin, double end) {
  int panel = get_FileTypePanelHandle();
  if (panel <= 0) return 0;
  double x = 0.0, height = 0.0;
  GetGraphCursor(panel, kAuswertGraph, 1, &x, &height);
  // The graph refuses a cursor outside its axes, as can happen while zoomed in. In that case
  // view_all runs and the cursor is set once more.
  if (SetGraphCursor(panel, kAuswertGraph, 1, begin, height) < 0) {
    view_all(panel, kAuswertViewAll, EVENT_COMMIT, nullptr, 0, 0);
    SetGraphCursor(panel, kAuswertGraph, 1, begin, height);
  }
  SetGraphCursor(panel, kAuswertGraph, 2, end, height);
  EvaluationPanel_Refresh(panel, true);
  return 0;
}

// Draws one end in by a microsecond so that a span lying exactly on interval boundaries doesn't
// touch the neighbour. 100 to 200 becomes 100.000001 to 200 for device type 4, and 100 to
// 199.999999 otherwise, also when the type can't be read.
int AdjustTimeToVoidAdditinalIntervals(double *begin, double *end) {
  int deviceType = 0;
  if (get_int("DeviceType", 1, &deviceType) == 0 && deviceType == kSecondGeneration)
    *begin += kBoundaryShift;
  else
    *end -= kBoundaryShift;
  return 0;
}

int compare_timepan(InfoBuffer *buffer, double *begin, double *end) {
  double b = 0.0, e = 0.0;
  Get_FileTypePanel_Cursor_Pos(&b, &e);
  // The span is handed out already adjusted, and before the buffer is looked at, so callers may
  // pass a null buffer just to get it.
  AdjustTimeToVoidAdditinalIntervals(&b, &e);
  if (begin) *begin = b;
  if (end) *end = e;
  if (!buffer) return 0;
  // The file type is compared before the span, so 2 takes precedence over 1; it is also the answer
  // when nothing is selected.
  if (!g_state.selected || buffer->file_type_kind != g_state.selected->kind) return 2;
  // The comparison is exact, so a buffer matches only if it stored the adjusted times this
  // function returned, not the raw cursor positions.
  if (buffer->span_start != b || buffer->span_end != e) return 1;
  return 0;
}

int komprimdata(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  Registered_FileTypeHandle(panel);
  FileTypeChoose *chooser = chooser_of(panel);
  FileType *type = g_state.selected;
  if (!chooser || !type) return 0;
  if (KomprimFileType(chooser->sourceIndex, type->kind, chooser->tags[type->kind], chooser->extensions[type->kind]) ==
      0) {
    // Reached only when compaction reports 0; the index in memory is then out of date and is read
    // again.
    read_source_index(chooser);
    show_cursor_times(panel);
  }
  return 0;
}

int Erasedata(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  Registered_FileTypeHandle(panel);
  FileTypeChoose *chooser = chooser_of(panel);
  FileType *type = g_state.selected;
  if (!chooser || !type) return 0;
  double begin = 0.0, end = 0.0;
  Get_Panel_Cursor_Pos(&begin, &end, panel, kAuswertGraph);
  // Index times are unsigned 32-bit words: times past 2^31 keep their value.
  auto from = static_cast<std::uint32_t>(static_cast<long long>(begin));
  // Both ends are cut to whole seconds, so a cursor at 200.9 erases with 200 as its end.
  auto to = static_cast<std::uint32_t>(static_cast<long long>(end));
  int kind = type->kind;
  if (EraseFileType(from, to, kind, chooser->tags[kind], chooser->extensions[kind], chooser->sourceIndex) == 0) {
    read_source_index(chooser);
    // Erasure concerns a single kind, so only its plots are redrawn, and from the index just read
    // again.
    UpdateOneFileTypePanelPlots(panel, kAuswertGraph, kind, chooser->sourceIndex, kSourceSide, kBlue, kSourceOffset);
    show_cursor_times(panel);
  }
  return 0;
}

int data_panel(int panel, int event, void *, int eventData1, int) {
  switch (event) {
    case EVENT_GOT_FOCUS: Registered_FileTypeHandle(panel); break;
    case EVENT_LOST_FOCUS:
      if (g_state.panOn) EvaluationPanel_PanOff(panel);
      break;
    case EVENT_CLOSE:
    case EVENT_DISCARD: {
      // Closing first passes a discard to whichever channel selection panels are open; the
      // evaluation panel itself is taken down in Auswert_Pan_Close.
      static const char *const kChannelPanels[][2] = {
          {"OSZI", "OsziChannelSelectPanel"}, {"DIG", "DigChannelSelectPanel"}, {"TRANSIENTE", "TransientsChannelSelectPanel"}};
      for (const auto &c : kChannelPanels)
        if (int channels = PanelCollection_ExistPanel(c[0]))
          EvalForward_Ctrl(0, c[1], channels, 0, EVENT_DISCARD, nullptr);
      break;
    }
    // The key handler's result is returned to CVI, where a nonzero value swallows the key.
    case EVENT_KEYPRESS: return EvaluationPanel_Key(panel, eventData1);
    case EVENT_PANEL_SIZE: EvaluationPanel_Resize(panel); break;
    default: break;
  }
  return 0;
}

int Auswert_Pan_Close(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  Registered_FileTypeHandle(panel);
  FileTypeChoose *chooser = chooser_of(panel);
  if (!chooser) return 0;
  MySetCtrlAttribute(0, 0, 0, 1);
  g_DefFileLoaded = 0;
  StatusZeile_InsertFileName("");
  // Has to come before the panel is closed, since it resets attributes of the live graph.
  if (g_state.panOn) EvaluationPanel_PanOff(panel);
  // Cleared before the chooser is closed, so code running during the teardown gets 0 from
  // get_FileTypePanelHandle instead of a dying panel.
  g_state.chooser = nullptr;
  CloseFileTypeChoose(panel);
  NrOfFiletypes = 0;
  g_state.selected = nullptr;
  SetMouseCursor(VAL_DEFAULT_CURSOR);
  return 0;
}

int Move_FileTypePanel_CursorPosition(double seconds) {
  int panel = PanelCollection_ExistPanel("AUSWERT");
  if (panel <= 0) return 0;
  double b = 0.0, e = 0.0, yb = 0.0, ye = 0.0, xMin = 0.0, xMax = 0.0;
  int mode = 0;
  GetGraphCursor(panel, kAuswertGraph, 1, &b, &yb);
  GetGraphCursor(panel, kAuswertGraph, 2, &e, &ye);
  GetAxisScalingMode(panel, kAuswertGraph, VAL_XAXIS, &mode, &xMin, &xMax);
  // The cursors keep their heights, and a shift past the axis's end leaves
  // a cursor there: the graph takes no cursor outside its axes.
  auto shifted = [&](double x) { return std::clamp(x + seconds, std::fmin(xMin, xMax), std::fmax(xMin, xMax)); };
  // Each cursor is limited on its own, so the span can shrink at the edge: on an axis of 0 to 100,
  // cursors at 80 and 95 moved by 10 land on 90 and 100.
  SetGraphCursor(panel, kAuswertGraph, 1, shifted(b), yb);
  SetGraphCursor(panel, kAuswertGraph, 2, shifted(e), ye);
  PosCursor(panel, kAuswertGraph, EVENT_VAL_CHANGED, nullptr, 0, 0);
  return 0;
}
