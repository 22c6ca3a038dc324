/*
 * Switches the panel between times and points and arranges its controls for the instrument
 * generation. The two option callbacks set the option pair, then have SichtbarkeitUmschalten
 * choose the fields, EinheitBeschriften write the units and place_trn_units move the transient
 * units. The mode is held in the option controls themselves, so refreshVisibility can apply it
 * again after another setting has changed. Both generations share one panel: controls that one of
 * them does not use are hidden or moved past the right edge.
 */
#include "recording_layout.h"

#include <cstdio>
#include <initializer_list>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "instrument_type.h"
#include "recording_resources.h"
#include "recording_rules.h"
#include "shell/control_layout.h"
#include "shell/messages.h"

namespace {

// Sets every listed control to the same state. Later calls override earlier ones, which
// SichtbarkeitUmschalten relies on.
void show(int panel, std::initializer_list<int> controls, int visible) {
  for (int control : controls) SetCtrlAttribute(panel, control, ATTR_VISIBLE, visible);
}

int ctrl_int(int panel, int control, int attribute) {
  int v = 0;
  GetCtrlAttribute(panel, control, attribute, &v);
  return v;
}

// Only for controls whose data type is int, such as the options and check boxes, because
// GetCtrlVal stores through an untyped pointer.
int ctrl_val(int panel, int control) {
  int v = 0;
  GetCtrlVal(panel, control, &v);
  return v;
}

// A unit text is at most 11 characters.
void set_unit(int panel, std::initializer_list<int> labels, float message) {
  char unit[12];
  std::snprintf(unit, sizeof unit, "%s", LRST(message));
  for (int label : labels) SetCtrlVal(panel, label, unit);
}

// The transient units follow the fields the display shows.
void place_trn_units(int panel, int pretriggerField, int recTimeField) {
  const struct {
    int label, field;
  } pairs[] = {{kRecUnitTrnPretrigger, pretriggerField}, {kRecUnitTrnRecTime, recTimeField}};
  // The unit starts 3 pixels after the field: a field at 200 that is 80 wide puts its unit at 283.
  for (const auto &p : pairs)
    SetCtrlAttribute(panel, p.label, ATTR_LEFT, ctrl_int(panel, p.field, ATTR_LEFT) + ctrl_int(panel, p.field, ATTR_WIDTH) + 3);
}

bool second_generation() { return g_recordingSettings.deviceType == kInstrumentSecondGeneration; }

}  // namespace

int RecMode_OptionDisplayTime(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Both options are written whatever state the click left them in, so exactly one is on
  // afterwards.
  SetCtrlVal(panel, kRecOptionPoints, 0);
  SetCtrlVal(panel, kRecOptionTime, 1);
  SichtbarkeitUmschalten(panel, 1);
  EinheitBeschriften(panel, 0);
  // The time fields and the points fields may differ in position and width, so the units are
  // placed anew at each switch.
  place_trn_units(panel, kRecTrnBase + kRecPretrigger, kRecTrnBase + kRecRecTime);
  return 0;
}

int RecMode_OptionDisplayPoints(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetCtrlVal(panel, kRecOptionTime, 0);
  SetCtrlVal(panel, kRecOptionPoints, 1);
  // The two flags run in opposite directions: 0 here means not time mode, while 1 in the next call
  // means points mode.
  SichtbarkeitUmschalten(panel, 0);
  EinheitBeschriften(panel, 1);
  place_trn_units(panel, kRecTrnBase + kRecPretriggerPoints, kRecTrnBase + kRecCount);
  return 0;
}

