/*
 * Takes a changed control of the panel, runs its value through the matching recording rule and
 * writes the corrected value, its count and its dependent limits back. The panel's controls and
 * g_recordingSettings carry the state between calls, so later steps read back what earlier ones
 * wrote. An interval picked from a list passes through list_rule into the interval callback, which
 * refits recording time and pretrigger before the memory texts and the ranges are renewed. Texts,
 * ranges and picture therefore come after the field rules. RecordingFields_RegisterCallbacks hands
 * the callbacks over to the callback registry.
 */
#include "recording_fields.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "cvi_analysis.h"
#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "definition/interval_rounding.h"
#include "instrument_type.h"
#include "memory_panel.h"
#include "recording_resources.h"
#include "recording_rules.h"
#include "shell/control_layout.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"

namespace {

// The groups counted in whole intervals: RMS, harmonics, RND.
struct IntervalGroup {
  // First control id of the group's block; offsets such as kRecInterval and kRecCount are added to
  // it to reach the fields.
  int base;
  int maxIntervals;  // of the recording time and the pretrigger
  int continuousBox;  // 0: none
};
// At an interval of 200 ms, 12000 intervals span 2400 s, while the 1200 intervals of RND span 240
// s.
const IntervalGroup kRms = {kRecRmsBase, 12000, kRecContinuousRms};
const IntervalGroup kHarm = {kRecHarmBase, 12000, kRecContinuousHarm};
const IntervalGroup kRnd = {kRecRndBase, 1200, 0};

const int kMiB = 1048576;
// The size includes the terminating zero, so a caption keeps at most 259 bytes.
const int kCaptionSize = 260;

bool secondGeneration() { return g_recordingSettings.deviceType == kInstrumentSecondGeneration; }

// GetCtrlVal writes through an untyped pointer, so this is only for controls whose data type is
// double; integer() serves the int ones. The zero start value is what the caller gets if the read
// stores nothing.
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

// What every rule field does besides its rule: Enter moves on like Tab, the
// focus shows the field's recording picture.
void common_events(int panel, int control, int event, int eventData1, bool enterToTab) {
  if (event == EVENT_KEYPRESS && eventData1 == VAL_ENTER_VKEY && enterToTab) FakeKeystroke(VAL_TAB_VKEY);
  if (event == EVENT_GOT_FOCUS) AufzPanel_SetRecPic(panel, control);
}

// The increment is written in every case, but the limits only when the range has any; otherwise
// the control keeps the minimum and maximum it had.
void set_range(int panel, int control, const FieldRange_t &range) {
  SetCtrlAttribute(panel, control, ATTR_INCR_VALUE, range.increment);
  if (!range.ranged) return;
  SetCtrlAttribute(panel, control, ATTR_MIN_VALUE, range.minimum);
  SetCtrlAttribute(panel, control, ATTR_MAX_VALUE, range.maximum);
}

double interval_of(int panel, const IntervalGroup &g) { return dbl(panel, g.base + kRecInterval) / 1000.0; }

// A recording time in whole intervals, at least one. The value is first held
// in the range the new interval allows, so the count and the time shown
// always agree.
void group_rec_time(int panel, const IntervalGroup &g) {
  double step = interval_of(panel, g);
  if (step <= 0) return;  // no interval chosen (an empty list)
  // The sign is dropped before the range is applied, so an entry of -2 s is treated as 2 s.
  double v = std::fabs(dbl(panel, g.base + kRecRecTime));
  RecRuleResult_t r = RecRule_RecTime(RecRange_Coerce(RecRange_GroupRecTime(step, g.maxIntervals), v), step);
  SetCtrlVal(panel, g.base + kRecRecTime, r.time);
  SetCtrlVal(panel, g.base + kRecCount, r.points);
  // The shortest hold-off comes from the same rule result as the time and the count, so the three
  // have to be renewed together.
  SetCtrlAttribute(panel, g.base + kRecHoldOff, ATTR_MIN_VALUE, r.holdOffMin);
}

// Works like group_rec_time but keeps the sign, because AufzPanel_CalcRecPic tells a pretrigger
// below zero from a delay. The hold-off minimum is left alone.
void group_pretrigger(int panel, const IntervalGroup &g) {
  double step = interval_of(panel, g);
  if (step <= 0) return;
  double v = dbl(panel, g.base + kRecPretrigger);
  RecRuleResult_t r = RecRule_Pretrigger(RecRange_Coerce(RecRange_GroupPretrigger(step, g.maxIntervals), v), step);
  SetCtrlVal(panel, g.base + kRecPretrigger, r.time);
  SetCtrlVal(panel, g.base + kRecPretriggerPoints, r.points);
}

// The interval field snapped to its increment (at least one), unless the
// list rule has set it; returns seconds.
double interval_rule(int panel, const IntervalGroup &g, int eventData1, bool listMarkerHonoured) {
  int field = g.base + kRecInterval;
  double v = dbl(panel, field);
  // A marked value comes from the list and is only converted: 200 ms returns 0.2 s, and neither
  // the field nor its increment is touched.
  if (listMarkerHonoured && eventData1 == kRecListMarker) return v / 1000.0;
  double increment = 0;
  GetCtrlAttribute(panel, field, ATTR_INCR_VALUE, &increment);
  double t = RecRule_Interval(v, increment);
  // The rule returns seconds and the field holds milliseconds. The snapped value has to replace
  // the typed one here, because after_interval reads the interval from the field again.
  SetCtrlVal(panel, field, 1000.0 * t);
  return t;
}

// The order matters: the two group rules read the interval from its field, so it must be written
// before this call, and the memory texts read the counts that these rules store.
void after_interval(int panel, const IntervalGroup &g) {
  group_rec_time(panel, g);
  group_pretrigger(panel, g);
  RecSetting_CalculateTimeString(panel);
  NumericControl_SetIncrement(panel);
}

// Adding 0.5 before the cast rounds a non-negative time to the nearest sample: with fsn at 6400,
// 0.01 s gives 64.5 and so 64 samples.
int samples_in(double seconds) { return static_cast<int>(g_recordingSettings.fsn * seconds + 0.5); }

// The list's value becomes the interval field's value and increment, then
// the group's interval rule runs with the marker. An empty list (a nominal
// frequency without averaging times) leaves the stored interval as it is.
void list_rule(int panel, const IntervalGroup &g, CtrlCallbackPtr intervalMember) {
  int count = 0;
  GetNumListItems(panel, g.base + kRecList, &count);
  if (count <= 0) return;
  double x = 0;
  GetCtrlVal(panel, g.base + kRecList, &x);
  // Value and increment are made equal, so a callback that snaps to the increment finds exactly
  // one whole step and keeps the value.
  SetCtrlVal(panel, g.base + kRecInterval, x);
  SetCtrlAttribute(panel, g.base + kRecInterval, ATTR_INCR_VALUE, x);
  // Setting a control from code raises no event in CVI, so the interval callback is called
  // directly, with the event code of a value change and the marker in event data 1.
  intervalMember(panel, g.base + kRecInterval, EVENT_VAL_CHANGED, nullptr, kRecListMarker, 0);
}

int trn_khz(int panel) { return integer(panel, kRecTrnSampleFreq); }

// The rate is read from the panel at each run, so the same time can be fitted differently once the
// sample frequency has changed. Count, hold-off minimum and time come from one rule result and so
// belong together.
void trn_rec_time_rule(int panel) {
  int recTime = kRecTrnBase + kRecRecTime;
  RecRuleResult_t r = RecRule_TrnRecTime(dbl(panel, recTime), trn_khz(panel));
  SetCtrlVal(panel, kRecTrnBase + kRecCount, r.points);
  SetCtrlAttribute(panel, kRecTrnBase + kRecHoldOff, ATTR_MIN_VALUE, r.holdOffMin);
  SetCtrlVal(panel, recTime, r.time);
}

// Only the shown pretrigger and the rate go into this rule; the recording time plays no part, so
// the two transient rules can run on their own.
void trn_pretrigger_rule(int panel) {
  int pre = kRecTrnBase + kRecPretrigger;
  RecRuleResult_t r = RecRule_TrnPretrigger(dbl(panel, pre), trn_khz(panel));
  SetCtrlVal(panel, kRecTrnBase + kRecPretriggerPoints, r.points);
  SetCtrlVal(panel, pre, r.time);
}

// All three fields are written before the memory texts are renewed, because the text of the free
// interval is computed from the minutes and seconds controls.
void free_result(int panel, const FreeInterval_t &f) {
  SetCtrlVal(panel, kRecFreePoints, f.points);
  SetCtrlVal(panel, kRecFreeSeconds, f.seconds);
  SetCtrlVal(panel, kRecFreeMinutes, f.minutes);
  RecSetting_CalculateTimeString(panel);
}

}  // namespace

