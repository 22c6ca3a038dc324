/*
 * Shows one kind of event at a time on the RMS and waveform pages, whose kinds keep their fields
 * stacked in the same place, and serves the activity LEDs and the harmonics page. The tables of
 * kinds tie a button to its marker, fields and description texts; a press dims all kinds, then
 * brings the chosen one forward with its texts. On the waveform page that step also settles the
 * phase-to-phase controls, the slope controls and the units. LED colours are worked out from the
 * fields' contents, independently of the kind chosen.
 */
#include "trigger_events.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "cvi_graph.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "harmonic_level_editor.h"
#include "shell/control_layout.h"
#include "shell/messages.h"
#include "trigger_fields.h"
#include "trigger_harmonics.h"
#include "trigger_panel.h"

enum { kNoControl = 0 };

// One event kind: its button, marker, LED, fields and description texts.
struct EventKind {
  int button, marker, led;
  // The first control of a consecutive run: kRmsHigh with a count of 12 stands for kRmsHigh to
  // kRmsHigh + 11. pp starts a run in the same way.
  int channels, channelCount;  // the channel fields
  int pp;                      // the phase-to-phase fields (6), or none
  float description1, description2;
};

// RMS kinds in button order: high limit, low limit, change.
static const EventKind kRmsKinds[] = {
    {kRmsEventHigh, kRmsMarkHigh, kRmsLedHigh, kRmsHigh, 12, kRmsHighPP, 69.040f, 69.041f},
    {kRmsEventLow, kRmsMarkLow, kRmsLedLow, kRmsLow, 12, kRmsLowPP, 69.038f, 69.039f},
    {kRmsEventChange, kRmsMarkChange, kRmsLedChange, kRmsChange, 12, kRmsChangePP, 69.065f, 69.066f},
};
// Waveform kinds in button order: level, sine, peak, phase, curve.
static const EventKind kOszKinds[] = {
    {kOszEventFirst + kOszKindLevel, kOszMarkFirst + kOszKindLevel, kOszLedFirst + kOszKindLevel, kOszLevel, 8,
     kNoControl, 69.092f, 69.093f},
    {kOszEventFirst + kOszKindSine, kOszMarkFirst + kOszKindSine, kOszLedFirst + kOszKindSine, kOszSine, 8,
     kNoControl, 69.094f, 69.095f},
    {kOszEventFirst + kOszKindPeak, kOszMarkFirst + kOszKindPeak, kOszLedFirst + kOszKindPeak, kOszPeak, 8,
     kOszPeakPP, 69.096f, 69.097f},
    {kOszEventFirst + kOszKindPhase, kOszMarkFirst + kOszKindPhase, kOszLedFirst + kOszKindPhase, kOszPhase, 8,
     kNoControl, 69.106f, 69.107f},
    {kOszEventFirst + kOszKindCurve, kOszMarkFirst + kOszKindCurve, kOszLedFirst + kOszKindCurve, kOszCurve, 8,
     kOszCurvePP, 69.108f, 69.109f},
};

static int g_rmsChosen = kRmsEventHigh;
static int g_oszChosen = kOszEventFirst + kOszKindLevel;
// Last mode of voltage (0) and current (1). -1 equals neither percent (0) nor absolute (1), so the
// first switch counts as a change.
static int g_relAbsMode[2] = {-1, -1};

int TriggerEvents_ChosenRmsButton(void) { return g_rmsChosen; }
int TriggerEvents_ChosenOsziButton(void) { return g_oszChosen; }

void TriggerEvents_ResetForTests(void) {
  g_rmsChosen = kRmsEventHigh;
  g_oszChosen = kOszEventFirst + kOszKindLevel;
  g_relAbsMode[0] = g_relAbsMode[1] = -1;
}

template <size_t N>
static const EventKind *kind_of(const EventKind (&kinds)[N], int button) {
  for (const EventKind &k : kinds)
    if (k.button == button) return &k;
  return nullptr;
}

// The callers pass flag 0 for the chosen kind and 1 for the rest. Marker, channel fields and
// phase-to-phase fields must change together, as they share their places with those of the other
// kinds.
static void front_or_dim(int page, const EventKind &kind, int flag) {
  EnableAndSetZPlanePosition(page, kind.marker, flag);
  for (int e = 0; e < kind.channelCount; e++) EnableAndSetZPlanePosition(page, kind.channels + e, flag);
  if (kind.pp != kNoControl)
    for (int e = 0; e < 6; e++) EnableAndSetZPlanePosition(page, kind.pp + e, flag);
}

// ---- Stacking (once, at opening).

