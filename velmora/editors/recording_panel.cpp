/*
 * Loads the recording-mode panel from the current definition buffer, keeps its handle while it is
 * open, and hands the edited values to the store on OK. Aufz_Panel_Proc does the opening and the
 * reload: it prepares texts and lists, reads the definition into a Loaded record, shows that
 * record, then calls the field callbacks by hand so that the values are snapped by the same code
 * as user input. Closing works the other way round, from controls to a RecModeValues_t. The steps
 * share m_panel, m_holdOff and g_recordingSettings, and the callbacks and conversions read the
 * last of these, so it has to be set before they run.
 */
#include "recording_panel.h"

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "definition/interval_rounding.h"
#include "instrument_type.h"
#include "recording_fields.h"
#include "recording_layout.h"
#include "recording_resources.h"
#include "recording_rules.h"
#include "recording_store.h"
#include "shell/control_layout.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"
#include "trigger_fields.h"

namespace {

const char kPanelFile[] = "aufzeich.uir";
// Missing from definitions of recorders with one transient rate.
const char kSampleFreqKey[] = "Abtastfreq";
const int kDefaultSampleFreqKHz = 1000;
const float kDefaultRippleFreq = 187.3f;
const float kDefaultRndInterval2k = 0.2f;  // the list's first interval
const float kDefaultHarmInterval = 3.0f;
const double kOpenRange = 1e300;

// Handle of the open panel, 0 when there is none. It is set after a successful load and cleared by
// the panel's discard event; reload and store do nothing while it is 0.
int m_panel = 0;
// Hold-off times in seconds, refilled from the definition on each load and from the controls on
// OK, so they outlive the panel.
RecHoldOffs_t m_holdOff = {0, 0, 0, 0, 0};

// The fallback is put into the variable before the read and the result code is ignored, so a
// caller cannot tell a stored value from the fallback.
int int_key(const char *key, int fallback) {
  int v = fallback;
  get_int(key, 1, &v);
  return v;
}

// Undoes the dimming that an earlier load may have left on the control, which matters when Default
// reloads a panel that is already open.
void make_operable(int panel, int control) {
  SetCtrlAttribute(panel, control, ATTR_DIMMED, 0);
  SetCtrlAttribute(panel, control, ATTR_CTRL_MODE, VAL_HOT);
  SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, VAL_BLACK);
}

// The ranges and hold-off minimums of the last values shown must not clip
// the values loaded now; the rules run afterwards set them anew.
void open_ranges(int panel) {
  for (int base : {kRecRmsBase, kRecHarmBase, kRecRndBase, kRecOszBase, kRecTrnBase}) {
    for (int slot : {kRecPretrigger, kRecRecTime}) {
      SetCtrlAttribute(panel, base + slot, ATTR_MIN_VALUE, -kOpenRange);
      SetCtrlAttribute(panel, base + slot, ATTR_MAX_VALUE, kOpenRange);
    }
    // The minimum goes back to 0 because the recording-time rules raise it, for example to 6 s for
    // a 30 s recording, and a smaller stored hold-off must still fit.
    SetCtrlAttribute(panel, base + kRecHoldOff, ATTR_MIN_VALUE, 0.0);
  }
}

// The list item nearest to the value (ms) and its numeric field; without a
// matching item the field shows the value itself.
void select_interval(int panel, int base, double valueMs) {
  double chosen = valueMs;
  int index = -1;
  SetValueInListControl(panel, base + kRecList, valueMs, &chosen, &index);
  SetCtrlVal(panel, base + kRecInterval, chosen);
}

// Values between definition and controls. Names ending in S are seconds, the frequency is in kHz,
// and the other integers are counts of samples or intervals. Milliseconds and the displayed signs
// only arise in show_definition.
struct Loaded {
  float rmsAvgS = 0, rndIntS = 0, harmIntS = kDefaultHarmInterval;
  int meanInterval = 0, rndPoints = 0;
  int rmsCount = 0, harmCount = 0, rndCount = 0, oszCount = 0, trnCount = 0;
  float rmsRecS = 0, harmRecS = 0, rndRecS = 0, oszRecS = 0, trnRecS = 0;
  int rmsPre = 0, harmPre = 0, rndPre = 0, oszPre = 0, trnPre = 0;
  float rmsPreS = 0, harmPreS = 0, rndPreS = 0, oszPreS = 0, trnPreS = 0;
  int sampleFreqKHz = kDefaultSampleFreqKHz;
};