// ---- Interval fields.

int RecMode_RMS_AveragingTime(int panel, int control, int event, void *, int eventData1, int) {
  common_events(panel, control, event, eventData1, true);
  if (event != EVENT_VAL_CHANGED) return 0;
  // The interval comes first: the sample count is derived from the snapped seconds, and
  // after_interval reads the field that interval_rule leaves behind.
  double t = interval_rule(panel, kRms, eventData1, true);
  SetCtrlVal(panel, kRecRmsBase + kRecIntervalPoints, samples_in(t));
  after_interval(panel, kRms);
  return 0;
}

int RecMode_3SEC_AveragingTime(int panel, int control, int event, void *, int eventData1, int) {
  common_events(panel, control, event, eventData1, true);
  if (event != EVENT_VAL_CHANGED) return 0;
  // NumericControl_SetIncrement sets no increment for this field, unlike those of RMS and RND, so
  // a step written by list_rule outlives the callback.
  double t = interval_rule(panel, kHarm, eventData1, true);
  SetCtrlVal(panel, kRecHarmBase + kRecIntervalPoints, samples_in(t));
  after_interval(panel, kHarm);
  return 0;
}

int RecMode_RND_AveragingTime(int panel, int control, int event, void *, int eventData1, int) {
  common_events(panel, control, event, eventData1, true);
  if (event != EVENT_VAL_CHANGED) return 0;
  // Always snapped: the list sets the increment to its own value.
  double t = interval_rule(panel, kRnd, eventData1, false);
  // The second generation counts RND points at fsn, any other type at the ripple frequency, so the
  // count for one and the same interval depends on the device type.
  float rate = secondGeneration() ? static_cast<float>(g_recordingSettings.fsn) : g_recordingSettings.rippleFreq;
  SetCtrlVal(panel, kRecRndBase + kRecIntervalPoints, convert_to_points(1.0f, static_cast<float>(t), rate, 0));
  after_interval(panel, kRnd);
  return 0;
}

