/*
 * Runs a modal table of feeders and, from a button in each row, a dialog for that feeder's phase
 * names. Opening fills the rows from the definition; OK writes all rows back and discards the
 * panel, Cancel only discards it. The phase dialog writes its keys on its own OK, so cancelling
 * the table later does not undo them. m_AbgangPhaseNr carries the feeder from the button to that
 * OK. Row and dialog controls are found by calculation, so the panel file must keep their regular
 * spacing. A name and its description are stored as one text, joined by '@'.
 */
#include "feeders.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "shell/custom_naming.h"
#include "shell/messages.h"

int abgangm4 = 0;
int m_AbgangPhaseNr = 0;

static const char kFeederFile[] = "memorym4.uir";
static int g_phasePanel = 0;

// Feeders count from 1, slots from 0: feeder 1 slot 0 is control 10, feeder 12 slot 4 is 69. Out
// of range gives 0.
int FeederRowControl(int feeder, int slot) {
  if (feeder < 1 || feeder > kFeederCount || slot < 0 || slot >= kFeederRowStride) return 0;
  return kFeederRowFirst + (feeder - 1) * kFeederRowStride + slot;
}

// Columns are numbered in another order than slots: for feeder 2, column 1 is control 16 and
// column 4, the active switch, is 15.
int Abgang_KonstantenErmitteln(int feeder, int column) {
  static const int kSlots[] = {kFeederColName, kFeederColDescription, kFeederColUnit, kFeederColActive};
  if (column < 1 || column > 4) return 0;
  return FeederRowControl(feeder, kSlots[column - 1]);
}

// Phase 1 starts at control 2; the description of phase 3 is 7, right before the OK button. The
// range is not checked, so phase must be 1 to 3.
static int phase_control(int phase, int description) { return kPhaseFirst + (phase - 1) * 2 + description; }

// A text written by other means may be longer than its field holds.
static void show_cut(int panel, int control, const char *text, int max) {
  std::string shown(text);
  if (static_cast<int>(shown.size()) > max) shown.resize(static_cast<size_t>(max));
  SetCtrlVal(panel, control, shown.c_str());
}

static std::string field_text(int panel, int control) {
  // GetCtrlVal does not know the buffer's size, so 300 must stay above the longest field text.
  char text[300] = "";
  GetCtrlVal(panel, control, text);
  return text;
}

static void store_text(const char *key, std::string text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  put_string(key, 1, buffer.data());  // double quotes become apostrophes there
}

static void store_joined(const char *key, int panel, int nameControl, int descriptionControl) {
  store_text(key, field_text(panel, nameControl) + "@" + field_text(panel, descriptionControl));
}

int Abgang_Panel_Proc_M4(void) {
  int panel = LoadPanel(0, kFeederFile, kFeederPanel);
  if (panel < 0) return panel;
  abgangm4 = panel;
  SetPanelAttribute(panel, ATTR_TITLE, LRST(0.002f));
  SetCtrlAttribute(panel, kFeederOK, ATTR_LABEL_TEXT, LRST(0.003f));
  SetCtrlAttribute(panel, kFeederCancel, ATTR_LABEL_TEXT, LRST(0.004f));
  SetCtrlAttribute(panel, kFeederUnitSwitch, ATTR_LABEL_TEXT, LRST(0.005f));
  for (int k = 0; k < 3; k++) SetCtrlVal(panel, kFeederHeading1 + k, LRST(0.006f + 0.001f * static_cast<float>(k)));
  SetPanelAttribute(panel, ATTR_CLOSE_CTRL, kFeederCancel);
  for (int n = 1; n <= kFeederCount; n++) {
    show_cut(panel, FeederRowControl(n, kFeederColName), Abgang_Name(n), kFeederNameMax);
    show_cut(panel, FeederRowControl(n, kFeederColDescription), Abgang_Beschreibung(n), kFeederDescriptionMax);
    char key[40];
    std::snprintf(key, sizeof key, "Aktiv%d", n);
    // A feeder without the key counts as active.
    int active = 1;
    get_int(key, 1, &active);
    SetCtrlVal(panel, FeederRowControl(n, kFeederColActive), active ? 1 : 0);
    SetCtrlAttribute(panel, FeederRowControl(n, kFeederColDescription), ATTR_DIMMED, active ? 0 : 1);
    char unit[260] = "A";
    std::snprintf(key, sizeof key, "Unit%d", n);
    // Written again on result 2, so the unit is A whatever the failed read left in the buffer.
    if (get_string(key, 1, unit, sizeof unit) == 2) std::snprintf(unit, sizeof unit, "A");
    show_cut(panel, FeederRowControl(n, kFeederColUnit), unit, kFeederUnitMax);
  }
  int units = 0;
  get_int("Einheit", 1, &units);
  SetCtrlVal(panel, kFeederUnitSwitch, units ? 1 : 0);
  // Setting the switch raises no event, so its handler is called directly to lay out the panel
  // before it appears.
  change_unit(panel, kFeederUnitSwitch, EVENT_COMMIT, nullptr, 0, 0);
  InstallPopup(panel);
  return 0;
}

