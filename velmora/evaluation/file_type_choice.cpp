// The evaluation choice. The routines of the quantity front ends that the
// availability pass runs are reached through the forward table; a handler
// is run as if its control of the set panel had been pressed.
#include "file_type_choice.h"

#include <cstdlib>
#include <initializer_list>

#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation_forward.h"
#include "evaluation_sets.h"
#include "file_type_chooser.h"
#include "info_buffer.h"
#include "shell/custom_memory.h"
#include "shell/main_window.h"
#include "shell/vlm695.h"

namespace {

// Evaluation chosen last; it survives a press on a control that stands for no evaluation.
int g_evaluationActual = 0;
// Left positions of the flicker row, per measuring-system group (systems 1
// and 3, the others): the start and the start one or two widths further left.
int g_flickerLeft[2][2] = {{-1, -1}, {-1, -1}};

const int kSecondGeneration = 4;
const int kKindTSH = 3, kKindMW = 6, kKindTRG = 7, kKindTN = 8;

// Evaluation number → choice button with the online box off and on.
struct EvalButton {
  int evaluation, offButton, onButton;
};
// A 0 means the evaluation has no button in that state of the online box. Buttons 2, 3, 6 and 7
// serve two evaluations each, so a button number can be read back only together with the box:
// button 7 is evaluation 10 offline and 15 online.
const EvalButton kButtons[] = {
    {1, 14, 14}, {2, 13, 13}, {3, 10, 10}, {4, 9, 9},   {5, 5, 5},   {6, 4, 4},  {7, 2, 0},  {8, 3, 0},  {9, 8, 8},
    {10, 7, 0},  {11, 12, 12}, {12, 11, 11}, {13, 6, 0}, {14, 0, 2}, {15, 0, 7}, {16, 0, 3}, {17, 0, 6},
};

// The optional (time-series) buttons in their column order.
const int kTimeSeriesButtons[] = {13, 12, 10, 9, 11, 5, 4};

// Offered evaluations per kind, first generation and second ("DeviceType" 4).
struct KindEvaluations {
  int kind;
  short first[8];
  short second[8];
  short chosen;
};
// A list ends at its first 0, filled in by the initializer. The preselected evaluation must occur
// in both lists of its row, as it serves both generations.
const KindEvaluations kKindEvaluations[] = {
    {0, {1}, {1}, 1},
    {1, {2, 3, 4, 5, 6}, {2, 3, 4, 5, 6}, 4},
    {2, {2, 3, 4, 5, 6}, {2, 3, 4, 5, 6, 11, 12}, 4},
    {3, {2, 3, 4, 5, 6}, {2, 3, 4, 5, 6, 11, 12}, 4},
    {4, {8}, {8}, 8},
    {5, {2}, {2, 11, 5}, 2},
    {6, {4}, {4, 3, 12}, 4},
    {7, {7}, {7}, 7},
    {8, {10}, {10}, 10},
    {9, {9}, {9}, 9},
    {11, {13}, {13}, 13},
    {12, {14}, {14}, 14},
    {13, {15}, {15}, 15},
    {15, {16}, {16}, 16},
    {17, {17}, {17}, 17},
};

bool system_1_or_3(void) { return messystemflag == 1 || messystemflag == 3; }

int choice_panel(void) {
  FileTypeChoose *chooser = FileTypeChooser_Current();
  return chooser && chooser->evalChoicePanel > 0 ? chooser->evalChoicePanel : 0;
}

int attr(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}

bool visible(int panel, int control) { return attr(panel, control, ATTR_VISIBLE) != 0; }
bool dimmed(int panel, int control) { return attr(panel, control, ATTR_DIMMED) != 0; }

// Both ends are included; dim 0 enables the controls again.
void dim_range(int panel, int first, int last, int dim) {
  for (int c = first; c <= last; c++) SetCtrlAttribute(panel, c, ATTR_DIMMED, dim);
}

// The control each quantity front end presses for the voltage.
int voltage_control(int evaluation) {
  bool variant = system_1_or_3();
  switch (evaluation) {
    case 2:
    case 11: return variant ? 20 : 18;
    case 4: return variant ? 3 : 2;
    case 12: return variant ? 2 : 4;
    default: return 0;
  }
}

int prepare(int evaluation, InfoBuffer *record) {
  return EvalForward_Prepare(evaluation, record, getActualFileType(), 0.0, 0.0, 1);
}

// Evaluations 2 and 11 share this pass. The same flag, 0 for 2 and 1 for 11, goes to control 25
// and to the list fill, so the two agree before the record is prepared and the voltage pressed.
void harmonics_pass(int evaluation, int panel, InfoBuffer *record) {
  SetCtrlVal(panel, 25, evaluation == 2 ? 0 : 1);
  EvalForward_List(evaluation, "FillHarmonicListWithDate", g_ListBoxHandle, 2, evaluation == 2 ? 0 : 1);
  prepare(evaluation, record);
  EvalForward_Press(evaluation, "OBER_Spannung", panel, voltage_control(evaluation));
}

// Starts from everything hidden and dimmed, then shows the controls of the current kind. It can
// run repeatedly on the same panel.
void flicker_layout(int panel) {
  dim_range(panel, 2, 11, 1);
  int top = attr(panel, 7, ATTR_TOP);
  SetCtrlAttribute(panel, 6, ATTR_TOP, top);
  SetCtrlAttribute(panel, 5, ATTR_TOP, top);
  for (int c : {2, 3, 4, 5, 6, 7, 9, 11}) SetCtrlAttribute(panel, c, ATTR_VISIBLE, 0);
  int group = system_1_or_3() ? 0 : 1;
  int width = attr(panel, 10, ATTR_WIDTH);
  // The position is measured once per system group because the loop at the end moves control 10
  // itself. With left 200 and width 50 the first group's shifted start is 200 - 2 * 50 = 100;
  // measuring again after the move would give 100 and shift it on to 0.
  if (g_flickerLeft[group][0] < 0) {
    int left = attr(panel, 10, ATTR_LEFT);
    g_flickerLeft[group][0] = left;
    g_flickerLeft[group][1] = left - (group == 0 ? 2 : 1) * width;
  }
  int start;
  if (getActualFileType() == kKindMW) {
    SetCtrlAttribute(panel, 6, ATTR_VISIBLE, 1);
    if (group == 0) SetCtrlAttribute(panel, 5, ATTR_VISIBLE, 1);
    start = g_flickerLeft[group][1];
  } else {
    for (int c : {9, 11, 7, 4}) SetCtrlAttribute(panel, c, ATTR_VISIBLE, 1);
    if (group == 0)
      for (int c : {3, 2}) SetCtrlAttribute(panel, c, ATTR_VISIBLE, 1);
    start = g_flickerLeft[group][0];
  }
  int i = 0;
  // Sets the four controls side by side: start 100 and width 50 give 100, 150, 200 and 250.
  for (int c : {10, 8, 9, 11}) SetCtrlAttribute(panel, c, ATTR_LEFT, start + width * i++);
}

// After an availability pass the quantity the user had on is drawn again,
// or switched off when the new data lack it.
void flicker_reselect(int panel) {
  int on = EvalForward_Panel(3, "get_controls_fli_on", panel);
  // With nothing switched on a default is pressed: flicker_layout shows control 6 for kind 6 and
  // control 7 for the others, so one of the two tests applies.
  if (on < 0) {
    if (visible(panel, 7)) EvalForward_Press(3, "pst", panel, 7);
    if (visible(panel, 6)) EvalForward_Press(3, "pst", panel, 6);
  } else if (dimmed(panel, on)) {
    EvalForward_Panel(3, "FLICKER_dimm", panel);
    SetCtrlVal(panel, on, 0);
  } else if (on == 2 || on == 4) {
    // Control 4 also lies in the range 3 to 7 tested below, so this branch has to come first.
    EvalForward_Press(3, "flickPlt", panel, on);
    EvalForward_Press(3, "flickPlt", panel, on);
  } else if (on >= 3 && on <= 7) {
    EvalForward_Press(3, "pst", panel, on);
  }
}

// Like flicker_reselect, but with five handlers for two rows of controls: controls 4 and 9 both
// give (on - 2) % 5 = 2 and reach "Unbalance_Pos". Control 7 is the default when nothing is on.
void unbalance_reselect(int panel) {
  static const char *const kHandlers[] = {"Unbalance_NegPos", "Unbalance_Neg", "Unbalance_Pos", "Unbalance_ZeroPos",
                                          "Unbalance_Zero"};
  int on = EvalForward_Panel(5, "get_controls_sym_on", panel);
  if (on < 0) {
    if (visible(panel, 7)) EvalForward_Press(5, "Unbalance_NegPos", panel, 7);
  } else if (dimmed(panel, on)) {
    EvalForward_Panel(5, "symmetr_dimm", panel);
    SetCtrlVal(panel, on, 0);
  } else if (on >= 2 && on <= 11) {
    // Controls 2-6 and 7-11 are the two rows of the same five quantities.
    EvalForward_Press(5, kHandlers[(on - 2) % 5], panel, on);
  }
}

void trigger_pass(int evaluation, int panel, InfoBuffer *record) {
  // Other kinds leave the panel as it is, whichever evaluation called.
  if (getActualFileType() != kKindTRG) return;
  prepare(evaluation, record);
  EvalForward_Panel(evaluation, "trig_dimm", panel);
  // The trailing blank belongs to the name searched for. A negative result means the record has no
  // such entry, and the button that needs it is dimmed.
  if (GetInfoBufferFromEvaluationName(record, "tabelle_gesamt ") < 0) SetCtrlAttribute(panel, 15, ATTR_DIMMED, 1);
  if (GetInfoBufferFromEvaluationName(record, "DIGKanal1 ") < 0) SetCtrlAttribute(panel, 22, ATTR_DIMMED, 1);
  // A refresh: open choice panels read their choice again, none is opened.
  EvalForward_Ctrl(evaluation, "refresh_digipanel", panel, 5, EVENT_COMMIT, record);
  EvalForward_Ctrl(evaluation, "refresh_oszipanel", panel, 5, EVENT_COMMIT, record);
}

// Controls 2 and 3 are dimmed first, so they stay that way when choice button 3 is dimmed and the
// pass ends early. Otherwise the quantity that was on is pressed again, or switched off if it is
// now dimmed.
void events_pass(int panel, InfoBuffer *record, int choice) {
  dim_range(panel, 2, 3, 1);
  if (choice > 0 && dimmed(choice, 3)) return;
  prepare(8, record);
  int on = EvalForward_Panel(8, "get_controls_ereign_on", panel);
  if (on < 0) return;
  if (dimmed(panel, on)) {
    EvalForward_Panel(8, "Ereigniss_dimm", panel);
    SetCtrlVal(panel, on, 0);
  } else {
    EvalForward_Press(8, on == 2 ? "cbema" : "Ereignis", panel, on);
  }
}

// The dimming happens for every kind, but data are prepared only for kind 8 and only while choice
// button 7 is enabled.
void transients_pass(int evaluation, int panel, InfoBuffer *record, int choice) {
  dim_range(panel, 7, 12, 1);
  if (choice > 0 && dimmed(choice, 7)) return;
  if (getActualFileType() != kKindTN) return;
  prepare(evaluation, record);
  EvalForward_Ctrl(evaluation, "load_transpanel", panel, 5, EVENT_COMMIT, record);
}

}  // namespace