// Enter is not turned into Tab on the lists. A change is passed on to RecMode_RMS_AveragingTime,
// so a picked interval and a typed one share the same follow-up steps.
int RecMode_RMS_AveragingTime_Cv2(int panel, int control, int event, void *, int eventData1, int) {
  common_events(panel, control, event, eventData1, false);
  if (event == EVENT_VAL_CHANGED) list_rule(panel, kRms, RecMode_RMS_AveragingTime);
  return 0;
}

int RecMode_3SEC_AveragingTime_Cv2(int panel, int control, int event, void *, int eventData1, int) {
  common_events(panel, control, event, eventData1, false);
  if (event == EVENT_VAL_CHANGED) list_rule(panel, kHarm, RecMode_3SEC_AveragingTime);
  return 0;
}

int RecMode_RND_AveragingTime_Cv2(int panel, int control, int event, void *, int eventData1, int) {
  common_events(panel, control, event, eventData1, false);
  if (event == EVENT_VAL_CHANGED) list_rule(panel, kRnd, RecMode_RND_AveragingTime);
  return 0;
}

// ---- Pretrigger and recording time of the interval groups.

namespace {
// The rule runs first, since the memory text needs the new count and the picture compares the new
// pretrigger with the recording time. The ranges are not renewed here: those of an interval group
// depend on the interval and its maximum count, and neither changes in this callback.
int group_member(int panel, int control, int event, int eventData1, const IntervalGroup &g,
                 void (*rule)(int, const IntervalGroup &)) {
  common_events(panel, control, event, eventData1, true);
  if (event != EVENT_VAL_CHANGED) return 0;
  rule(panel, g);
  RecSetting_CalculateTimeString(panel);
  AufzPanel_SetRecPic(panel, control);
  return 0;
}

// Fields without a rule of their own.
int plain_member(int panel, int control, int event, int eventData1, bool enterToTab) {
  common_events(panel, control, event, eventData1, enterToTab);
  return 0;
}
}  // namespace

