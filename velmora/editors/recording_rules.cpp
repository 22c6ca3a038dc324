/*
 * Rounds entered recording values to lengths the recorder can use and works out the ranges, step
 * sizes and interval lists of the fields. The rules touch no controls: they take a value and a
 * rate or interval, and return the snapped value with its count and, for recording times, the
 * smallest hold-off. Input mostly arrives in the unit of the field, while rounding is done in
 * seconds or samples. The device type comes from g_recordingSettings, which the caller has to set
 * first, because it changes the smallest and largest power-of-two lengths.
 */
#include "recording_rules.h"

#include <cmath>

#include "cvi_analysis.h"
#include "definition/def_registry.h"
#include "definition/interval_rounding.h"
#include "instrument_type.h"

// Values before the first panel load: 6400 is 50 Hz * 128 samples per period, matching
// getNominalSampleFreq for the first generation.
RecordingSettings_t g_recordingSettings = {kInstrumentFirstGeneration, 6400, 187.3f};

namespace {
const int kOszStep = 32;  // samples: the recorder's waveform block
const int kTrnStep = 32;

bool secondGeneration() { return g_recordingSettings.deviceType == kInstrumentSecondGeneration; }

// Whole intervals in a time; the sign is kept.
int intervals(double timeS, double intervalS) {
  return convert_to_points(1.0f, static_cast<float>(timeS), static_cast<float>(intervalS), 1);
}

// Rounds the magnitude and puts the sign back, so equal times before and after the trigger snap to
// the same distance.
double signedMultiple(double value, double step) {
  double t = FindIntegerMultiple(std::fabs(value), step, 0);
  return value < 0 ? -t : t;
}
}  // namespace

double getNominalFreq(void) {
  float hz = 50.0f;
  get_float("nominalFreq", 1, &hz);
  // Lengths are counted in samples of this frequency: a corrupt 0 Hz (or
  // no number of samples an int can hold) counts as 50 Hz.
  if (!(hz > 0.0f && hz < 1.0e6f)) hz = 50.0f;
  // The test above is written as a negation so that NaN also ends at 50 Hz. With the upper bound
  // of 1.0e6, the product with 128 still fits an int.
  return hz;
}

int getNominalSampleFreq(int deviceType) {
  // Fixed for the second generation, whatever the mains frequency. Otherwise 50 Hz gives 6400 and
  // 60 Hz gives 7680 samples per second.
  if (deviceType == kInstrumentSecondGeneration) return 10240;
  return static_cast<int>(getNominalFreq() * 128.0);
}

double RoundToPowerOfTwo(double value, int maxExponent) {
  // Doubles while the value lies above 1.5 times the power, so the switch is halfway between two
  // powers: 3000 gives 2048, since 1.5 * 2048 = 3072 is not below it, and 3100 gives 4096. Zero,
  // negative and NaN input leave p at 1, which the minimums then raise to 32 or 1024.
  double p = 1.0;
  for (int doublings = 0; 1.5 * p < value && doublings < maxExponent; doublings++) p *= 2.0;
  if (p < 32.0) p = 32.0;
  if (secondGeneration() && p < 1024.0) p = 1024.0;
  return p;
}

double RecRule_Interval(double valueMs, double stepMs) {
  // Takes milliseconds but returns seconds. The result is at least one step: 5 ms with a 20 ms
  // step gives 0.02 s.
  double step = stepMs / 1000.0;
  double t = FindIntegerMultiple(std::fabs(valueMs / 1000.0), step, 0);
  return t < step ? step : t;
}

RecRuleResult_t RecRule_Pretrigger(double valueS, double intervalS) {
  // Zero is allowed here, unlike for a recording time, and the count carries the same sign as the
  // time.
  double t = signedMultiple(valueS, intervalS);
  return {t, intervals(t, intervalS), 0.0};
}

