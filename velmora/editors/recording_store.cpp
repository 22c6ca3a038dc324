/*
 * Copies one set of recording-mode values into the current definition key by key, and reads the
 * free interval back for display. The store runs group by group: RMS, harmonics, RND, waveform,
 * transient, free interval, and the device type selects the key names and units in the groups
 * where the generations differ. It enforces a lower limit on the free interval only, so the other
 * values must arrive already snapped.
 */
#include "recording_store.h"

#include "cvi_analysis.h"
#include "definition/def_registry.h"
#include "instrument_type.h"

namespace {
void putInt(const char *key, int value) { put_int(key, 1, &value); }
void putFloat(const char *key, float value) { put_float(key, 1, &value); }

// Continuous recording replaces the triggered records of its kind.
const char *const kRmsTriggerSwitches[] = {"RmsTrigRmsOrNot", "XtTrigRmsOrNot", "TransTrigMwOrNot", "TimeTrigMwOrNot"};
const char *const kHarmTriggerSwitches[] = {"HarmTrigTvsOrNot", "TimeTrigTvsOrNot"};
}  // namespace

void RecModes_Store(const RecModeValues_t &v, int deviceType) {
  const bool second = deviceType == kInstrumentSecondGeneration;
  putInt("MeanInterval", v.rmsPoints);
  putInt("NrOfMeans", v.rmsCount);
  putInt("RmsPostTrig", -v.rmsPrePoints);
  putFloat("RmsHoldOff", v.rmsHoldOff);
  putInt("RecRmsCont", v.continuousRms);
  // Clearing is one-way: storing continuous recording as 0 leaves the switches as they are, so
  // triggered records cleared earlier stay off.
  if (v.continuousRms == 1)
    for (const char *key : kRmsTriggerSwitches) putInt(key, 0);

  if (second) {
    // The list value is in ms and the key in seconds: 200 ms is stored as 0.2.
    putFloat("HarmInterval2k", static_cast<float>(v.harmIntervalMs / 1000.0));
    putInt("NrOfHarm2k", v.harmCount);
    putInt("HarmPostTrig2k", -v.harmPrePoints);
  } else {
    putInt("NrOfTvs", v.harmCount);
    putInt("HarmPostTrig", -v.harmPrePoints);
  }
  putFloat("HarmHoldOff", v.harmHoldOff);
  putInt("RecHarmCont", v.continuousHarm);
  if (v.continuousHarm == 1)
    for (const char *key : kHarmTriggerSwitches) putInt(key, 0);

  if (second) {
    putFloat("RundInterval2k", static_cast<float>(v.rndIntervalMs / 1000.0));
    putInt("NrofRund2k", v.rndCount);
    putInt("RundPTrig2k", -v.rndPrePoints);
  } else {
    putInt("RundInterval", v.rndPoints);
    putInt("NrofRund", v.rndCount);
    putInt("RundPTrig", -v.rndPrePoints);
  }
  putFloat("RundHoldOff", v.rndHoldOff);

  putInt("pointstodisc", v.oszCount);
  putInt("XtPostTrig", -v.oszPrePoints);
  putFloat("XtHoldOff", v.oszHoldOff);

  // A definition without the key stays without it: its recorder has one rate.
  if (v.sampleFreqInUse) putInt("Abtastfreq", v.trnSampleFreqKHz * 1000);
  putInt("NrofTrans", v.trnCount);
  putInt("TransPTrig", -v.trnPrePoints);
  putFloat("TransHoldOff", v.trnHoldOff);

  // The free interval: whole minutes, at least 1 (10 s on the second
  // generation, which also keeps the seconds).
  int seconds = 60 * v.freeMinutes + (second ? v.freeSeconds : 0);
  // On the second generation 0 min 5 s gives 5 and is raised to 10; on the first, 0 minutes gives
  // 0 and becomes 60.
  int least = second ? 10 : 60;
  putFloat("TLinterval", static_cast<float>(seconds < least ? least : seconds));
}

FreeIntervalOpen_t RecModes_LoadFreeInterval(int deviceType) {
  const bool second = deviceType == kInstrumentSecondGeneration;
  int interval = 3600;
  if (get_int("TLinterval", 1, &interval) == 2) interval = 3600;
  int least = second ? 10 : 60;
  // The raise touches only this copy; the definition keeps its smaller number until RecModes_Store
  // runs.
  if (interval < least) interval = least;
  int minutes = static_cast<int>(RoundRealToNearestInteger(interval / 60.0));
  int seconds = second ? static_cast<int>(RoundRealToNearestInteger(interval - 60.0 * minutes)) : 0;
  return {minutes, seconds};
}