int RecMode_RMS_PreTrigger(int panel, int control, int event, void *, int eventData1, int) {
  return group_member(panel, control, event, eventData1, kRms, group_pretrigger);
}
int RecMode_3SEC_PreTrigger(int panel, int control, int event, void *, int eventData1, int) {
  return group_member(panel, control, event, eventData1, kHarm, group_pretrigger);
}
int RecMode_RND_PreTrigger(int panel, int control, int event, void *, int eventData1, int) {
  return group_member(panel, control, event, eventData1, kRnd, group_pretrigger);
}
int RecMode_RMS_RecTime(int panel, int control, int event, void *, int eventData1, int) {
  return group_member(panel, control, event, eventData1, kRms, group_rec_time);
}
int RecMode_3SEC_RecTime(int panel, int control, int event, void *, int eventData1, int) {
  return group_member(panel, control, event, eventData1, kHarm, group_rec_time);
}
int RecMode_RND_RecTime(int panel, int control, int event, void *, int eventData1, int) {
  return group_member(panel, control, event, eventData1, kRnd, group_rec_time);
}

int RecMode_RMS_HoldOff(int panel, int control, int event, void *, int eventData1, int) {
  return plain_member(panel, control, event, eventData1, true);
}
int RecMode_3SEC_HoldOff(int panel, int control, int event, void *, int eventData1, int) {
  return plain_member(panel, control, event, eventData1, true);
}
int RecMode_RND_HoldOff(int panel, int control, int event, void *, int eventData1, int) {
  return plain_member(panel, control, event, eventData1, true);
}
int RecMode_OSZ_HoldOff(int panel, int control, int event, void *, int eventData1, int) {
  return plain_member(panel, control, event, eventData1, true);
}
int RecMode_TRN_HoldOff(int panel, int control, int event, void *, int eventData1, int) {
  return plain_member(panel, control, event, eventData1, true);
}
// Enter is not turned into Tab here, and a changed value sets off no rule.
int RecMode_OSZ_SampleFreq(int panel, int control, int event, void *, int eventData1, int) {
  return plain_member(panel, control, event, eventData1, false);
}

// ---- Waveform records.

int RecMode_OSZ_PreTrigger(int panel, int control, int event, void *, int eventData1, int) {
  common_events(panel, control, event, eventData1, true);
  if (event != EVENT_VAL_CHANGED) return 0;
  // The rule takes fsn from the settings; the sample frequency field of the panel is not read.
  RecRuleResult_t r = RecRule_OszPretrigger(dbl(panel, control), g_recordingSettings.fsn);
  SetCtrlVal(panel, control, r.time);
  SetCtrlVal(panel, kRecOszBase + kRecPretriggerPoints, r.points);
  RecSetting_CalculateTimeString(panel);
  AufzPanel_SetRecPic(panel, control);
  return 0;
}

int RecMode_OSZ_RecTime(int panel, int control, int event, void *, int eventData1, int) {
  common_events(panel, control, event, eventData1, true);
  if (event != EVENT_VAL_CHANGED) return 0;
  RecRuleResult_t r = RecRule_OszRecTime(dbl(panel, control), g_recordingSettings.fsn);
  SetCtrlVal(panel, kRecOszBase + kRecCount, r.points);
  SetCtrlVal(panel, control, r.time);
  SetCtrlAttribute(panel, kRecOszBase + kRecHoldOff, ATTR_MIN_VALUE, r.holdOffMin);
  RecSetting_CalculateTimeString(panel);
  // Must follow the writing of the time, because the range of this field is worked out from the
  // recording time that the panel shows.
  NumericControl_SetIncrement(panel);
  AufzPanel_SetRecPic(panel, control);
  return 0;
}

// ---- Transient records.