// Steps 8 to 12 of the opening: intervals, lengths and pretriggers as counts
// and times.
Loaded read_definition(int panel, int type, int fsn) {
  // Needs the interval lists filled and the ripple frequency read beforehand: the RMS average is
  // matched against the list, and the RND conversions use that frequency.
  const bool second = type == kInstrumentSecondGeneration;
  const float f = g_recordingSettings.rippleFreq;
  Loaded d;
  int abtast = kDefaultSampleFreqKHz * 1000;
  // The key holds Hz while the field shows kHz. On result 2 the default is put back after the
  // read, 1000 * 1000 = 1,000,000 Hz, which the division below turns into 1000 kHz.
  if (get_int(kSampleFreqKey, 1, &abtast) == 2) {
    dimm_int_all(panel, kRecTrnSampleFreq);  // shown, not in use
    abtast = kDefaultSampleFreqKHz * 1000;
  }
  d.sampleFreqKHz = abtast / 1000;
  if (d.sampleFreqKHz < kTrnMinSampleFreqKHz) d.sampleFreqKHz = kTrnMinSampleFreqKHz;
  const float trnHz = static_cast<float>(d.sampleFreqKHz * 1000);

  // The two intervals are read first, because their sample counts go into the conversions of
  // record lengths and pretriggers further down.
  get_convert_int("MeanInterval", 1, &d.meanInterval, &d.rmsAvgS, static_cast<float>(fsn), 0, 1);
  int rundInterval = 2048;
  get_convert_int("RundInterval", 1, &rundInterval, &d.rndIntS, f, 2048, 1);
  d.rndPoints = rundInterval;
  if (second) {
    double chosen = 0;
    int index = -1, count = 0;
    GetNumListItems(panel, kRecRmsBase + kRecList, &count);
    // The list's value is taken only if the returned number is below the item count. With an empty
    // list the count is 0, so a result of 0 or more leaves the average as the definition gave it.
    if (SetValueInListControl(panel, kRecRmsBase + kRecList, d.rmsAvgS * 1000.0, &chosen, &index) < count)
      d.rmsAvgS = static_cast<float>(chosen / 1000.0);
    float rnd2k = kDefaultRndInterval2k;
    get_float("RundInterval2k", 1, &rnd2k);
    d.rndIntS = rnd2k;
    // Samples per RND interval, for example 0.2 s * 10240 Hz = 2048. The range test comes before
    // the cast because converting an out-of-range double to int is undefined; a NaN fails the test
    // too and gives 0.
    double points = static_cast<double>(rnd2k) * fsn;
    d.rndPoints = points > 0 && points < 2147483647.0 ? static_cast<int>(points) : 0;  // a corrupt interval shows 0
    get_float("HarmInterval2k", 1, &d.harmIntS);
  }

  get_convert_int("NrOfTvs", 1, &d.harmCount, &d.harmRecS, 1.0f, 0, 3);
  get_convert_int("NrOfMeans", 1, &d.rmsCount, &d.rmsRecS, static_cast<float>(fsn), 0, d.meanInterval);
  get_convert_int("NrofRund", 1, &d.rndCount, &d.rndRecS, f, 0, rundInterval);
  get_convert_int("pointstodisc", 1, &d.oszCount, &d.oszRecS, static_cast<float>(fsn), 0, 1);
  get_convert_int("NrofTrans", 1, &d.trnCount, &d.trnRecS, trnHz, 0, 1);
  // On the second generation the times are rebuilt as count times interval, so that they agree
  // with the intervals taken above. With an RND interval of 0.2 s, a stored count of 150 gives 30
  // s. RND and harmonics have their own count keys here, while RMS keeps the count already read.
  if (second) {
    d.rmsRecS = d.rmsCount * d.rmsAvgS;
    d.rndCount = int_key("NrofRund2k", 0);
    d.rndRecS = d.rndCount * d.rndIntS;
    d.harmCount = int_key("NrOfHarm2k", 0);
    d.harmRecS = d.harmCount * d.harmIntS;
  }

  get_convert_int("HarmPostTrig", 1, &d.harmPre, &d.harmPreS, 1.0f, 0, 3);
  get_convert_int("RmsPostTrig", 1, &d.rmsPre, &d.rmsPreS, static_cast<float>(fsn), 0, d.meanInterval);
  get_convert_int("XtPostTrig", 1, &d.oszPre, &d.oszPreS, static_cast<float>(fsn), 0, 1);
  get_convert_int("RundPTrig", 1, &d.rndPre, &d.rndPreS, f, 0, rundInterval);
  get_convert_int("TransPTrig", 1, &d.trnPre, &d.trnPreS, trnHz, 0, 1);
  // Same scheme for the pretriggers: RMS keeps its count but gets its time from the matched
  // average, RND and harmonics replace both.
  if (second) {
    d.rmsPreS = d.rmsPre * d.rmsAvgS;
    d.rndPre = int_key("RundPTrig2k", 0);
    d.rndPreS = d.rndPre * d.rndIntS;
    d.harmPre = int_key("HarmPostTrig2k", 0);
    d.harmPreS = d.harmPre * d.harmIntS;
  }
  return d;
}

