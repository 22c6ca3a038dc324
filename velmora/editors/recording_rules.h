// Field rules of the recording-mode panel, free of any panel: every time the
// user types is snapped to what the recorder can record (whole intervals,
// 32-sample steps, powers of two) and comes back with its count of samples or
// intervals and the hold-off minimum it implies. The panel binds these to its
// fields; the ranges here are the fields' coercion limits.
#pragma once

#include <string>
#include <vector>

// Device type, nominal sample frequency and ripple-control frequency of the
// definition the panel was opened on.
struct RecordingSettings_t {
  int deviceType;
  int fsn;            // samples per second the panels count lengths in
  float rippleFreq;   // Hz, the RND interval's period
};
extern RecordingSettings_t g_recordingSettings;

// "nominalFreq" of the current definition, 50 Hz when missing or not a
// usable frequency (not above 0 Hz, or 1 MHz and more).
double getNominalFreq(void);
// 10240 on the second generation, else the nominal frequency x 128 truncated.
int getNominalSampleFreq(int deviceType);

// Nearest power of two (a value up to 1.5 x 2^k gives 2^k), at most
// 2^maxExponent, at least 32 samples (1024 on the second generation).
double RoundToPowerOfTwo(double value, int maxExponent);

// The largest transient pretrigger the recorder accepts: it groups the
// pretrigger in fours and needs fewer than 65536 groups with the rounding,
// so 262142 samples and more fail the start. 262112 is the largest multiple
// of the 32-sample step below that.
constexpr int kTrnMaxPretriggerSamples = 262112;
constexpr int kTrnMaxRecordSamples = 262144;
constexpr int kTrnMinSampleFreqKHz = 1;

// A snapped time with the count stored for it.
struct RecRuleResult_t {
  double time;        // s, or ms for the TRN fields
  int points;         // samples or intervals
  double holdOffMin;  // s; 0 where the rule sets none
};

// RMS, harmonics and RND interval field (ms): a multiple of the step (ms), at
// least one step; returns seconds.
double RecRule_Interval(double valueMs, double stepMs);
// Pretrigger (s, negative: after the trigger) in whole intervals of
// intervalS; points = intervals, sign kept.
RecRuleResult_t RecRule_Pretrigger(double valueS, double intervalS);
// Recording time (s) in whole intervals, at least one; hold-off minimum
// 0.2 x time, at least 1 s.
RecRuleResult_t RecRule_RecTime(double valueS, double intervalS);
// Waveform records at the nominal sample frequency.
RecRuleResult_t RecRule_OszPretrigger(double valueS, int fsn);
RecRuleResult_t RecRule_OszRecTime(double valueS, int fsn);
// Transient records; times in ms, the sample frequency in kHz (at least 1).
RecRuleResult_t RecRule_TrnPretrigger(double valueMs, int sampleFreqKHz);
RecRuleResult_t RecRule_TrnRecTime(double valueMs, int sampleFreqKHz);

// Free interval as minutes and seconds; the seconds exist below one minute
// only (10, 20, 30 s).
struct FreeInterval_t {
  int minutes;
  int seconds;
  int points;
};
FreeInterval_t RecRule_FreeMinutes(int minutes, int seconds, int fsn);
FreeInterval_t RecRule_FreeSeconds(int minutes, int seconds, int fsn);

// Increment and coercion range of one numeric field.
struct FieldRange_t {
  double increment;
  double minimum;
  double maximum;
  bool ranged;
};
FieldRange_t RecRange_TrnPretrigger(int sampleFreqKHz);
FieldRange_t RecRange_TrnRecTime(double recTimeMs, int sampleFreqKHz);
FieldRange_t RecRange_OszRecTime(double recTimeS, int fsn);
// Recording time and pretrigger of an interval group (maxIntervals 12000,
// 1200 for RND).
FieldRange_t RecRange_GroupRecTime(double intervalS, int maxIntervals);
FieldRange_t RecRange_GroupPretrigger(double intervalS, int maxIntervals);
double RecRange_Coerce(const FieldRange_t &range, double value);

// One item of an interval list (ms).
struct IntervalItem_t {
  std::string label;
  double valueMs;
};
// The second generation's fixed lists: the RMS list by the rounded nominal
// frequency (half and whole cycle, or 200 ms and 3 s while RMS is recorded
// continuously; empty for other frequencies), the RND and harmonics lists.
std::vector<IntervalItem_t> RecList_RmsIntervals(long nominalHz, bool continuousRms);
std::vector<IntervalItem_t> RecList_FixedIntervals(void);
// Index of the item nearest to valueMs, -1 for an empty list.
int RecList_Nearest(const std::vector<IntervalItem_t> &items, double valueMs);
