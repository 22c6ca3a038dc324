// What the recording-mode panel stores on OK, by generation: the second
// generation writes its interval and count keys ending in 2k and leaves the
// first generation's stale, the first generation the reverse. Pretriggers are
// kept positive before the trigger, so the panel's points (negative before
// the trigger) are stored negated.
#pragma once

struct RecModeValues_t {
  int rmsPoints, rmsCount, rmsPrePoints;  // averaging samples at fsn, records, intervals
  int harmCount, harmPrePoints;
  double harmIntervalMs;  // second generation's list value
  int rndPoints, rndCount, rndPrePoints;
  double rndIntervalMs;  // second generation's list value
  int oszCount, oszPrePoints;
  int trnSampleFreqKHz, trnCount, trnPrePoints;
  int freeMinutes, freeSeconds;
  int continuousRms, continuousHarm;
  float rmsHoldOff, harmHoldOff, rndHoldOff, oszHoldOff, trnHoldOff;
  bool sampleFreqInUse;  // false: the definition has no "Abtastfreq"
};

// Writes the values into the current definition for the device type
// (4: second generation).
void RecModes_Store(const RecModeValues_t &v, int deviceType);

// The free interval as the panel opens it: "TLinterval" (3600 s when
// missing) raised to a minute, or 10 s on the second generation, which alone
// shows seconds.
struct FreeIntervalOpen_t {
  int minutes;
  int seconds;
};
FreeIntervalOpen_t RecModes_LoadFreeInterval(int deviceType);