RecRuleResult_t RecRule_RecTime(double valueS, double intervalS) {
  double t = FindIntegerMultiple(std::fabs(valueS), intervalS, 0);
  if (t < intervalS) t = intervalS;
  // The hold-off is a fifth of the recording time but at least 1 s: 30 s gives 6 s, 3 s gives 1 s.
  double holdOff = 0.2 * t;
  return {t, intervals(t, intervalS), holdOff < 1.0 ? 1.0 : holdOff};
}

RecRuleResult_t RecRule_OszPretrigger(double valueS, int fsn) {
  // The step is one block of 32 samples, which is 5 ms at 6400 Hz.
  double t = signedMultiple(valueS, static_cast<double>(kOszStep) / fsn);
  return {t, convert_to_points(1.0f, static_cast<float>(t), static_cast<float>(fsn), 0), 0.0};
}

RecRuleResult_t RecRule_OszRecTime(double valueS, int fsn) {
  // At 6400 Hz an entry of 0.3 s is 1920 samples, rounded to 2048, so the field gets 0.32 s. The
  // exponent 16 caps the record at 65536 samples.
  double p = RoundToPowerOfTwo(valueS * fsn, 16);
  double t = p / fsn;
  double holdOff = 0.2 * t;
  return {t, static_cast<int>(p), holdOff < 3.0 ? 3.0 : holdOff};
}

RecRuleResult_t RecRule_TrnPretrigger(double valueMs, int sampleFreqKHz) {
  double hz = 1000.0 * (sampleFreqKHz < kTrnMinSampleFreqKHz ? kTrnMinSampleFreqKHz : sampleFreqKHz);
  double ms = RecRange_Coerce(RecRange_TrnPretrigger(sampleFreqKHz), valueMs);
  double n = FindIntegerMultiple(ms / 1000.0 * hz, kTrnStep, 0);
  // Limited a second time, because rounding to a multiple of 32 may go above the range the time
  // was coerced to.
  if (n > kTrnMaxPretriggerSamples) n = kTrnMaxPretriggerSamples;
  return {1000.0 * n / hz, static_cast<int>(n), 0.0};
}

RecRuleResult_t RecRule_TrnRecTime(double valueMs, int sampleFreqKHz) {
  double hz = 1000.0 * (sampleFreqKHz < kTrnMinSampleFreqKHz ? kTrnMinSampleFreqKHz : sampleFreqKHz);
  double x = std::fabs(valueMs / 1000.0 * hz);
  // The cap is 2^18 = 262144 samples on the second generation and 65536 otherwise. The hold-off
  // follows from the length: 65536 / 8000 rounds to 8 s, and short records get 3 s.
  double p = RoundToPowerOfTwo(x, secondGeneration() ? 18 : 16);
  long holdOff = RoundRealToNearestInteger(p / 8000.0);
  return {1000.0 * p / hz, static_cast<int>(p), holdOff < 3 ? 3.0 : static_cast<double>(holdOff)};
}

namespace {
FreeInterval_t freeResult(int minutes, int seconds, int fsn) {
  int total = 60 * minutes + seconds;
  return {minutes, seconds, convert_to_points(1.0f, static_cast<float>(total), static_cast<float>(fsn), 0)};
}
}  // namespace

FreeInterval_t RecRule_FreeMinutes(int minutes, int seconds, int fsn) {
  // Going down from one minute passes through 30, 20 and 10 s: 0 minutes gives 30 s, then -1 gives
  // 20 s when 30 s was shown and 10 s otherwise. From one minute up the seconds are 0.
  if (minutes == 0) {
    seconds = 30;
  } else if (minutes < 0) {
    minutes = 0;
    seconds = seconds == 30 ? 20 : 10;
  } else {
    seconds = 0;
  }
  return freeResult(minutes, seconds, fsn);
}