int RecMode_TRN_SampleFreq(int panel, int control, int event, void *, int eventData1, int) {
  common_events(panel, control, event, eventData1, false);
  if (event != EVENT_VAL_CHANGED) return 0;
  // Both transient values were fitted to the previous rate, so both go through their rules again
  // before the texts and ranges are renewed.
  trn_rec_time_rule(panel);
  trn_pretrigger_rule(panel);
  // The ranges and the memory texts follow the new rate at once.
  RecSetting_CalculateTimeString(panel);
  NumericControl_SetIncrement(panel);
  return 0;
}

int RecMode_TRN_PreTrigger(int panel, int control, int event, void *, int eventData1, int) {
  common_events(panel, control, event, eventData1, true);
  if (event != EVENT_VAL_CHANGED) return 0;
  // Recording time and hold-off minimum do not depend on the pretrigger, so only this one rule has
  // to run.
  trn_pretrigger_rule(panel);
  RecSetting_CalculateTimeString(panel);
  NumericControl_SetIncrement(panel);
  AufzPanel_SetRecPic(panel, control);
  return 0;
}

int RecMode_TRN_RecTime(int panel, int control, int event, void *, int eventData1, int) {
  common_events(panel, control, event, eventData1, true);
  if (event != EVENT_VAL_CHANGED) return 0;
  // Has to come first: the memory text reads the count it stores, and the range of the field is
  // worked out from the corrected time.
  trn_rec_time_rule(panel);
  RecSetting_CalculateTimeString(panel);
  NumericControl_SetIncrement(panel);
  AufzPanel_SetRecPic(panel, control);
  return 0;
}

// ---- Free interval.

int RecMode_FREE_AveragingTime(int panel, int control, int event, void *, int eventData1, int) {
  common_events(panel, control, event, eventData1, true);
  if (event != EVENT_VAL_CHANGED) return 0;
  // Minutes and seconds are both read although only one has changed, because the rule returns a
  // complete set of minutes, seconds and points that replaces what is shown.
  free_result(panel, RecRule_FreeMinutes(integer(panel, kRecFreeMinutes), integer(panel, kRecFreeSeconds),
                                         g_recordingSettings.fsn));
  return 0;
}

int RecMode_FREE_AveragingTimeSec(int panel, int control, int event, void *, int eventData1, int) {
  common_events(panel, control, event, eventData1, false);
  if (event != EVENT_VAL_CHANGED) return 0;
  // Differs from the minutes callback in the rule it applies, and Enter is not turned into Tab.
  free_result(panel, RecRule_FreeSeconds(integer(panel, kRecFreeMinutes), integer(panel, kRecFreeSeconds),
                                         g_recordingSettings.fsn));
  return 0;
}

// ---- Increments, ranges and lists.

void NumericControl_SetIncrement(int panel) {
  const int fsn = g_recordingSettings.fsn;
  // Intervals in seconds. A group whose interval is zero or negative is skipped below, so its
  // recording time and pretrigger keep the limits they had.
  double a = interval_of(panel, kRms), h = interval_of(panel, kHarm), r = interval_of(panel, kRnd);
  int khz = trn_khz(panel);
  SetCtrlAttribute(panel, kRecFreeMinutes, ATTR_INCR_VALUE, 1.0);
  if (h > 0) {
    set_range(panel, kRecHarmBase + kRecRecTime, RecRange_GroupRecTime(h, kHarm.maxIntervals));
    set_range(panel, kRecHarmBase + kRecPretrigger, RecRange_GroupPretrigger(h, kHarm.maxIntervals));
  }
  // 64 samples: half a cycle of the nominal frequency on the first generation.
  SetCtrlAttribute(panel, kRecRmsBase + kRecInterval, ATTR_INCR_VALUE, 1000.0 * 64 / fsn);
  if (a > 0) {
    set_range(panel, kRecRmsBase + kRecRecTime, RecRange_GroupRecTime(a, kRms.maxIntervals));
    set_range(panel, kRecRmsBase + kRecPretrigger, RecRange_GroupPretrigger(a, kRms.maxIntervals));
  }
  // One period of the ripple frequency in milliseconds: at 100 Hz the step is 10 ms. It replaces
  // the increment that list_rule may have set just before.
  SetCtrlAttribute(panel, kRecRndBase + kRecInterval, ATTR_INCR_VALUE, 1000.0 / g_recordingSettings.rippleFreq);
  if (r > 0) {
    set_range(panel, kRecRndBase + kRecRecTime, RecRange_GroupRecTime(r, kRnd.maxIntervals));
    set_range(panel, kRecRndBase + kRecPretrigger, RecRange_GroupPretrigger(r, kRnd.maxIntervals));
  }
  // This range depends on the recording time shown as well as on fsn, so callers write the
  // corrected time before they call here.
  set_range(panel, kRecOszBase + kRecRecTime, RecRange_OszRecTime(dbl(panel, kRecOszBase + kRecRecTime), fsn));
  // A step of 32 samples, in seconds: with fsn at 6400 it is 0.005 s.
  SetCtrlAttribute(panel, kRecOszBase + kRecPretrigger, ATTR_INCR_VALUE, 32.0 / fsn);
  set_range(panel, kRecTrnBase + kRecPretrigger, RecRange_TrnPretrigger(khz));
  // Takes the current time like the oscilloscope range above, whereas the transient pretrigger
  // range needs the rate alone.
  set_range(panel, kRecTrnBase + kRecRecTime, RecRange_TrnRecTime(dbl(panel, kRecTrnBase + kRecRecTime), khz));
}