int toggle_abgang_aktiv(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Goes through all rows instead of looking up the clicked one, so the rows' switches can share
  // this handler. The name is not dimmed in an inactive row.
  for (int n = 1; n <= kFeederCount; n++) {
    int active = 0;
    GetCtrlVal(panel, FeederRowControl(n, kFeederColActive), &active);
    for (int slot : {kFeederColDescription, kFeederColUnit, kFeederColPhases})
      SetCtrlAttribute(panel, FeederRowControl(n, slot), ATTR_DIMMED, active ? 0 : 1);
  }
  return 0;
}

static int right_edge(int panel, int control) {
  int left = 0, width = 0;
  GetCtrlAttribute(panel, control, ATTR_LEFT, &left);
  GetCtrlAttribute(panel, control, ATTR_WIDTH, &width);
  return left + width;
}

int change_unit(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int units = 0;
  GetCtrlVal(panel, control, &units);
  for (int n = 1; n <= kFeederCount; n++)
    SetCtrlAttribute(panel, FeederRowControl(n, kFeederColUnit), ATTR_VISIBLE, units ? 1 : 0);
  // The right edge of the last column shown; the phase buttons take that place when units are
  // hidden.
  int reference = right_edge(panel, FeederRowControl(1, units ? kFeederColUnit : kFeederColPhases));
  int okWidth = 0;
  GetCtrlAttribute(panel, kFeederOK, ATTR_WIDTH, &okWidth);
  SetCtrlAttribute(panel, kFeederOK, ATTR_LEFT, reference - okWidth);
  // Assumes Cancel is as wide as OK, with a gap of 10: edge 500 and width 80 put OK at 420, Cancel
  // at 330 and make the panel 512 wide.
  SetCtrlAttribute(panel, kFeederCancel, ATTR_LEFT, reference - 2 * okWidth - 10);
  SetPanelAttribute(panel, ATTR_WIDTH, reference + 12);
  return 0;
}

int Abgang_Panel_Close_Proc_M4(void) {
  int panel = abgangm4;
  for (int n = 1; n <= kFeederCount; n++) {
    char key[40];
    int active = 0;
    GetCtrlVal(panel, FeederRowControl(n, kFeederColActive), &active);
    std::snprintf(key, sizeof key, "Aktiv%d", n);
    put_int(key, 1, &active);
    std::snprintf(key, sizeof key, "Abgang%d", n);
    store_joined(key, panel, FeederRowControl(n, kFeederColName), FeederRowControl(n, kFeederColDescription));
    // Stored also while units are switched off: switching them on shows them again.
    std::snprintf(key, sizeof key, "Unit%d", n);
    store_text(key, field_text(panel, FeederRowControl(n, kFeederColUnit)));
  }
  int units = 0;
  GetCtrlVal(panel, kFeederUnitSwitch, &units);
  put_int("Einheit", 1, &units);
  // Only now, as discarding destroys the controls read above.
  RemovePopup(0);
  DiscardPanel(panel);
  abgangm4 = 0;
  return 0;
}