// Step 13: the fields. Pretriggers are shown with the sign of time (negative
// before the trigger), the transient one as a positive time before it.
void show_definition(int panel, int type, const Loaded &d) {
  // Has to come before the first value is set, otherwise limits left from the previous values
  // could still apply.
  open_ranges(panel);
  const struct {
    int control;
    float value;
  } holdOffs[] = {{kRecRmsBase, m_holdOff.rms}, {kRecHarmBase, m_holdOff.harm}, {kRecRndBase, m_holdOff.rnd},
                  {kRecOszBase, m_holdOff.osz}, {kRecTrnBase, m_holdOff.trn}};
  for (const auto &h : holdOffs) SetCtrlVal(panel, h.control + kRecHoldOff, static_cast<double>(h.value));
  // One row per record kind. The transient group is shown in milliseconds, hence the factor 1000:
  // 0.002 s becomes 2 ms. Subtracting from 0.0 gives a plain 0 for a zero pretrigger, where a
  // unary minus would give -0.0.
  const struct {
    int base;
    double recTime, pretrigger;
    int count, prePoints;
  } groups[] = {
      {kRecRmsBase, d.rmsRecS, 0.0 - d.rmsPreS, d.rmsCount, -d.rmsPre},
      {kRecHarmBase, d.harmRecS, 0.0 - d.harmPreS, d.harmCount, -d.harmPre},
      {kRecRndBase, d.rndRecS, 0.0 - d.rndPreS, d.rndCount, -d.rndPre},
      {kRecOszBase, d.oszRecS, 0.0 - d.oszPreS, d.oszCount, -d.oszPre},
      {kRecTrnBase, 1000.0 * d.trnRecS, 0.0 - 1000.0 * d.trnPreS, d.trnCount, -d.trnPre},
  };
  for (const auto &g : groups) {
    SetCtrlVal(panel, g.base + kRecRecTime, g.recTime);
    SetCtrlVal(panel, g.base + kRecPretrigger, g.pretrigger);
  }
  // The second generation picks its intervals from lists, so the nearest item is selected and
  // copied to the numeric field; the other types only have the field filled. Both are in
  // milliseconds, so 0.2 s appears as 200.
  if (type == kInstrumentSecondGeneration) {
    select_interval(panel, kRecRmsBase, 1000.0 * d.rmsAvgS);
    select_interval(panel, kRecRndBase, 1000.0 * d.rndIntS);
    select_interval(panel, kRecHarmBase, 1000.0 * d.harmIntS);
  } else {
    // The harmonics interval keeps the panel's 3 s.
    SetCtrlVal(panel, kRecRmsBase + kRecInterval, 1000.0 * d.rmsAvgS);
    SetCtrlVal(panel, kRecRndBase + kRecInterval, 1000.0 * d.rndIntS);
  }
  SetCtrlVal(panel, kRecTrnSampleFreq, d.sampleFreqKHz);
  for (const auto &g : groups) {
    SetCtrlVal(panel, g.base + kRecCount, g.count);
    SetCtrlVal(panel, g.base + kRecPretriggerPoints, g.prePoints);
  }
  SetCtrlVal(panel, kRecRmsBase + kRecIntervalPoints, d.meanInterval);
  SetCtrlVal(panel, kRecRndBase + kRecIntervalPoints, d.rndPoints);
}