// Works in three passes: remember what each list shows, fetch the new items, then refill and
// select again. The groups array and the lists array must keep the same order, RMS, RND,
// harmonics, because one index serves both.
void Aufz_Panel_FillLists(int panel, int type) {
  if (type != kInstrumentSecondGeneration) return;
  // The interval tables are chosen by a whole number of hertz, so a nominal frequency of 49.98
  // counts as 50.
  long fn = RoundRealToNearestInteger(getNominalFreq());
  const IntervalGroup *groups[] = {&kRms, &kRnd, &kHarm};
  double remembered[3] = {0, 0, 0};
  // The selections must be read before ClearListCtrl drops the items. A list that is still empty
  // is not read and remembers 0.
  for (int k = 0; k < 3; k++) {
    int count = 0;
    GetNumListItems(panel, groups[k]->base + kRecList, &count);
    if (count > 0) GetCtrlVal(panel, groups[k]->base + kRecList, &remembered[k]);
  }
  // The continuous setting affects the RMS list alone; the other two are built from the fixed
  // intervals in either case.
  int continuous = 0;
  GetCtrlVal(panel, kRecContinuousRms, &continuous);
  const std::vector<IntervalItem_t> lists[3] = {RecList_RmsIntervals(fn, continuous != 0), RecList_FixedIntervals(),
                                                RecList_FixedIntervals()};
  for (int k = 0; k < 3; k++) {
    int list = groups[k]->base + kRecList;
    ClearListCtrl(panel, list);
    // Index -1 appends, so the items appear in the order of the table.
    for (const IntervalItem_t &item : lists[k]) InsertListItem(panel, list, -1, item.label.c_str(), item.valueMs);
    double chosen = 0;
    int index = -1;
    // The interval field is written only if the result is below the number of items; for an empty
    // list a result of 0 is not, and the stored interval stays. No interval callback runs here, so
    // times and counts are not refitted.
    if (SetValueInListControl(panel, list, remembered[k], &chosen, &index) < static_cast<int>(lists[k].size()))
      SetCtrlVal(panel, groups[k]->base + kRecInterval, chosen);
  }
}

// ---- The recording picture.

void AufzPanel_DispRecPic(int panel, int picture) {
  // The order must match the RecPicture values 0 to 3, which are used as the index.
  const int pictures[] = {kRecPictureDelay, kRecPictureLongDelay, kRecPicturePretrigger, kRecPictureContinuous};
  for (int control : pictures) SetCtrlAttribute(panel, control, ATTR_VISIBLE, 0);
  // Everything was hidden just before, so at most one picture shows; kRecPicNone, being -1, fails
  // the test and leaves none.
  if (picture >= 0 && picture < 4) SetCtrlAttribute(panel, pictures[picture], ATTR_VISIBLE, 1);
}