void TriggerEvents_StackRms(int page) {
  // The low limit field is the partner in both calls, so the three kinds come to share one place
  // per channel.
  for (int e = 0; e < 12; e++) {
    ControlsUebereinanderPositionieren(page, kRmsLow + e, kRmsHigh + e, 1, 0);
    ControlsUebereinanderPositionieren(page, kRmsLow + e, kRmsChange + e, 1, 0);
  }
  for (int e = 0; e < 6; e++) {
    ControlsUebereinanderPositionieren(page, kRmsLowPP + e, kRmsHighPP + e, 1, 0);
    ControlsUebereinanderPositionieren(page, kRmsLowPP + e, kRmsChangePP + e, 1, 0);
  }
  ControlsUebereinanderPositionieren(page, kRmsMarkLow, kRmsMarkHigh, 1, 0);
  ControlsUebereinanderPositionieren(page, kRmsMarkLow, kRmsMarkChange, 1, 0);
}

void TriggerEvents_StackOszi(int page) {
  for (int e = 0; e < 8; e++)
    for (int first : {kOszSine, kOszPeak, kOszPhase, kOszCurve})
      ControlsUebereinanderPositionieren(page, kOszLevel + e, first + e, 1, 0);
  for (int e = 0; e < 6; e++) ControlsUebereinanderPositionieren(page, kOszPeakPP + e, kOszCurvePP + e, 1, 0);
  for (int k = 1; k < kOszKindCount; k++)
    ControlsUebereinanderPositionieren(page, kOszMarkFirst, kOszMarkFirst + k, 1, 0);
}

// ---- RMS page.

void SwitchRMSPanelTriggerEvent_A(int page, int eventButton, int flag) {
  const EventKind *kind = kind_of(kRmsKinds, eventButton);
  if (!kind) return;
  // Flag 0 also moves the buttons, the remembered choice and the texts; any other flag just dims
  // the kind's fields.
  if (flag == 0) {
    // Clearing all and then setting one makes the buttons act as a radio group. A press on the
    // chosen button, which CVI toggles off, leaves it at 1 as well.
    for (const EventKind &k : kRmsKinds) SetCtrlVal(page, k.button, 0);
    SetCtrlVal(page, eventButton, 1);
    g_rmsChosen = eventButton;
    SetCtrlVal(page, kRmsDescription1, LRST(kind->description1));
    SetCtrlVal(page, kRmsDescription2, LRST(kind->description2));
  }
  front_or_dim(page, *kind, flag);
}

void SwitchRMSPanelTriggerEvent(int page, int eventButton) {
  // All kinds are dimmed first, the chosen one too, and it is brought forward last so that nothing
  // dimmed later ends up over it.
  for (const EventKind &k : kRmsKinds) SwitchRMSPanelTriggerEvent_A(page, k.button, 1);
  SwitchRMSPanelTriggerEvent_A(page, eventButton, 0);
}

static int rms_button(int panel, int control, int event) {
  if (event == EVENT_COMMIT) SwitchRMSPanelTriggerEvent(panel, control);
  return 0;
}

int Trigger_RmsHighLimit(int panel, int control, int event, void *, int, int) { return rms_button(panel, control, event); }
int Trigger_RmsLowLimit(int panel, int control, int event, void *, int, int) { return rms_button(panel, control, event); }
int Trigger_RmsChange(int panel, int control, int event, void *, int, int) { return rms_button(panel, control, event); }

// ---- Waveform page.

static bool second_system(void) { return messystemflag == 1 || messystemflag == 3; }

void OsziPanel_VerketteteSpannungen_EinAusBlenden(int showFirst, int showSecond) {
  int page = TrigPanel_Handle(kTrigWaveformPage);
  if (!page) return;
  auto show = [page](int control, int on) { SetCtrlAttribute(page, control, ATTR_VISIBLE, on ? 1 : 0); };
  // Offsets 0 to 2 are the first system, 3 to 5 the second. Peak and curve fields are shown or
  // hidden alike; which of them lies in front is left to front_or_dim.
  for (int e = 0; e < 3; e++) {
    show(kOszPeakPP + e, showFirst);
    show(kOszCurvePP + e, showFirst);
    show(kOszUnitPP1 + e, showFirst);
    show(kOszPP1ColumnFirst + e, showFirst);
    show(kOszPeakPP + 3 + e, showSecond);
    show(kOszCurvePP + 3 + e, showSecond);
    show(kOszUnitPP2 + e, showSecond);
  }
  // Each system's row text beside its fields and its caption go with them.
  show(kOszTextFirst + 2, showFirst);
  show(kOszPP1Caption, showFirst);
  show(kOszPPFrame, showFirst);
  show(kOszText4, showSecond);
  show(kOszPP2Caption, showSecond);
}

