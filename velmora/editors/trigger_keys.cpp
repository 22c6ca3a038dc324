/*
 * Holds the one table that ties each definition key of the trigger panel to its kind of field, its
 * page and its first control. Loading, storing and freeing in the trigger panel all walk this
 * table and branch on the kind, so a key added here takes part in all three without further code,
 * provided its kind is already handled there.
 */
#include "trigger_keys.h"

// Upper end of the range for the vector fields, apart from the phase fields, which stop at
// kPhaseMax.
static const float kMax = 100000000.0f;
static const float kPhaseMax = 180.0f;

// A vector or slope row covers consecutive controls: "RmsTrigvect" puts its elements 0..11 into
// kRmsLow to kRmsLow + 11, so the control numbers in the panel file must stay contiguous. The
// trigger panel reads vectors into buffers of 12 floats and slopes into 8 ints; a larger count
// here would overrun them. The maximum is read for kKeyVector rows alone, hence the 0 in the
// others. Harmonic rows name the graph as their control, which is how the loader tells voltage
// from current.
static const TriggerKeyRow kRows[] = {
    {"HarmTrigTvsOrNot", 1, kKeyBox, kTrigHarmonicsPage, kHarmBoxTvs, 0},
    {"HarmTrigXtOrNot", 1, kKeyBox, kTrigHarmonicsPage, kHarmBoxXt, 0},
    {"RndTrigRndOrNot", 1, kKeyBox, kTrigRipplePage, kRndBoxRnd, 0},
    {"RndTrigXtOrNot", 1, kKeyBox, kTrigRipplePage, kRndBoxXt, 0},
    {"HarmTHD", 1, kKeyFloat, kTrigHarmonicsPage, kHarmTHD, 0},
    {"ZwHarmTHD", 1, kKeyFloat, kTrigHarmonicsPage, kHarmZwTHD, 0},
    {"harmtrigvect", 49, kKeyHarmLevels, kTrigHarmonicsPage, kHarmGraphU, 0},
    {"HarmTHDI", 1, kKeyFloat, kTrigHarmonicsPage, kHarmTHDI, 0},
    {"ZwHarmTHDI", 1, kKeyFloat, kTrigHarmonicsPage, kHarmZwTHDI, 0},
    {"harmtrigvectI", 49, kKeyHarmLevels, kTrigHarmonicsPage, kHarmGraphI, 0},
    {"UHarmabs", 1, kKeyRelAbs, kTrigHarmonicsPage, kHarmRelAbsU, 0},
    {"IHarmabs", 1, kKeyRelAbs, kTrigHarmonicsPage, kHarmRelAbsI, 0},
    {"RmsTrigRmsOrNot", 1, kKeyBox, kTrigRmsPage, kRmsBoxRms, 0},
    {"RmsTrigXtOrNot", 1, kKeyBox, kTrigRmsPage, kRmsBoxXt, 0},
    {"RmsTrigvect", 12, kKeyVector, kTrigRmsPage, kRmsLow, kMax},
    {"deltaRmsTrigvectMin", 6, kKeyVector, kTrigRmsPage, kRmsLowPP, kMax},
    {"RmsTrigvectMax", 12, kKeyVector, kTrigRmsPage, kRmsHigh, kMax},
    {"deltaRmsTrigvectMax", 6, kKeyVector, kTrigRmsPage, kRmsHighPP, kMax},
    {"RmsTrigvectdU", 12, kKeyVector, kTrigRmsPage, kRmsChange, kMax},
    {"deltaRmsTrigvectDelta", 6, kKeyVector, kTrigRmsPage, kRmsChangePP, kMax},
    {"XtTrigRmsOrNot", 1, kKeyBox, kTrigWaveformPage, kOszBoxRms, 0},
    {"XtTrigXtOrNot", 1, kKeyBox, kTrigWaveformPage, kOszBoxXt, 0},
    {"XtTrigvect", 8, kKeyVector, kTrigWaveformPage, kOszLevel, kMax},
    {"XtTrigSlopevect", 8, kKeySlopes, kTrigWaveformPage, kOszSlope, 0},
    {"XtTrigvectA", 8, kKeyVector, kTrigWaveformPage, kOszSine, kMax},
    {"XtTrigvectB", 8, kKeyVector, kTrigWaveformPage, kOszPeak, kMax},
    {"deltaXtpeak", 6, kKeyVector, kTrigWaveformPage, kOszPeakPP, kMax},
    {"XtTrigvectC", 8, kKeyVector, kTrigWaveformPage, kOszPhase, kPhaseMax},
    {"XtTrigvectD", 8, kKeyVector, kTrigWaveformPage, kOszCurve, kMax},
    {"deltaXtdelta", 6, kKeyVector, kTrigWaveformPage, kOszCurvePP, kMax},
    {"RuTrigpegel", 1, kKeyFloat, kTrigRipplePage, kRndLevel1, 0},
    {"RuTrigpegelN", 1, kKeyFloat, kTrigRipplePage, kRndLevel1N, 0},
    {"RuTrigpegel2", 1, kKeyFloat, kTrigRipplePage, kRndLevel2, 0},
    {"RuTrigpegel2N", 1, kKeyFloat, kTrigRipplePage, kRndLevel2N, 0},
    {"RuMittfreq", 1, kKeyFloat, kTrigRipplePage, kRndFrequency, 0},
    {"RuBandBreite", 1, kKeyFloat, kTrigRipplePage, kRndBandwidth, 0},
    {"Transpegel", 1, kKeyFloat, kTrigTransientPage, kTransLevel, 0},
    {"TransTrigTransOrNot", 1, kKeyBox, kTrigTransientPage, kTransBoxTrans, 0},
    {"TransTrigXtOrNot", 1, kKeyBox, kTrigTransientPage, kTransBoxXt, 0},
    {"TransTrigMwOrNot", 1, kKeyBox, kTrigTransientPage, kTransBoxMw, 0},
    {"TimeTrgPeriod", 1, kKeyFloat, kTrigTimePage, kTimePeriod, 0},
    {"TimeTrigTnOrNot", 1, kKeyBox, kTrigTimePage, kTimeBoxTn, 0},
    {"TimeTrigXtOrNot", 1, kKeyBox, kTrigTimePage, kTimeBoxXt, 0},
    {"TimeTrigMwOrNot", 1, kKeyBox, kTrigTimePage, kTimeBoxMw, 0},
    {"TimeTrigRndOrNot", 1, kKeyBox, kTrigTimePage, kTimeBoxRnd, 0},
    {"TimeTrigTvsOrNot", 1, kKeyBox, kTrigTimePage, kTimeBoxTvs, 0},
    {"TimeTrgStart", 1, kKeyTimeStart, kTrigTimePage, kTimeYear, 0},
};

// The table is static and stays owned here; count must point to an int, as it is written
// unconditionally.
const TriggerKeyRow *TriggerKeys_Table(int *count) {
  *count = static_cast<int>(sizeof kRows / sizeof kRows[0]);
  return kRows;
}