int name_3_phase(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int feeder = 0;
  for (int n = 1; n <= kFeederCount; n++)
    if (control == FeederRowControl(n, kFeederColPhases)) feeder = n;
  if (feeder == 0) return 0;
  int dialog = LoadPanel(0, kFeederFile, kPhasePanel);
  if (dialog < 0) return 0;
  // Set only after the dialog has loaded, because close_panel_name builds its keys from it.
  m_AbgangPhaseNr = feeder;
  g_phasePanel = dialog;
  for (int p = 1; p <= 3; p++) {
    show_cut(dialog, phase_control(p, 0), Phase_Name(feeder, p), kFeederNameMax);
    show_cut(dialog, phase_control(p, 1), Phase_Beschreibung(feeder, p), kFeederDescriptionMax);
  }
  SetPanelAttribute(dialog, ATTR_TITLE, LRST(0.010f));
  SetCtrlAttribute(dialog, kPhaseOK, ATTR_LABEL_TEXT, LRST(0.011f));
  SetCtrlAttribute(dialog, kPhaseCancel, ATTR_LABEL_TEXT, LRST(0.012f));
  SetCtrlVal(dialog, kPhaseHeading1, LRST(0.013f));
  SetCtrlVal(dialog, kPhaseHeading1 + 1, LRST(0.014f));
  SetPanelAttribute(dialog, ATTR_CLOSE_CTRL, kPhaseCancel);
  int panelTop = 0, panelLeft = 0, fieldTop = 0, fieldLeft = 0;
  GetPanelAttribute(panel, ATTR_TOP, &panelTop);
  GetPanelAttribute(panel, ATTR_LEFT, &panelLeft);
  GetCtrlAttribute(panel, FeederRowControl(feeder, kFeederColDescription), ATTR_TOP, &fieldTop);
  GetCtrlAttribute(panel, FeederRowControl(feeder, kFeederColDescription), ATTR_LEFT, &fieldLeft);
  // Control positions are relative to their panel, so the panel's own position is added: panel top
  // 100 and field top 60 put the dialog at 140, beside the clicked row.
  SetPanelAttribute(dialog, ATTR_TOP, panelTop + fieldTop - 20);
  SetPanelAttribute(dialog, ATTR_LEFT, panelLeft + fieldLeft + 50);
  InstallPopup(dialog);
  return 0;
}

static void discard_phase_dialog(int dialog) {
  // 0 removes just the topmost popup, here the dialog, and leaves the feeder panel installed below
  // it.
  RemovePopup(0);
  DiscardPanel(dialog);
  if (dialog == g_phasePanel) g_phasePanel = 0;
}

int close_panel_name(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  for (int p = 1; p <= 3; p++) {
    char key[40];
    std::snprintf(key, sizeof key, "Abgang%dPhase%d", m_AbgangPhaseNr, p);
    store_joined(key, panel, phase_control(p, 0), phase_control(p, 1));
  }
  discard_phase_dialog(panel);
  return 0;
}

int quit_panel_name(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) discard_phase_dialog(panel);
  return 0;
}

// Ignores the panel passed in; the closing function works on abgangm4.
int AbgangPanClose_M4(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) Abgang_Panel_Close_Proc_M4();
  return 0;
}

int AbgangPanCancel_M4(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  RemovePopup(0);
  DiscardPanel(panel);
  if (panel == abgangm4) abgangm4 = 0;
  return 0;
}

// Forgets the handles without discarding any panel still open.
void Feeders_ResetForTests(void) {
  abgangm4 = 0;
  m_AbgangPhaseNr = 0;
  g_phasePanel = 0;
}

void Feeders_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(toggle_abgang_aktiv), CVI_CTRL_CALLBACK(change_unit),      CVI_CTRL_CALLBACK(name_3_phase),
      CVI_CTRL_CALLBACK(close_panel_name),    CVI_CTRL_CALLBACK(quit_panel_name),  CVI_CTRL_CALLBACK(AbgangPanClose_M4),
      CVI_CTRL_CALLBACK(AbgangPanCancel_M4)};
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