FreeInterval_t RecRule_FreeSeconds(int minutes, int seconds, int fsn) {
  int s = static_cast<int>(FindIntegerMultiple(seconds, 10, 0));
  int m = minutes;
  // Carries between the two fields, leaving 10, 20 or 30 s or whole minutes. For example 0 min 40
  // s becomes 1 min, 1 min 10 s becomes 2 min, 1 min -10 s becomes 30 s, and 2 min -10 s becomes 1
  // min.
  if (s < 0 && m == 1) {
    s = 30;
    m = 0;
  } else if (s < 0 && m > 1) {
    s = 0;
    m--;
  } else if (s < 10) {
    s = 10;
  }
  if (s > 30) {
    s = 0;
    m = 1;
  } else if (s == 10 && m > 0) {
    s = 0;
    m++;
  }
  if (m > 0) s = 0;
  return freeResult(m, s, fsn);
}

FieldRange_t RecRange_TrnPretrigger(int sampleFreqKHz) {
  double hz = 1000.0 * (sampleFreqKHz < kTrnMinSampleFreqKHz ? kTrnMinSampleFreqKHz : sampleFreqKHz);
  return {1000.0 * kTrnStep / hz, 0.0, 1000.0 * kTrnMaxPretriggerSamples / hz, true};
}

FieldRange_t RecRange_TrnRecTime(double recTimeMs, int sampleFreqKHz) {
  double hz = 1000.0 * (sampleFreqKHz < kTrnMinSampleFreqKHz ? kTrnMinSampleFreqKHz : sampleFreqKHz);
  // The step is in samples and must exceed half the length, as RoundToPowerOfTwo only moves up
  // above 1.5 times the power.
  double samples = recTimeMs / 1000.0 * hz / 2.0 + 1.0;
  if (samples < 32.0) samples = 32.0;
  return {1000.0 * samples / hz, 1000.0 / hz, 1000.0 * kTrnMaxRecordSamples / hz, true};
}

FieldRange_t RecRange_OszRecTime(double recTimeS, int fsn) {
  // About half the length plus a sample: one step reaches the next power of two.
  double samples = recTimeS * fsn / 2.0 + 1.0;
  // From 2048 samples the step is 1025, and 3073 lies just above 3072, so it rounds to 4096;
  // downwards 1023 rounds to 1024. The floor of 32 lets the shortest length reach 64.
  if (samples < 32.0) samples = 32.0;
  return {samples / fsn, 0.0, 0.0, false};
}

FieldRange_t RecRange_GroupRecTime(double intervalS, int maxIntervals) {
  return {intervalS, intervalS, maxIntervals * intervalS, true};
}

FieldRange_t RecRange_GroupPretrigger(double intervalS, int maxIntervals) {
  return {intervalS, -maxIntervals * intervalS, maxIntervals * intervalS, true};
}

double RecRange_Coerce(const FieldRange_t &range, double value) {
  // Ranges marked as not ranged carry zeros as limits, which must not be applied; the value passes
  // unchanged.
  if (!range.ranged) return value;
  if (value < range.minimum) return range.minimum;
  if (value > range.maximum) return range.maximum;
  return value;
}

std::vector<IntervalItem_t> RecList_FixedIntervals(void) { return {{"200.00", 200.0}, {"3000.00", 3000.0}}; }

std::vector<IntervalItem_t> RecList_RmsIntervals(long nominalHz, bool continuousRms) {
  // Tested before the continuous case, so a mains frequency other than 50 or 60 Hz yields an empty
  // list either way, and callers have to cope with that.
  if (nominalHz != 50 && nominalHz != 60) return {};
  // Continuous RMS recording cannot average over half or whole cycles.
  if (continuousRms) return RecList_FixedIntervals();
  if (nominalHz == 50) return {{"10.00", 10.0}, {"20.00", 20.0}};
  return {{"8.33", 8.333333}, {"16.66", 16.666667}};
}

int RecList_Nearest(const std::vector<IntervalItem_t> &items, double valueMs) {
  int best = -1;
  for (int i = 0; i < static_cast<int>(items.size()); i++)
    if (best < 0 || std::fabs(items[i].valueMs - valueMs) < std::fabs(items[best].valueMs - valueMs)) best = i;
  return best;
}