// With a recording time of 2 s, a pretrigger of -0.5 s selects the pretrigger picture, 0.5 s the
// delay picture and 3 s the long delay. Equal values still count as a plain delay. Both arguments
// must be in the same unit.
void AufzPanel_CalcRecPic(int panel, double pretrigger, double recordingTime) {
  if (pretrigger < 0) AufzPanel_DispRecPic(panel, kRecPicPretrigger);
  else if (pretrigger <= recordingTime) AufzPanel_DispRecPic(panel, kRecPicDelay);
  else AufzPanel_DispRecPic(panel, kRecPicLongDelay);
}

namespace {
// Result of picture_group, which lets AufzPanel_SetRecPic treat all controls of one record kind
// alike.
enum PictureGroup { kPicNoGroup, kPicRms, kPicHarm, kPicRnd, kPicOsz, kPicTrn, kPicFree };

// The continuous boxes and the free-interval fields are compared one by one, and the other groups
// are recognised by their block of ids.
PictureGroup picture_group(int control) {
  if (control == kRecContinuousRms) return kPicRms;
  if (control == kRecContinuousHarm) return kPicHarm;
  if (control == kRecFreeMinutes || control == kRecFreeSeconds || control == kRecFreePoints) return kPicFree;
  const struct {
    int base;
    PictureGroup group;
  } bases[] = {{kRecRmsBase, kPicRms}, {kRecHarmBase, kPicHarm}, {kRecRndBase, kPicRnd},
               {kRecOszBase, kPicOsz}, {kRecTrnBase, kPicTrn}};
  // A block runs from its base up to and including kRecMemoryText. A field with a larger offset
  // would fall outside its own block and lose its picture.
  for (const auto &b : bases)
    if (control >= b.base && control <= b.base + kRecMemoryText) return b.group;
  return kPicNoGroup;
}

void window_of(int panel, int base) {
  AufzPanel_CalcRecPic(panel, dbl(panel, base + kRecPretrigger), dbl(panel, base + kRecRecTime));
}
}  // namespace

// Finds the group of the control, reads that group's current values from the panel and draws the
// picture and its caption. It must therefore run after the rules have written their results.
void AufzPanel_SetRecPic(int panel, int control) {
  float caption = 15.042f;
  const float continuousCaption = 15.050f;
  PictureGroup group = picture_group(control);
  switch (group) {
    case kPicRms:
    case kPicHarm: {
      int box = group == kPicRms ? kRecContinuousRms : kRecContinuousHarm;
      // With the box set there is no trigger window to draw, so pretrigger and recording time are
      // not looked at.
      if (integer(panel, box)) {
        caption = continuousCaption;
        AufzPanel_DispRecPic(panel, kRecPicContinuous);
      } else {
        window_of(panel, group == kPicRms ? kRecRmsBase : kRecHarmBase);
      }
      break;
    }
    case kPicRnd: window_of(panel, kRecRndBase); break;
    case kPicOsz: window_of(panel, kRecOszBase); break;
    // A shown pretrigger of 0 becomes -0.0, which is not below zero, so the comparison with the
    // recording time decides; any positive value selects the pretrigger picture.
    case kPicTrn:
      // The transient pretrigger is shown as a positive time before the
      // trigger; the picture takes it with the sign of the other groups.
      AufzPanel_CalcRecPic(panel, -dbl(panel, kRecTrnBase + kRecPretrigger), dbl(panel, kRecTrnBase + kRecRecTime));
      break;
    case kPicFree:
      // The free interval has no trigger, so it takes the continuous picture and caption without
      // reading a field.
      caption = continuousCaption;
      AufzPanel_DispRecPic(panel, kRecPicContinuous);
      break;
    // A control outside all groups clears the picture, but the standard caption is still written
    // below.
    case kPicNoGroup: AufzPanel_DispRecPic(panel, kRecPicNone); break;
  }
  char text[kCaptionSize];
  // The message is copied into a local buffer because Convert_String is handed the text to work
  // on; snprintf cuts an overlong message to fit.
  std::snprintf(text, sizeof text, "%s", LRST(caption));
  Convert_String(text, 0);
  SetCtrlVal(panel, kRecPictureCaption, text);
}

// ---- Memory-time texts.