// Works from general to particular: first the fields of both modes, then the choice between lists
// and numeric intervals, and last the continuous boxes, which hide again what was shown before.
// Changing this order would bring hidden fields back.
void SichtbarkeitUmschalten(int panel, int timeMode) {
  const int time = timeMode ? 1 : 0, points = timeMode ? 0 : 1;
  show(panel,
       {kRecRmsBase + kRecCount, kRecRmsBase + kRecPretriggerPoints, kRecHarmBase + kRecCount,
        kRecHarmBase + kRecPretriggerPoints, kRecRndBase + kRecCount, kRecRndBase + kRecPretriggerPoints,
        kRecOszBase + kRecCount, kRecOszBase + kRecPretriggerPoints, kRecTrnBase + kRecCount,
        kRecTrnBase + kRecPretriggerPoints, kRecRmsBase + kRecIntervalPoints, kRecRndBase + kRecIntervalPoints,
        kRecFreePoints},
       points);
  show(panel,
       {kRecRmsBase + kRecRecTime, kRecRmsBase + kRecPretrigger, kRecHarmBase + kRecRecTime,
        kRecHarmBase + kRecPretrigger, kRecRndBase + kRecRecTime, kRecRndBase + kRecPretrigger,
        kRecOszBase + kRecRecTime, kRecOszBase + kRecPretrigger, kRecTrnBase + kRecRecTime,
        kRecTrnBase + kRecPretrigger, kRecRndBase + kRecInterval, kRecFreeMinutes},
       time);
  // These belong to both modes. They are switched on at every call so that they return once a
  // continuous box has been cleared.
  show(panel,
       {kRecRmsBase + kRecHoldOff, kRecHarmBase + kRecHoldOff, kRecRmsBase + kRecMemoryText,
        kRecHarmBase + kRecMemoryText, kRecUnitRmsInterval, kRecUnitRmsPretrigger, kRecUnitRmsRecTime,
        kRecUnitRmsHoldOff, kRecUnitHarmInterval, kRecUnitHarmPretrigger, kRecUnitHarmRecTime, kRecUnitHarmHoldOff},
       1);
  const std::initializer_list<int> fields = {kRecRmsBase + kRecInterval, kRecHarmBase + kRecInterval,
                                             kRecRndBase + kRecInterval};
  const std::initializer_list<int> lists = {kRecRmsBase + kRecList, kRecHarmBase + kRecList, kRecRndBase + kRecList};
  // Without the second generation the intervals are typed, so the numeric fields follow the mode
  // and the lists stay hidden. The return also keeps the continuous boxes from having any effect.
  if (!second_generation()) {
    show(panel, fields, time);
    show(panel, lists, 0);
    return;
  }
  // Overrides the RND interval field shown above, since the lists take the place of all three
  // numeric fields here.
  show(panel, fields, 0);
  show(panel, lists, time);
  show(panel, {kRecFreeSeconds, kRecUnitSeconds}, time);
  // Continuous recording has no triggered records to set.
  if (ctrl_val(panel, kRecContinuousRms))
    show(panel,
         {kRecRmsBase + kRecPretrigger, kRecRmsBase + kRecPretriggerPoints, kRecRmsBase + kRecRecTime,
          kRecRmsBase + kRecCount, kRecRmsBase + kRecHoldOff, kRecRmsBase + kRecMemoryText, kRecUnitRmsPretrigger,
          kRecUnitRmsRecTime, kRecUnitRmsHoldOff},
         0);
  // In time mode the harmonics recording time was switched on above and goes off again here; with
  // the box clear it stays visible.
  if (ctrl_val(panel, kRecContinuousHarm))
    show(panel,
         {kRecHarmBase + kRecPretrigger, kRecHarmBase + kRecPretriggerPoints, kRecHarmBase + kRecRecTime,
          kRecHarmBase + kRecCount, kRecHarmBase + kRecHoldOff, kRecHarmBase + kRecMemoryText,
          kRecUnitHarmPretrigger, kRecUnitHarmRecTime, kRecUnitHarmHoldOff},
         0);
}

// Applies the current mode again without changing it; unit texts and their positions stay as they
// are.
void refreshVisibility(int panel) { SichtbarkeitUmschalten(panel, ctrl_val(panel, kRecOptionTime)); }

void EinheitBeschriften(int panel, int pointsMode) {
  // Hold-off has no points field, so its unit is the same in both modes.
  set_unit(panel,
           {kRecUnitRmsHoldOff, kRecUnitHarmHoldOff, kRecUnitRndHoldOff, kRecUnitOszHoldOff, kRecUnitTrnHoldOff,
            kRecUnitSeconds},
           15.014f);
  set_unit(panel,
           {kRecUnitRmsPretrigger, kRecUnitRmsRecTime, kRecUnitHarmPretrigger, kRecUnitHarmRecTime,
            kRecUnitRndPretrigger, kRecUnitRndRecTime, kRecUnitOszPretrigger, kRecUnitOszRecTime},
           pointsMode ? 15.019f : 15.014f);
  // The interval fields hold milliseconds, so they cannot share the time unit of the recording
  // times above. The transient fields take the same pair of messages.
  set_unit(panel,
           {kRecUnitRmsInterval, kRecUnitHarmInterval, kRecUnitRndInterval, kRecUnitTrnPretrigger,
            kRecUnitTrnRecTime},
           pointsMode ? 15.026f : 15.018f);
  set_unit(panel, {kRecUnitMinutes}, pointsMode ? 15.026f : 15.016f);
}