// Control 0 must be refused: 0 marks an absent button in the table and would otherwise match, for
// example, evaluation 14 offline.
int ChoiceButton_Evaluation(int control, int online) {
  for (const EvalButton &b : kButtons)
    if ((online ? b.onButton : b.offButton) == control && control != 0) return b.evaluation;
  return 0;
}

// Falls back to the online button where no offline one exists, so evaluation 14 gives button 2,
// the same as evaluation 7.
int ChoiceButton_OfEvaluation(int evaluation) {
  for (const EvalButton &b : kButtons)
    if (b.evaluation == evaluation) return b.offButton ? b.offButton : b.onButton;
  return 0;
}

// A kind without a row also returns 0 and leaves the outputs untouched, so callers should preset
// them. Null outputs are skipped; the evaluation array should have room for 8.
int IniEvalSet(int kind, short *count, short *evaluations, short *chosen) {
  int deviceType = 0;
  // A failed read of the device type counts as first generation.
  bool second = get_int("DeviceType", 1, &deviceType) == 0 && deviceType == kSecondGeneration;
  for (const KindEvaluations &k : kKindEvaluations) {
    if (k.kind != kind) continue;
    const short *list = second ? k.second : k.first;
    short n = 0;
    while (n < 8 && list[n] != 0) {
      if (evaluations) evaluations[n] = list[n];
      n++;
    }
    if (count) *count = n;
    if (chosen) *chosen = k.chosen;
    return 0;
  }
  return 0;
}

