// Panels and controls of "trigger.uir" (written by
// velmora/tools/make_trigger_uir.py). Threshold vectors take consecutive
// control numbers: element k of a vector is its first control + k.
#pragma once

enum TriggerPanelResource {
  kTrigWaveformPage = 1,
  kTrigDigitalPanel = 2,
  kTrigRmsPage = 3,
  kTrigTimePage = 4,
  kTrigHarmLevelEditor = 5,  // loaded by the harmonics trigger-level editor
  kTrigHarmonicsPage = 6,
  kTrigRipplePage = 7,
  kTrigTransientPage = 8,
  kTrigMainPanel = 9,
};

// Main panel (9). Tab buttons in their order: RMS, waveform, transient,
// ripple control, harmonics, time.
enum {
  kTrigOK = 2,
  kTrigCancel = 3,
  kTrigTabFirst = 4,
  kTrigTabCount = 6,
  kTrigPageFrame = 10,
  kTrigTabStrip = 11,
  kTrigText = 12,
};
constexpr int kTabRms = 0, kTabWaveform = 1, kTabTransient = 2, kTabRipple = 3, kTabHarmonics = 4, kTabTime = 5;

// RMS page (3). Event kinds in button order: high limit, low limit, change.
enum {
  kRmsBoxRms = 2,
  kRmsBoxXt = 3,
  kRmsLabel = 4,
  kRmsEventHigh = 5,
  kRmsEventLow = 6,
  kRmsEventChange = 7,
  kRmsLedLow = 8,
  kRmsLedHigh = 9,
  kRmsLedChange = 10,
  kRmsMarkLow = 11,
  kRmsMarkHigh = 12,
  kRmsMarkChange = 13,
  kRmsDescription1 = 14,
  kRmsDescription2 = 15,
  kRmsReset = 16,
  kRmsFrame = 17,
  kRmsLow = 20,         // RmsTrigvect, 12
  kRmsLowPP = 32,       // deltaRmsTrigvectMin, 6
  kRmsHigh = 40,        // RmsTrigvectMax, 12
  kRmsHighPP = 52,      // deltaRmsTrigvectMax, 6
  kRmsChange = 60,      // RmsTrigvectdU, 12
  kRmsChangePP = 72,    // deltaRmsTrigvectDelta, 6
  kRmsRowGroup1 = 80,   // row texts: first group, second group,
  kRmsRowGroup2 = 81,   // first phase-to-phase row, third group and
  kRmsRowPP1 = 82,      // the second phase-to-phase row's text shown
  kRmsRowGroup3 = 83,   // instead of the third group's
  kRmsRowPP2 = 84,
  kRmsColumnFirst = 85,  // 11 column and row texts
  kRmsUnitGroup1 = 96,
  kRmsUnitPP1 = 97,
  kRmsUnitGroup2 = 98,
  kRmsUnitGroup3 = 99,
  kRmsUnitPP2 = 100,
};

// Waveform page (1). Event kinds in button order: level, sine, peak, phase,
// curve.
enum {
  kOszBoxRms = 2,
  kOszBoxXt = 3,
  kOszLabel1 = 4,
  kOszDigital = 5,  // opens the digital inputs; caption 69.117
  kOszEventFirst = 6,
  kOszLedFirst = 11,
  kOszMarkFirst = 16,
  kOszDescription1 = 21,
  kOszDescription2 = 22,
  kOszReset = 23,
  kOszPPFrame = 24,
  kOszTextFirst = 25,  // three texts
  kOszText4 = 28,
  kOszColumnFirst = 29,  // seven further texts
  kOszUnitGroup1 = 36,
  kOszUnitGroup2 = 37,
  kOszUnitPP1 = 38,  // three
  kOszUnitPP2 = 41,  // three
  kOszPP1Caption = 44,
  kOszPP1ColumnFirst = 45,  // three
  kOszPP2Caption = 48,
  kOszLevel = 50,     // XtTrigvect, 8
  kOszSlope = 58,     // XtTrigSlopevect, 8
  kOszSine = 66,      // XtTrigvectA, 8
  kOszPeak = 74,      // XtTrigvectB, 8
  kOszPeakPP = 82,    // deltaXtpeak, 6
  kOszPhase = 88,     // XtTrigvectC, 8
  kOszCurve = 96,     // XtTrigvectD, 8
  kOszCurvePP = 104,  // deltaXtdelta, 6
};
constexpr int kOszKindLevel = 0, kOszKindSine = 1, kOszKindPeak = 2, kOszKindPhase = 3, kOszKindCurve = 4,
              kOszKindCount = 5;

// Transient page (8).
enum {
  kTransLevel = 2,
  kTransBoxTrans = 3,
  kTransBoxXt = 4,
  kTransBoxMw = 5,
  kTransLabel = 6,
  kTransTextFirst = 7,  // four
  kTransReset = 11,
};

// Ripple-control page (7).
enum {
  kRndFrame = 2,
  kRndLevelColumn = 3,
  kRndLevelCaptionFirst = 4,  // four
  kRndLevel1 = 8,             // RuTrigpegel, RuTrigpegelN, RuTrigpegel2, RuTrigpegel2N
  kRndLevel1N = 9,
  kRndLevel2 = 10,
  kRndLevel2N = 11,
  kRndLevelUnitFirst = 12,  // four
  kRndFrequency = 16,
  kRndBandwidth = 17,
  kRndFrequencyCaption = 18,
  kRndBandwidthCaption = 19,
  kRndFrequencyUnit = 20,
  kRndBandwidthUnit = 21,
  kRndText1 = 22,
  kRndText2 = 23,
  kRndLabel = 24,
  kRndBoxRnd = 25,
  kRndBoxXt = 26,
  kRndGraph = 27,
  kRndReset = 28,
};

// Harmonics page (6).
enum {
  kHarmGraphU = 2,
  kHarmGraphI = 3,
  kHarmLevelU = 4,
  kHarmOrderU = 5,
  kHarmLabelU = 6,
  kHarmTHD = 7,
  kHarmZwTHD = 8,
  kHarmBoxTvs = 9,
  kHarmBoxXt = 10,
  kHarmLabel1 = 11,
  kHarmLabel2 = 12,
  kHarmLevelI = 13,
  kHarmOrderI = 14,
  kHarmTHDI = 15,
  kHarmZwTHDI = 16,
  kHarmRelAbsU = 17,
  kHarmRelAbsI = 18,
  kHarmEditU = 19,
  kHarmEditI = 20,
  kHarmReset = 21,
};

// Time page (4).
enum {
  kTimeYear = 2,  // year, month, day, hour, minute, second: 2..7
  kTimeBoxRnd = 8,
  kTimeBoxMw = 9,
  kTimeBoxTn = 10,
  kTimeBoxTvs = 11,
  kTimeBoxXt = 12,
  kTimePeriod = 13,
  kTimeText1 = 14,
  kTimeText2 = 15,
  kTimeLabel = 16,
  kTimeReset = 17,
};

// Digital-input panel (2): a table of 36 rows, columns 1 trigger icon,
// 2 level icon, 3 name, 4 trigger value, 5 level value.
enum {
  kDigTable = 2,
  kDigOK = 3,
  kDigCancel = 4,
  kDigInputs = 36,
  kDigColTrigger = 1,
  kDigColLevel = 2,
  kDigColName = 3,
  kDigColTriggerValue = 4,
  kDigColLevelValue = 5,
};