void load_continuous(int panel, int type) {
  // Other device types get both boxes cleared, so no tick remains from an earlier load, and the
  // callbacks are not run.
  if (type != kInstrumentSecondGeneration) {
    SetCtrlVal(panel, kRecContinuousRms, 0);
    SetCtrlVal(panel, kRecContinuousHarm, 0);
    return;
  }
  SetCtrlVal(panel, kRecContinuousRms, int_key("RecRmsCont", 0));
  // Called by hand for its side effects: it refreshes the visibility and refills the lists for the
  // state of the box just set.
  RecMode_continuous_RMS(panel, kRecContinuousRms, EVENT_VAL_CHANGED, nullptr, 0, 0);
  SetCtrlVal(panel, kRecContinuousHarm, int_key("RecHarmCont", 0));
  RecMode_continuous_Harm(panel, kRecContinuousHarm, EVENT_VAL_CHANGED, nullptr, 0, 0);
}

void read_hold_offs(void) {
  get_float("HarmHoldOff", 1, &m_holdOff.harm);
  get_float("RmsHoldOff", 1, &m_holdOff.rms);
  get_float("XtHoldOff", 1, &m_holdOff.osz);
  // RND and transient start from 10 s before their keys are read. The other three go into the read
  // with whatever the last load or OK left in them.
  m_holdOff.rnd = 10.0f;
  get_float("RundHoldOff", 1, &m_holdOff.rnd);
  m_holdOff.trn = 10.0f;
  get_float("TransHoldOff", 1, &m_holdOff.trn);
}

void read_ripple_freq(void) {
  // Starts from the frequency in use. Result 2 selects 187.3 Hz, and the test below does the same
  // for zero, negative and NaN values.
  float f = g_recordingSettings.rippleFreq;
  if (get_float("RuMittfreq", 1, &f) == 2) f = kDefaultRippleFreq;
  // The RND interval counts periods of this frequency: never 0 Hz.
  g_recordingSettings.rippleFreq = f > 0 ? f : kDefaultRippleFreq;
}

// GetCtrlVal writes through an untyped pointer, so this may only be used on controls whose data
// type is double; integer() is the counterpart for int controls.
double dbl(int panel, int control) {
  double v = 0;
  GetCtrlVal(panel, control, &v);
  return v;
}

int integer(int panel, int control) {
  int v = 0;
  GetCtrlVal(panel, control, &v);
  return v;
}

// The selected value of a list, 0 for an empty one.
double list_value(int panel, int list) {
  int count = 0;
  GetNumListItems(panel, list, &count);
  return count > 0 ? dbl(panel, list) : 0.0;
}

}  // namespace