// Runs the availability pass before showing the set panel, so the panel appears with its controls
// already updated. The choice is also stored in the current file type's record, when there is one.
int ChooseEvaluationSet(int panel, int control, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  g_CosPhiSkalierung = 0;
  Update_ausw_buttons(panel, control);
  int online = 0;
  GetCtrlVal(panel, kChoiceOnlineBox, &online);
  // The online box has to be read first, as it decides which evaluation a shared button means.
  if (int evaluation = ChoiceButton_Evaluation(control, online)) g_evaluationActual = evaluation;
  icon_dimm_actual(g_evaluationActual);
  FileTypeChoose *chooser = FileTypeChooser_Current();
  auto *record = static_cast<InfoBuffer *>(callbackData);
  if (chooser) {
    if (record) chooser->visibleEvalSetPanel = record->eval_panel;
    if (chooser->current) chooser->current->chosenEvaluation = static_cast<short>(g_evaluationActual);
  }
  if (record && record->eval_panel > 0) Set_eval_panel_visible(record->eval_panel);
  return 0;
}

int get_evaluation_set_actual(void) { return g_evaluationActual; }

// Makes the seven time-series buttons act as a radio group. A control outside them, such as 2,
// switches all seven off.
int Update_ausw_buttons(int panel, int control) {
  for (int button : kTimeSeriesButtons) SetCtrlVal(panel, button, button == control ? 1 : 0);
  return 0;
}