void SwitchOsziPanelTriggerEvent_A(int page, int eventButton, int flag) {
  const EventKind *kind = kind_of(kOszKinds, eventButton);
  if (!kind) return;
  if (flag != 0) {
    front_or_dim(page, *kind, flag);
    return;
  }
  for (const EventKind &k : kOszKinds) SetCtrlVal(page, k.button, 0);
  SetCtrlVal(page, eventButton, 1);
  g_oszChosen = eventButton;
  SetCtrlVal(page, kOszDescription1, LRST(kind->description1));
  SetCtrlVal(page, kOszDescription2, LRST(kind->description2));
  // Level gives (0, 0); peak gives (1, 0) in system 0 and (1, 1) in system 3.
  if (kind->pp == kNoControl)
    OsziPanel_VerketteteSpannungen_EinAusBlenden(0, 0);
  else
    OsziPanel_VerketteteSpannungen_EinAusBlenden(1, second_system() ? 1 : 0);
  front_or_dim(page, *kind, 0);
  bool level = eventButton == kOszEventFirst + kOszKindLevel;
  for (int e = 0; e < 8; e++) SetCtrlAttribute(page, kOszSlope + e, ATTR_VISIBLE, level ? 1 : 0);
  // The unit texts depend on the kind, degrees for phase, so the captions are written again after
  // each switch.
  PanelOsziTriggerBeschriften(page, eventButton);
}

void SwitchOsziPanelTriggerEvent(int page, int eventButton) {
  for (const EventKind &k : kOszKinds) SwitchOsziPanelTriggerEvent_A(page, k.button, 1);
  SwitchOsziPanelTriggerEvent_A(page, eventButton, 0);
}

static int osz_button(int panel, int control, int event) {
  if (event == EVENT_COMMIT) SwitchOsziPanelTriggerEvent(panel, control);
  return 0;
}

int Trigger_OszPegel(int panel, int control, int event, void *, int, int) { return osz_button(panel, control, event); }
int Trigger_OszSinus(int panel, int control, int event, void *, int, int) { return osz_button(panel, control, event); }
int Trigger_OszMax(int panel, int control, int event, void *, int, int) { return osz_button(panel, control, event); }
int Trigger_OszPhase(int panel, int control, int event, void *, int, int) { return osz_button(panel, control, event); }
int Trigger_OszKurve(int panel, int control, int event, void *, int, int) { return osz_button(panel, control, event); }

// ---- Activity LEDs.

// The fields of a LED's group in walking order: first..first+count-1 runs.
struct FieldRun {
  int first, count;
};
struct LedGroup {
  // Control numbers are unique within one panel, so the LED number alone does not identify a
  // group.
  TriggerPanelResource page;
  int led;
  // RMS groups walk channels 0 to 7, then the six phase-to-phase fields, then channels 8 to 11. A
  // run with count 0 is skipped by the loop.
  FieldRun runs[3];
};
static const LedGroup kLedGroups[] = {
    {kTrigRmsPage, kRmsLedLow, {{kRmsLow, 8}, {kRmsLowPP, 6}, {kRmsLow + 8, 4}}},
    {kTrigRmsPage, kRmsLedHigh, {{kRmsHigh, 8}, {kRmsHighPP, 6}, {kRmsHigh + 8, 4}}},
    {kTrigRmsPage, kRmsLedChange, {{kRmsChange, 8}, {kRmsChangePP, 6}, {kRmsChange + 8, 4}}},
    {kTrigWaveformPage, kOszLedFirst + kOszKindLevel, {{kOszLevel, 8}, {0, 0}, {0, 0}}},
    {kTrigWaveformPage, kOszLedFirst + kOszKindSine, {{kOszSine, 8}, {0, 0}, {0, 0}}},
    {kTrigWaveformPage, kOszLedFirst + kOszKindPeak, {{kOszPeak, 8}, {kOszPeakPP, 6}, {0, 0}}},
    {kTrigWaveformPage, kOszLedFirst + kOszKindPhase, {{kOszPhase, 8}, {0, 0}, {0, 0}}},
    {kTrigWaveformPage, kOszLedFirst + kOszKindCurve, {{kOszCurve, 8}, {kOszCurvePP, 6}, {0, 0}}},
};