int Aufz_Panel_Proc(int flag) {
  // Opening and reloading share everything after this branch. A failed load returns before m_panel
  // is touched, and a reload without an open panel returns 0.
  if (flag == 0) {
    if (int open = PanelCollection_ExistPanel("RECMODES")) {
      SetActivePanel(open);
      return -1;
    }
    int loaded = MyLoadPanel(0, kPanelFile, kRecPanel, 0);
    if (loaded < 0) return loaded;
    m_panel = loaded;
  } else if (m_panel <= 0) {
    return 0;
  }
  const int panel = m_panel;
  const int type = Property_GetCorvanTypeForSettings();
  // Stored before any callback runs, because RecMode_continuous_RMS and the rounding rules take
  // the device type from here and not from a parameter.
  g_recordingSettings.deviceType = type;

  Aufz_Panel_SetTexts(panel);
  Aufz_Panel_PositionControls(panel, type);
  RecMode_OptionDisplayTime(panel, kRecOptionTime, EVENT_COMMIT, nullptr, 0, 0);  // always opens in times

  const int fsn = getNominalSampleFreq(type);
  g_recordingSettings.fsn = fsn;
  Aufz_Panel_SetValues(panel, type, fsn);
  // The lists must be filled before read_definition matches the stored RMS average against them.
  Aufz_Panel_FillLists(panel, type);
  Aufz_Panel_HideControls(panel, type);

  // Comes before read_definition because the continuous RMS callback refills the lists, and the
  // stored average has to be matched against the final items.
  load_continuous(panel, type);

  read_ripple_freq();
  // Must precede read_definition, which dims this field again when the definition has no sample
  // frequency in use; the other way round the dimming would be lost.
  make_operable(panel, kRecTrnSampleFreq);
  SetCtrlAttribute(panel, kRecRndBase + kRecHoldOff, ATTR_DIMMED, 0);
  SetCtrlAttribute(panel, kRecTrnBase + kRecHoldOff, ATTR_DIMMED, 0);
  read_hold_offs();

  Loaded d = read_definition(panel, type, fsn);
  FreeIntervalOpen_t free = RecModes_LoadFreeInterval(type);
  SetCtrlVal(panel, kRecFreeMinutes, free.minutes);
  SetCtrlVal(panel, kRecFreeSeconds, free.seconds);
  SetCtrlVal(panel, kRecFreePoints,
             convert_to_points(1.0f, static_cast<float>(60 * free.minutes + free.seconds), static_cast<float>(fsn), 0));
  show_definition(panel, type, d);

  // The stored intervals snapped to what the recorder records, with every
  // count that depends on them.
  NumericControl_SetIncrement(panel);
  // Runs after show_definition, since the callbacks are there to adjust the values now in the
  // fields. The second generation passes its list controls, the other types their numeric interval
  // fields.
  if (type == kInstrumentSecondGeneration) {
    RecMode_RMS_AveragingTime_Cv2(panel, kRecRmsBase + kRecList, EVENT_VAL_CHANGED, nullptr, 0, 0);
    RecMode_RND_AveragingTime_Cv2(panel, kRecRndBase + kRecList, EVENT_VAL_CHANGED, nullptr, 0, 0);
    RecMode_3SEC_AveragingTime_Cv2(panel, kRecHarmBase + kRecList, EVENT_VAL_CHANGED, nullptr, 0, 0);
  } else {
    RecMode_RMS_AveragingTime(panel, kRecRmsBase + kRecInterval, EVENT_VAL_CHANGED, nullptr, 0, 0);
    RecMode_RND_AveragingTime(panel, kRecRndBase + kRecInterval, EVENT_VAL_CHANGED, nullptr, 0, 0);
    RecMode_3SEC_AveragingTime(panel, kRecHarmBase + kRecInterval, EVENT_VAL_CHANGED, nullptr, 0, 0);
  }
  RecSetting_CalculateTimeString(panel);
  // A reload works on a panel that is already on the screen, so only opening displays it.
  if (flag == 0) MyDisplayPanel(panel, 0, 0, 0);
  return 0;
}

int Aufz_Panel_Close_Proc(void) {
  // Reads the controls, so the panel may be hidden but must not be discarded yet. The device type
  // is the one noted at the last load.
  const int panel = m_panel;
  if (panel <= 0) return 0;
  const int type = g_recordingSettings.deviceType;
  m_holdOff = {static_cast<float>(dbl(panel, kRecRmsBase + kRecHoldOff)),
               static_cast<float>(dbl(panel, kRecHarmBase + kRecHoldOff)),
               static_cast<float>(dbl(panel, kRecRndBase + kRecHoldOff)),
               static_cast<float>(dbl(panel, kRecOszBase + kRecHoldOff)),
               static_cast<float>(dbl(panel, kRecTrnBase + kRecHoldOff))};
  // Record lengths and pretriggers are taken from the count fields alone; the time fields are not
  // read. Code that changes a time must therefore update its count as well, or the change is not
  // stored.
  RecModeValues_t v{};
  v.rmsPoints = integer(panel, kRecRmsBase + kRecIntervalPoints);
  v.rmsCount = integer(panel, kRecRmsBase + kRecCount);
  v.rmsPrePoints = integer(panel, kRecRmsBase + kRecPretriggerPoints);
  v.harmCount = integer(panel, kRecHarmBase + kRecCount);
  v.harmPrePoints = integer(panel, kRecHarmBase + kRecPretriggerPoints);
  // An empty list yields 0 ms here, so the store has to accept 0 as an interval.
  v.harmIntervalMs = list_value(panel, kRecHarmBase + kRecList);
  v.rndPoints = integer(panel, kRecRndBase + kRecIntervalPoints);
  v.rndCount = integer(panel, kRecRndBase + kRecCount);
  v.rndPrePoints = integer(panel, kRecRndBase + kRecPretriggerPoints);
  v.rndIntervalMs = list_value(panel, kRecRndBase + kRecList);
  v.oszCount = integer(panel, kRecOszBase + kRecCount);
  v.oszPrePoints = integer(panel, kRecOszBase + kRecPretriggerPoints);
  v.trnSampleFreqKHz = integer(panel, kRecTrnSampleFreq);
  v.trnCount = integer(panel, kRecTrnBase + kRecCount);
  v.trnPrePoints = integer(panel, kRecTrnBase + kRecPretriggerPoints);
  v.freeMinutes = integer(panel, kRecFreeMinutes);
  v.freeSeconds = integer(panel, kRecFreeSeconds);
  v.continuousRms = integer(panel, kRecContinuousRms);
  v.continuousHarm = integer(panel, kRecContinuousHarm);
  v.rmsHoldOff = m_holdOff.rms;
  v.harmHoldOff = m_holdOff.harm;
  v.rndHoldOff = m_holdOff.rnd;
  v.oszHoldOff = m_holdOff.osz;
  v.trnHoldOff = m_holdOff.trn;
  v.sampleFreqInUse = true;  // a definition without the key keeps without it
  RecModes_Store(v, type);
  return 0;
}