// Leaves the units worded for time mode, so a panel in points mode needs EinheitBeschriften with 1
// afterwards.
void Aufz_Panel_SetTexts(int panel) {
  SetPanelAttribute(panel, ATTR_TITLE, LRST(15.001f));
  const struct {
    int control;
    float message;
  } labels[] = {{kRecOptionTime, 15.011f}, {kRecOptionPoints, 15.012f}, {kRecContinuousRms, 15.048f},
                {kRecContinuousHarm, 15.047f}},
    texts[] = {{100, 15.002f}, {101, 15.003f}, {102, 15.004f}, {103, 15.005f}, {104, 15.006f}, {105, 15.007f},
               {106, 15.020f}, {107, 15.021f}, {108, 15.022f}, {109, 15.023f}, {110, 15.025f}, {111, 15.033f},
               {112, 15.034f}, {113, 15.035f}, {114, 15.036f}, {115, 15.037f}, {116, 15.040f}, {117, 15.041f},
               {118, 15.043f}, {119, 15.044f}, {123, 15.045f}, {121, 15.046f},
               // the kHz units of the two sample frequencies and the memory note
               {120, 15.038f}, {122, 15.039f}, {124, 15.049f}};
  // Options and check boxes carry their words in the label attribute, while the words of a text
  // control are its value.
  for (const auto &l : labels) SetCtrlAttribute(panel, l.control, ATTR_LABEL_TEXT, LRST(l.message));
  for (const auto &t : texts) SetCtrlVal(panel, t.control, LRST(t.message));
  EinheitBeschriften(panel, 0);
}

void Aufz_Panel_PositionControls(int panel, int type) {
  if (type == kInstrumentSecondGeneration) {
    // The width is also used to put controls out of sight: at panelWidth + 20 they lie beyond the
    // right edge, even when SichtbarkeitUmschalten makes the RMS and harmonics memory texts
    // visible.
    int panelWidth = 0;
    GetPanelAttribute(panel, ATTR_WIDTH, &panelWidth);
    // Each frame ends 114 pixels before the panel's right edge: on a panel 800 wide, a frame at 10
    // becomes 676 wide and ends at 686.
    for (int frame : {kRecFrameTable, kRecFramePicture, kRecFrameContinuous})
      SetCtrlAttribute(panel, frame, ATTR_WIDTH, panelWidth - ctrl_int(panel, frame, ATTR_LEFT) - 114);
    // The second generation shows no memory estimates here.
    for (int control : {kRecRmsBase + kRecMemoryText, kRecHarmBase + kRecMemoryText, kRecRndBase + kRecMemoryText,
                        kRecOszBase + kRecMemoryText, kRecTrnBase + kRecMemoryText, int(kRecFreeMemoryText),
                        int(kRecTextMemoryHead), int(kRecTextMemoryHead2), int(kRecTextMemoryHead3)})
      SetCtrlAttribute(panel, control, ATTR_LEFT, panelWidth + 20);
    // Each list takes the top left corner of its numeric field, which works because the second
    // generation shows only the list.
    for (int base : {kRecRmsBase, kRecHarmBase, kRecRndBase}) {
      SetCtrlAttribute(panel, base + kRecList, ATTR_LEFT, ctrl_int(panel, base + kRecInterval, ATTR_LEFT));
      SetCtrlAttribute(panel, base + kRecList, ATTR_TOP, ctrl_int(panel, base + kRecInterval, ATTR_TOP));
    }
  }
  CheckBoxenPositionieren(panel, kRecTextDisplay, kRecOptionTime, kRecOptionPoints, -1, -1, 15, 5);
  // The other pictures are placed relative to the delay picture. They can share its spot because
  // AufzPanel_DispRecPic shows at most one of them.
  for (int picture : {kRecPictureLongDelay, kRecPicturePretrigger, kRecPictureContinuous})
    ControlsUebereinanderPositionieren(panel, kRecPictureDelay, picture, 0, 0);
  CheckBoxenPositionieren(panel, kRecContinuousRms, kRecContinuousHarm, -1, -1, -1, 15, 5);
}

void Aufz_Panel_HideControls(int panel, int type) {
  // SichtbarkeitUmschalten shows the seconds field and its unit only on the second generation and
  // does not touch the other controls listed here, so it will not undo this hiding.
  if (type != kInstrumentFirstGeneration) return;
  show(panel,
       {kRecContinuousRms, kRecContinuousHarm, kRecFreeSeconds, kRecUnitSeconds, kRecFrameContinuous,
        kRecTextContinuous},
       0);
}

// The first generation enters fractions of a minute in one field, with two decimals and at least
// 1. The second shows whole minutes and has a seconds field beside them. Any other type keeps the
// format of the panel.
void Aufz_Panel_SetValues(int panel, int type, int fsn) {
  if (type == kInstrumentFirstGeneration) {
    SetCtrlAttribute(panel, kRecFreeMinutes, ATTR_PRECISION, 2);
    SetCtrlAttribute(panel, kRecFreeMinutes, ATTR_MIN_VALUE, 1.0);
  } else if (type == kInstrumentSecondGeneration) {
    SetCtrlAttribute(panel, kRecFreeMinutes, ATTR_PRECISION, 0);
  }
  // Shown in kHz: an fsn of 6400 appears as 6.4.
  SetCtrlVal(panel, kRecOszSampleFreq, fsn / 1000.0);
}

void RecordingLayout_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {CVI_CTRL_CALLBACK(RecMode_OptionDisplayTime),
                                           CVI_CTRL_CALLBACK(RecMode_OptionDisplayPoints)};
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