void RecSetting_CalculateTimeString(int panel) {
  // Each row ties a memory size in the definition to the count control it is compared with and the
  // text control that shows the result. A new record kind needs a row here to get a text.
  const struct {
    const char *key;
    int countControl;  // 0: the free interval's length in seconds
    int textControl;
    int kind;
  } rows[] = {
      {"tlMemory", 0, kRecFreeMemoryText, kMemTL},
      {"tvsMemory", kRecHarmBase + kRecCount, kRecHarmBase + kRecMemoryText, kMemTVS},
      {"mwMemory", kRecRmsBase + kRecCount, kRecRmsBase + kRecMemoryText, kMemMW},
      {"trgMemory", kRecOszBase + kRecCount, kRecOszBase + kRecMemoryText, kMemTRG},
      {"rundMemory", kRecRndBase + kRecCount, kRecRndBase + kRecMemoryText, kMemRND},
      {"transMemory", kRecTrnBase + kRecCount, kRecTrnBase + kRecMemoryText, kMemTN},
  };
  for (const auto &row : rows) {
    int bytes = 0;
    // A definition without the memory has nothing to estimate.
    if (get_int(row.key, 1, &bytes) != 0) {
      SetCtrlVal(panel, row.textControl, "");
      continue;
    }
    // The free interval has no count control in its row, so its length is used instead: 10 minutes
    // and 30 seconds give 630.
    int count = row.countControl ? integer(panel, row.countControl)
                                 : 60 * integer(panel, kRecFreeMinutes) + integer(panel, kRecFreeSeconds);
    // Starts out empty, so the control is blanked if no text is produced.
    char shortText[64] = "";
    // The integer division drops any part of a MiB: 3670016 bytes count as 3, and anything below
    // 1048576 as 0.
    CalculateTimeString(bytes / kMiB, count, nullptr, shortText, row.kind);
    SetCtrlVal(panel, row.textControl, shortText);
  }
}

void RecordingFields_RegisterCallbacks(void) {
  // The table is static, so its entries stay in place after this function returns. The count
  // passed on follows from the array size, so a new callback needs only its entry.
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(RecMode_RMS_AveragingTime),      CVI_CTRL_CALLBACK(RecMode_3SEC_AveragingTime),
      CVI_CTRL_CALLBACK(RecMode_RND_AveragingTime),      CVI_CTRL_CALLBACK(RecMode_RMS_AveragingTime_Cv2),
      CVI_CTRL_CALLBACK(RecMode_3SEC_AveragingTime_Cv2), CVI_CTRL_CALLBACK(RecMode_RND_AveragingTime_Cv2),
      CVI_CTRL_CALLBACK(RecMode_RMS_PreTrigger),         CVI_CTRL_CALLBACK(RecMode_3SEC_PreTrigger),
      CVI_CTRL_CALLBACK(RecMode_RND_PreTrigger),         CVI_CTRL_CALLBACK(RecMode_RMS_RecTime),
      CVI_CTRL_CALLBACK(RecMode_3SEC_RecTime),           CVI_CTRL_CALLBACK(RecMode_RND_RecTime),
      CVI_CTRL_CALLBACK(RecMode_RMS_HoldOff),            CVI_CTRL_CALLBACK(RecMode_3SEC_HoldOff),
      CVI_CTRL_CALLBACK(RecMode_RND_HoldOff),            CVI_CTRL_CALLBACK(RecMode_OSZ_HoldOff),
      CVI_CTRL_CALLBACK(RecMode_TRN_HoldOff),            CVI_CTRL_CALLBACK(RecMode_OSZ_SampleFreq),
      CVI_CTRL_CALLBACK(RecMode_OSZ_PreTrigger),         CVI_CTRL_CALLBACK(RecMode_OSZ_RecTime),
      CVI_CTRL_CALLBACK(RecMode_TRN_SampleFreq),         CVI_CTRL_CALLBACK(RecMode_TRN_PreTrigger),
      CVI_CTRL_CALLBACK(RecMode_TRN_RecTime),            CVI_CTRL_CALLBACK(RecMode_FREE_AveragingTime),
      CVI_CTRL_CALLBACK(RecMode_FREE_AveragingTimeSec)};
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