void CheckIfOneTriggerIsActive(int page, int led) {
  for (const LedGroup &group : kLedGroups) {
    if (group.led != led || TrigPanel_Handle(group.page) != page) continue;
    int counter = 0;
    bool active = false;
    for (const FieldRun &run : group.runs)
      for (int e = 0; e < run.count; e++) {
        if (!TriggerField_Record(page, run.first + e)) continue;
        // Set again for each field, so a value read earlier cannot pass for this one's.
        float value = kTrigOffMarker;
        ReadFloatValueFromEditField(&counter, &value, page, run.first + e);
        if (TriggerValueIsActive(value)) active = true;
      }
    int colour = active ? VAL_GREEN : VAL_RED;
    // Both colours are set, so the LED shows the result whatever its own value is.
    SetCtrlAttribute(page, led, ATTR_ON_COLOR, colour);
    SetCtrlAttribute(page, led, ATTR_OFF_COLOR, colour);
    return;
  }
}

void LedAktualisieren(void) {
  int rms = TrigPanel_Handle(kTrigRmsPage), osz = TrigPanel_Handle(kTrigWaveformPage);
  // Both pages have to be loaded; with one missing no LED is updated.
  if (!rms || !osz) return;
  for (int led : {kRmsLedLow, kRmsLedChange, kRmsLedHigh}) CheckIfOneTriggerIsActive(rms, led);
  for (int k = 0; k < kOszKindCount; k++) CheckIfOneTriggerIsActive(osz, kOszLedFirst + k);
}

// ---- Harmonics page: rel/abs and the level editor.

static void switch_rel_abs(int panel, int selector, int flag, int kind) {
  int graph = kind == 0 ? kHarmGraphU : kHarmGraphI;
  int absolute = 0;
  GetCtrlVal(panel, selector, &absolute);
  const std::string text = LRST(kind == 0 ? 69.201f : 69.202f);
  const char *unit = absolute ? (kind == 0 ? "V" : "A") : "%";
  std::string name;
  // Replaces each "#unit#" in the text. The search goes on 6 characters further, the length of the
  // mark, and in the source text, so an inserted unit is not searched again. A text "x #unit#" in
  // absolute voltage mode becomes "x V"; one without the mark is taken over whole.
  for (size_t from = 0;;) {
    size_t at = text.find("#unit#", from);
    name += text.substr(from, at == std::string::npos ? std::string::npos : at - from);
    if (at == std::string::npos) break;
    name += unit;
    from = at + 6;
  }
  // Cuts the name to 51 characters; min keeps resize from padding a shorter one.
  name.resize(std::min<size_t>(name.size(), 51));
  SetCtrlAttribute(panel, graph, ATTR_YNAME_VISIBLE, 1);
  SetCtrlAttribute(panel, graph, ATTR_YNAME, name.c_str());
  // With a nonzero flag, or when the mode is the one already shown, the cursor and the displayed
  // harmonic stay as they are.
  if (flag == 0 && absolute != g_relAbsMode[kind]) {
    int order = 2;
    GetCtrlVal(panel, kind == 0 ? kHarmOrderU : kHarmOrderI, &order);
    const float *levels = kind == 0 ? m_HarmTrgLevel_U : m_HarmTrgLevel_I;
    if (order >= 0 && order <= 50) SetGraphCursor(panel, graph, 1, order, levels[order]);
    DisplayCurrentHarm(order, kind);
  }
  // Stored last, as the comparison above needs the former mode.
  g_relAbsMode[kind] = absolute;
}

// eventData1 arrives as the flag, so a direct call with a nonzero value can change the axis name
// without moving the cursor.
int Oberschw_SwitchRelAbs_U(int panel, int control, int event, void *, int eventData1, int) {
  if (event == EVENT_COMMIT) switch_rel_abs(panel, control, eventData1, 0);
  return 0;
}

int Oberschw_SwitchRelAbs_I(int panel, int control, int event, void *, int eventData1, int) {
  if (event == EVENT_COMMIT) switch_rel_abs(panel, control, eventData1, 1);
  return 0;
}

static void edit_levels(int panel, int kind) {
  int absolute = 0;
  GetCtrlVal(panel, kind == 0 ? kHarmRelAbsU : kHarmRelAbsI, &absolute);
  // The editor is given the mode chosen in the ring; afterwards the graph becomes the active
  // control.
  LoadHarmonicsTriggerLevelEditor(kind, absolute);
  SetActiveCtrl(panel, kind == 0 ? kHarmGraphU : kHarmGraphI);
}

int Oberschw_EditTriggerLevel_U(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) edit_levels(panel, 0);
  return 0;
}

int Oberschw_EditTriggerLevel_I(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) edit_levels(panel, 1);
  return 0;
}