int AufzPanel_OK(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  HidePanel(panel);
  ProcessDrawEvents();
  // The order matters: discarding sends the event that clears m_panel, and with m_panel at 0
  // Aufz_Panel_Close_Proc would return without storing anything.
  Aufz_Panel_Close_Proc();
  MyDiscardPanel(panel);
  return 0;
}

int AufzPanel_Cancel(int panel, int, int event, void *, int, int) {
  // Nothing is written to the definition. The hold-off times read at loading stay in m_holdOff.
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}

int AufzPanel_Default(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Buffer 1 is current only for the reload. Buffer 0 has to be selected again afterwards, because
  // the OK that may follow works on whichever buffer is current. The reload itself only fills
  // fields and module state.
  SetDefDataCurrentBuffer(1);
  Aufz_Panel_Proc(1);
  SetDefDataCurrentBuffer(0);
  return 0;
}

int AufzPanel_CallBack(int panel, int event, void *, int, int) {
  // The handle is compared so that the discard of a different panel cannot clear it.
  if (event == EVENT_DISCARD && panel == m_panel) m_panel = 0;
  return 0;
}

int RecMode_continuous_RMS(int panel, int control, int event, void *, int, int) {
  if (event == EVENT_GOT_FOCUS || event == EVENT_VAL_CHANGED) AufzPanel_SetRecPic(panel, control);
  if (event != EVENT_VAL_CHANGED) return 0;
  refreshVisibility(panel);
  // Continuous RMS recording averages over 200 ms or 3 s only.
  Aufz_Panel_FillLists(panel, g_recordingSettings.deviceType);
  // Refilling can replace 10 and 20 ms by 200 and 3000 ms, so the averaging rule runs again to
  // bring the interval and what depends on it in line with the new list.
  RecMode_RMS_AveragingTime_Cv2(panel, kRecRmsBase + kRecList, EVENT_VAL_CHANGED, nullptr, 0, 0);
  return 0;
}

int RecMode_continuous_Harm(int panel, int control, int event, void *, int, int) {
  if (event == EVENT_GOT_FOCUS || event == EVENT_VAL_CHANGED) AufzPanel_SetRecPic(panel, control);
  if (event == EVENT_VAL_CHANGED) refreshVisibility(panel);
  return 0;
}

RecHoldOffs_t RecModesPanel_HoldOffs(void) { return m_holdOff; }
int RecModesPanel_Handle(void) { return m_panel; }

void RecModesPanel_ResetForTests(void) {
  // Only the variables are reset; a panel that is still loaded is not discarded.
  m_panel = 0;
  m_holdOff = {0, 0, 0, 0, 0};
}

void RecModesPanel_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_PANEL_CALLBACK(AufzPanel_CallBack),    CVI_CTRL_CALLBACK(AufzPanel_OK),
      CVI_CTRL_CALLBACK(AufzPanel_Cancel),       CVI_CTRL_CALLBACK(AufzPanel_Default),
      CVI_CTRL_CALLBACK(RecMode_continuous_RMS), CVI_CTRL_CALLBACK(RecMode_continuous_Harm)};
  // The table is static and so outlives this call. The fields and display options are registered
  // along with it, which makes one call enough for the whole panel.
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
  RecordingFields_RegisterCallbacks();
  RecordingLayout_RegisterCallbacks();
}