int Update_filetype_buttons(int control) {
  FileTypeChoose *chooser = FileTypeChooser_Current();
  if (!chooser) return 0;
  // Bounded by the array size as well as by the count, and rows without a button are passed over.
  for (int row = 0; row < chooser->fileTypeCount && row < kFileTypeKinds; row++) {
    int button = chooser->rowButtons[row];
    if (button > 0) SetCtrlVal(chooser->panel, button, button == control ? 1 : 0);
  }
  return 0;
}

// Changes the visibility of one button, or of all seven with -1, then closes the gaps in the
// column. With a button height of 30 the visible ones stand at 40, 70, 100 and so on; hidden ones
// are moved out of view.
int SetCtrlsVisible(int show, int control) {
  int panel = choice_panel();
  if (!panel) return 0;
  for (int button : kTimeSeriesButtons)
    if (control == -1 || button == control) SetCtrlAttribute(panel, button, ATTR_VISIBLE, show);
  int step = attr(panel, 9, ATTR_HEIGHT), top = 40;
  for (int button : kTimeSeriesButtons) {
    if (visible(panel, button)) {
      SetCtrlAttribute(panel, button, ATTR_LEFT, 3);
      SetCtrlAttribute(panel, button, ATTR_TOP, top);
      top += step;
    } else {
      SetCtrlAttribute(panel, button, ATTR_LEFT, -1000);
    }
  }
  ProcessDrawEvents();
  return 0;
}

// Detaches the records from the buttons without freeing them. Afterwards icon_dimm_actual finds no
// record behind a button and does nothing.
int Dimm_and_Ini_ChooseEvalBottons(void) {
  int panel = choice_panel();
  if (!panel) return 0;
  for (int button : {12, 13, 10, 9, 11, 5, 4, 3, 2, 14, 7, 6})
    SetCtrlAttribute(panel, button, ATTR_CALLBACK_DATA, static_cast<void *>(nullptr));
  return 0;
}

// Finds the record through the choice button's callback data, so it has an effect only once the
// set was built and its button still carries the record. Within a case the record is prepared
// before quantities are pressed, since the presses work on that data.
int icon_dimm_actual(int evaluation) {
  int choice = choice_panel();
  int button = ChoiceButton_OfEvaluation(evaluation);
  if (!choice || !button) return 0;
  void *data = nullptr;
  GetCtrlAttribute(choice, button, ATTR_CALLBACK_DATA, &data);
  auto *record = static_cast<InfoBuffer *>(data);
  if (!record) return 0;
  int panel = record->eval_panel;
  switch (evaluation) {
    case 1: SetCtrlAttribute(panel, 3, ATTR_DIMMED, 0); break;
    case 2:
    case 11: harmonics_pass(evaluation, panel, record); break;
    case 3:
      flicker_layout(panel);
      // A dimmed choice button means the evaluation is unavailable: the layout is done, but the
      // controls stay dimmed and nothing is prepared.
      if (!dimmed(choice, 10)) {
        prepare(3, record);
        flicker_reselect(panel);
      }
      break;
    case 4:
      prepare(4, record);
      EvalForward_Press(4, "RMS_MittelWert", panel, 23);
      EvalForward_Press(4, "RMS_Spannung", panel, voltage_control(4));
      break;
    case 12: {
      prepare(12, record);
      // Kind 6 hides controls 12 and 13; switching to another kind brings them back.
      int shown = getActualFileType() == kKindMW ? 0 : 1;
      SetCtrlAttribute(panel, 12, ATTR_VISIBLE, shown);
      SetCtrlAttribute(panel, 13, ATTR_VISIBLE, shown);
      EvalForward_Press(12, "DEVIATION_UnderDeviation", panel, 6);
      EvalForward_Press(12, "DEVIATION_Spannung", panel, voltage_control(12));
      break;
    }
    case 5:
      // Dimmed before the availability test, so controls 2 to 14 stay unavailable when choice
      // button 5 is dimmed.
      dim_range(panel, 2, 14, 1);
      if (!dimmed(choice, 5)) {
        prepare(5, record);
        unbalance_reselect(panel);
      }
      break;
    case 6:
      prepare(6, record);
      EvalForward_Press(6, "fmean", panel, 4);
      break;
    case 7:
    case 14: trigger_pass(evaluation, panel, record); break;
    case 8: events_pass(panel, record, choice); break;
    case 9:
      prepare(9, record);
      EvalForward_Press(9, "rund_urms", panel, system_1_or_3() ? 11 : 10);
      break;
    case 10:
    case 15: transients_pass(evaluation, panel, record, choice); break;
    case 13:
    case 17:
      prepare(evaluation, record);
      EvalForward_Press(evaluation, "M4_PhaseSingle", panel, 2);
      EvalForward_Press(evaluation, "M4_MittelWert", panel, 15);
      EvalForward_Press(evaluation, "M4_Spannung", panel, 5);
      break;
    default: break;  // 16: the online events need no pass
  }
  return 0;
}

// Releases both records chained to the panel and hides it; the panel itself is not discarded.
// Choice buttons may still carry a pointer to the record, which Dimm_and_Ini_ChooseEvalBottons
// clears.
int close_panel(int panel, InfoBuffer *) {
  if (panel <= 0) return 0;
  for (const char *name : {"data", "dimm_data"}) {
    void *data = nullptr;
    if (GetChainedPanelCallbackData(panel, name, &data) < 0 || !data) continue;
    auto *buffer = static_cast<InfoBuffer *>(data);
    // The contents go first, while the record that points to them still exists. Unchaining
    // afterwards keeps a second close from finding the freed pointer.
    dealloc_data_buf(buffer);
    freeNULL(&buffer);
    UnchainPanelCallback(panel, name);
  }
  MySetPanelAttribute(panel, ATTR_VISIBLE, 0, kKindFirstRow);
  return 0;
}

// Hides the panel but keeps its handle and records, so it can be shown again.
int icon_unvisible(void) {
  if (VisibleEvalSetHandle > 0) MySetPanelAttribute(VisibleEvalSetHandle, ATTR_VISIBLE, 0, kKindFirstRow);
  return 0;
}

// Also drops the measured flicker positions, so the next layout measures control 10 where it then
// stands.
void FileTypeChoice_ResetForTests(void) {
  g_evaluationActual = 0;
  for (auto &group : g_flickerLeft) group[0] = group[1] = -1;
}
