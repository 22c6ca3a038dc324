// The caption texts of the trigger panel's pages, from message section 69.
// A variant is the text used instead for measuring systems 1 and 3 (the
// second channel group is a second voltage system there).
#include <cstdio>

#include "cvi_graph.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "shell/messages.h"
#include "trigger_events.h"
#include "trigger_resources.h"

enum CaptionSlot {
  kSlotValue,  // the text of a text message
  kSlotLabel,  // a control's label
  kSlotOnOff,  // button texts for value 1 (text) and 0 (second)
  kSlotUnit,   // a unit text, at most 7 characters
  kSlotXName,
  kSlotYName,
  kSlotItems,  // the two items of a ring
};

// One caption as a table row. second and secondVariant are read for kSlotOnOff and kSlotItems, the
// two slots with a pair of texts; the other rows leave them 0.
struct Caption {
  int control;
  CaptionSlot slot;
  // Message numbers with the section before the point and the entry in three decimals after it, as
  // in 69.010 for entry 10 and 69.100 for entry 100.
  float text, second;
  float textVariant, secondVariant;  // 0: the same for every system
};

static bool second_system(void) { return messystemflag == 1 || messystemflag == 3; }

// Takes the variant when there is one and the system asks for it. For kRmsRowGroup1 (69.056,
// variant 69.057) system 0 gets 69.056 and system 1 gets 69.057; for kRmsLabel, whose variant is
// 0, both get 69.073.
static const char *message(float number, float variant) {
  return LRST(second_system() && variant != 0.0f ? variant : number);
}

static void write_caption(int panel, const Caption &c) {
  switch (c.slot) {
    case kSlotValue:
      SetCtrlVal(panel, c.control, message(c.text, c.textVariant));
      break;
    case kSlotLabel:
      SetCtrlAttribute(panel, c.control, ATTR_LABEL_TEXT, message(c.text, c.textVariant));
      break;
    // CVI shows the on text while the button's value is 1 and the off text while it is 0, so text
    // and second must not change places.
    case kSlotOnOff:
      SetCtrlAttribute(panel, c.control, ATTR_ON_TEXT, message(c.text, c.textVariant));
      SetCtrlAttribute(panel, c.control, ATTR_OFF_TEXT, message(c.second, c.secondVariant));
      break;
    case kSlotUnit: {
      char unit[8];
      // Cuts the text to seven characters and the terminator. The text goes in through "%s"
      // because a unit such as a percent sign would be read as a format otherwise.
      std::snprintf(unit, sizeof unit, "%s", message(c.text, c.textVariant));
      SetCtrlVal(panel, c.control, unit);
      break;
    }
    case kSlotXName:
      SetCtrlAttribute(panel, c.control, ATTR_XNAME, message(c.text, c.textVariant));
      break;
    case kSlotYName:
      SetCtrlAttribute(panel, c.control, ATTR_YNAME, message(c.text, c.textVariant));
      break;
    case kSlotItems:
      // Without the clearing, captioning the page a second time would append the items again. The
      // ring's choice goes with its items and has to be set afterwards.
      ClearListCtrl(panel, c.control);
      // The item values 0 and 1 are what switch_rel_abs in trigger_events.cpp reads as percent and
      // as absolute units. Index -1 appends, so the order of the two calls is the order in the
      // ring.
      InsertListItem(panel, c.control, -1, message(c.text, c.textVariant), 0);
      // A measuring system outside 0..4 gets no second item.
      if (messystemflag >= 0 && messystemflag <= 4)
        InsertListItem(panel, c.control, -1, message(c.second, c.secondVariant), 1);
      break;
  }
}

// N comes from the array itself, so a row can be added to a table without keeping a count. Rows
// are written in table order, and one control may have several, each for another slot.
template <size_t N>
static void write_all(int panel, const Caption (&captions)[N]) {
  for (const Caption &c : captions) write_caption(panel, c);
}

void PanelTriggerHauptBeschriften(int mainPanel) {
  // In the tab rows the first text is the one for a page not chosen: kTabRms reads 69.006 while
  // another tab is chosen and 69.007 while it is chosen itself.
  static const Caption kMain[] = {
      {kTrigOK, kSlotLabel, 69.002f, 0, 0, 0},
      {kTrigCancel, kSlotLabel, 69.003f, 0, 0, 0},
      // Tab buttons show 1 when not chosen.
      {kTrigTabFirst + kTabHarmonics, kSlotOnOff, 69.004f, 69.005f, 0, 0},
      {kTrigTabFirst + kTabRms, kSlotOnOff, 69.006f, 69.007f, 0, 0},
      {kTrigTabFirst + kTabWaveform, kSlotOnOff, 69.008f, 69.009f, 0, 0},
      {kTrigTabFirst + kTabTransient, kSlotOnOff, 69.010f, 69.011f, 0, 0},
      {kTrigTabFirst + kTabRipple, kSlotOnOff, 69.012f, 69.013f, 0, 0},
      {kTrigTabFirst + kTabTime, kSlotOnOff, 69.014f, 69.015f, 0, 0},
      {kTrigText, kSlotValue, 69.019f, 0, 0, 0},
  };
  // The title belongs to the panel and not to a control, so it is written apart from the table.
  SetPanelAttribute(mainPanel, ATTR_TITLE, LRST(69.001f));
  write_all(mainPanel, kMain);
}

// In systems 1 and 3 the captions kRmsRowGroup1, kRmsRowGroup2 and kRmsRowPP1 change their text,
// and the unit of group 2 becomes 69.053, the one group 1 has.
void PanelRmsTriggerBeschriften(int page) {
  static const Caption kRms[] = {
      {kRmsEventHigh, kSlotOnOff, 69.100f, 69.101f, 0, 0},
      {kRmsEventLow, kSlotOnOff, 69.102f, 69.103f, 0, 0},
      {kRmsEventChange, kSlotOnOff, 69.104f, 69.105f, 0, 0},
      {kRmsBoxXt, kSlotLabel, 69.071f, 0, 0, 0},
      {kRmsBoxRms, kSlotLabel, 69.072f, 0, 0, 0},
      {kRmsLabel, kSlotValue, 69.073f, 0, 0, 0},
      {kRmsRowGroup1, kSlotValue, 69.056f, 0, 69.057f, 0},
      {kRmsRowGroup2, kSlotValue, 69.059f, 0, 69.058f, 0},
      {kRmsRowPP1, kSlotValue, 69.060f, 0, 69.061f, 0},
      {kRmsRowGroup3, kSlotValue, 69.063f, 0, 0, 0},
      {kRmsRowPP2, kSlotValue, 69.062f, 0, 0, 0},
      {kRmsColumnFirst + 0, kSlotValue, 69.042f, 0, 0, 0},
      {kRmsColumnFirst + 1, kSlotValue, 69.043f, 0, 0, 0},
      {kRmsColumnFirst + 2, kSlotValue, 69.044f, 0, 0, 0},
      {kRmsColumnFirst + 3, kSlotValue, 69.045f, 0, 0, 0},
      {kRmsColumnFirst + 4, kSlotValue, 69.046f, 0, 0, 0},
      {kRmsColumnFirst + 5, kSlotValue, 69.047f, 0, 0, 0},
      {kRmsColumnFirst + 6, kSlotValue, 69.048f, 0, 0, 0},
      {kRmsColumnFirst + 7, kSlotValue, 69.049f, 0, 0, 0},
      {kRmsColumnFirst + 8, kSlotValue, 69.050f, 0, 0, 0},
      {kRmsColumnFirst + 9, kSlotValue, 69.051f, 0, 0, 0},
      {kRmsColumnFirst + 10, kSlotValue, 69.052f, 0, 0, 0},
      {kRmsUnitGroup1, kSlotUnit, 69.053f, 0, 0, 0},
      {kRmsUnitPP1, kSlotUnit, 69.053f, 0, 0, 0},
      {kRmsUnitGroup2, kSlotUnit, 69.054f, 0, 69.053f, 0},
      {kRmsUnitGroup3, kSlotUnit, 69.055f, 0, 0, 0},
      {kRmsUnitPP2, kSlotUnit, 69.053f, 0, 0, 0},
  };
  write_all(page, kRms);
}

// Runs again at each change of the waveform kind, from SwitchOsziPanelTriggerEvent_A. The first
// table does not depend on the button; the units do.
void PanelOsziTriggerBeschriften(int page, int eventButton) {
  static const Caption kOsz[] = {
      {kOszEventFirst + kOszKindLevel, kSlotOnOff, 69.168f, 69.169f, 0, 0},
      {kOszEventFirst + kOszKindSine, kSlotOnOff, 69.170f, 69.171f, 0, 0},
      {kOszEventFirst + kOszKindPeak, kSlotOnOff, 69.172f, 69.173f, 0, 0},
      {kOszEventFirst + kOszKindPhase, kSlotOnOff, 69.174f, 69.175f, 0, 0},
      {kOszEventFirst + kOszKindCurve, kSlotOnOff, 69.176f, 69.177f, 0, 0},
      {kOszBoxRms, kSlotLabel, 69.114f, 0, 0, 0},
      {kOszBoxXt, kSlotLabel, 69.115f, 0, 0, 0},
      {kOszLabel1, kSlotValue, 69.116f, 0, 0, 0},
      {kOszDigital, kSlotLabel, 69.117f, 0, 0, 0},
      {kOszTextFirst + 0, kSlotValue, 69.067f, 0, 69.079f, 0},
      {kOszTextFirst + 1, kSlotValue, 69.068f, 0, 69.080f, 0},
      {kOszTextFirst + 2, kSlotValue, 69.069f, 0, 69.081f, 0},
      {kOszText4, kSlotValue, 69.082f, 0, 0, 0},
      {kOszColumnFirst + 0, kSlotValue, 69.083f, 0, 0, 0},
      {kOszColumnFirst + 1, kSlotValue, 69.084f, 0, 0, 0},
      {kOszColumnFirst + 2, kSlotValue, 69.085f, 0, 0, 0},
      {kOszColumnFirst + 3, kSlotValue, 69.086f, 0, 0, 0},
      {kOszColumnFirst + 4, kSlotValue, 69.089f, 0, 0, 0},
      {kOszPP1Caption, kSlotValue, 69.087f, 0, 0, 0},
      {kOszPP2Caption, kSlotValue, 69.088f, 0, 0, 0},
      {kOszPP1ColumnFirst + 0, kSlotValue, 69.050f, 0, 0, 0},
      {kOszPP1ColumnFirst + 1, kSlotValue, 69.051f, 0, 0, 0},
      {kOszPP1ColumnFirst + 2, kSlotValue, 69.052f, 0, 0, 0},
  };
  write_all(page, kOsz);
  // Phase jumps are degrees: the phase kind has units of its own.
  bool phase = eventButton == kOszEventFirst + kOszKindPhase;
  // first serves group 1 and the phase-to-phase fields, second serves group 2. For the level kind,
  // system 0 gives 69.090 and 69.091, system 1 gives 69.090 twice; for the phase kind these are
  // 69.098 and 69.099, or 69.098 twice.
  float first = phase ? 69.098f : 69.090f;
  float second = second_system() ? first : (phase ? 69.099f : 69.091f);
  // Not static like the other tables: a static one would keep the units of the first call. The
  // variants are 0 because second has already taken the system into account.
  const Caption units[] = {
      {kOszUnitGroup1, kSlotUnit, first, 0, 0, 0},   {kOszUnitGroup2, kSlotUnit, second, 0, 0, 0},
      {kOszUnitPP1 + 0, kSlotUnit, first, 0, 0, 0},  {kOszUnitPP1 + 1, kSlotUnit, first, 0, 0, 0},
      {kOszUnitPP1 + 2, kSlotUnit, first, 0, 0, 0},  {kOszUnitPP2 + 0, kSlotUnit, first, 0, 0, 0},
      {kOszUnitPP2 + 1, kSlotUnit, first, 0, 0, 0},  {kOszUnitPP2 + 2, kSlotUnit, first, 0, 0, 0},
  };
  write_all(page, units);
}

void PanelTransTriggerBeschriften(int page) {
  // No row has a variant, so the page reads the same for every measuring system.
  static const Caption kTrans[] = {
      {kTransTextFirst + 0, kSlotValue, 69.074f, 0, 0, 0}, {kTransTextFirst + 1, kSlotValue, 69.075f, 0, 0, 0},
      {kTransTextFirst + 2, kSlotValue, 69.128f, 0, 0, 0}, {kTransTextFirst + 3, kSlotValue, 69.064f, 0, 0, 0},
      {kTransBoxTrans, kSlotLabel, 69.129f, 0, 0, 0},      {kTransBoxMw, kSlotLabel, 69.130f, 0, 0, 0},
      {kTransBoxXt, kSlotLabel, 69.131f, 0, 0, 0},         {kTransLabel, kSlotValue, 69.132f, 0, 0, 0},
  };
  write_all(page, kTrans);
}

void PanelRundsteuerTriggerBeschriften(int page) {
  // The four level captions go from 69.179 to 69.182, or 69.183 to 69.186 in systems 1 and 3,
  // where the last two levels also change from unit 69.188 to 69.187. kRndGraph has three rows,
  // for its two axis names and its label.
  static const Caption kRnd[] = {
      {kRndText1, kSlotValue, 69.110f, 0, 0, 0},
      {kRndText2, kSlotValue, 69.111f, 0, 0, 0},
      {kRndLevelColumn, kSlotValue, 69.190f, 0, 0, 0},
      {kRndLevelCaptionFirst + 0, kSlotValue, 69.179f, 0, 69.183f, 0},
      {kRndLevelCaptionFirst + 1, kSlotValue, 69.180f, 0, 69.184f, 0},
      {kRndLevelCaptionFirst + 2, kSlotValue, 69.181f, 0, 69.185f, 0},
      {kRndLevelCaptionFirst + 3, kSlotValue, 69.182f, 0, 69.186f, 0},
      {kRndLevelUnitFirst + 0, kSlotUnit, 69.187f, 0, 0, 0},
      {kRndLevelUnitFirst + 1, kSlotUnit, 69.187f, 0, 0, 0},
      {kRndLevelUnitFirst + 2, kSlotUnit, 69.188f, 0, 69.187f, 0},
      {kRndLevelUnitFirst + 3, kSlotUnit, 69.188f, 0, 69.187f, 0},
      {kRndFrequencyCaption, kSlotValue, 69.119f, 0, 0, 0},
      {kRndBandwidthCaption, kSlotValue, 69.120f, 0, 0, 0},
      {kRndFrequencyUnit, kSlotUnit, 69.189f, 0, 0, 0},
      {kRndBandwidthUnit, kSlotUnit, 69.189f, 0, 0, 0},
      {kRndLabel, kSlotValue, 69.122f, 0, 0, 0},
      {kRndBoxRnd, kSlotLabel, 69.123f, 0, 0, 0},
      {kRndBoxXt, kSlotLabel, 69.124f, 0, 0, 0},
      {kRndGraph, kSlotXName, 69.125f, 0, 0, 0},
      {kRndGraph, kSlotYName, 69.126f, 0, 0, 0},
      {kRndGraph, kSlotLabel, 69.127f, 0, 0, 0},
  };
  write_all(page, kRnd);
}

void PanelZeitTriggerBeschriften(int page) {
  // The six controls from kTimeYear on must have consecutive numbers, as the rows reach them by
  // adding 0 to 5.
  static const Caption kTime[] = {
      {kTimeYear + 0, kSlotLabel, 69.133f, 0, 0, 0}, {kTimeYear + 1, kSlotLabel, 69.134f, 0, 0, 0},
      {kTimeYear + 2, kSlotLabel, 69.135f, 0, 0, 0}, {kTimeYear + 3, kSlotLabel, 69.136f, 0, 0, 0},
      {kTimeYear + 4, kSlotLabel, 69.137f, 0, 0, 0}, {kTimeYear + 5, kSlotLabel, 69.138f, 0, 0, 0},
      {kTimeBoxRnd, kSlotLabel, 69.139f, 0, 0, 0},   {kTimeBoxMw, kSlotLabel, 69.140f, 0, 0, 0},
      {kTimeBoxTn, kSlotLabel, 69.141f, 0, 0, 0},    {kTimeBoxTvs, kSlotLabel, 69.142f, 0, 0, 0},
      {kTimeBoxXt, kSlotLabel, 69.143f, 0, 0, 0},    {kTimeText1, kSlotValue, 69.144f, 0, 0, 0},
      {kTimeText2, kSlotValue, 69.178f, 0, 0, 0},    {kTimeLabel, kSlotValue, 69.145f, 0, 0, 0},
  };
  write_all(page, kTime);
}

void PanelHarmonischeTriggerBeschriften(int page) {
  // The two rings get their items from this table. In kHarmRelAbsI the variant belongs to the
  // second item alone: systems 1 and 3 show 69.036 in place of 69.035, while 69.034 stays.
  static const Caption kHarm[] = {
      {kHarmGraphU, kSlotLabel, 69.016f, 0, 0, 0},
      {kHarmGraphI, kSlotLabel, 69.017f, 0, 69.018f, 0},
      {kHarmLevelU, kSlotLabel, 69.021f, 0, 0, 0},
      {kHarmOrderU, kSlotLabel, 69.022f, 0, 0, 0},
      {kHarmLabelU, kSlotValue, 69.023f, 0, 0, 0},
      {kHarmTHD, kSlotLabel, 69.024f, 0, 0, 0},
      {kHarmZwTHD, kSlotLabel, 69.025f, 0, 0, 0},
      {kHarmBoxTvs, kSlotLabel, 69.026f, 0, 0, 0},
      {kHarmBoxXt, kSlotLabel, 69.027f, 0, 0, 0},
      {kHarmLabel1, kSlotValue, 69.191f, 0, 0, 0},
      {kHarmLabel2, kSlotValue, 69.192f, 0, 0, 0},
      {kHarmLevelI, kSlotLabel, 69.028f, 0, 0, 0},
      {kHarmOrderI, kSlotLabel, 69.029f, 0, 0, 0},
      {kHarmTHDI, kSlotLabel, 69.030f, 0, 0, 0},
      {kHarmZwTHDI, kSlotLabel, 69.031f, 0, 0, 0},
      {kHarmRelAbsU, kSlotItems, 69.032f, 69.033f, 0, 0},
      {kHarmRelAbsI, kSlotItems, 69.034f, 69.035f, 0, 69.036f},
  };
  write_all(page, kHarm);
}

// Written by hand instead of through a table of rows, since column headings need
// SetTableColumnAttribute, which write_caption does not use.
void PanelDigitalTriggerBeschriften(int panel) {
  SetCtrlAttribute(panel, kDigTable, ATTR_LABEL_TEXT, LRST(69.162f));
  SetCtrlAttribute(panel, kDigOK, ATTR_LABEL_TEXT, LRST(69.163f));
  SetCtrlAttribute(panel, kDigCancel, ATTR_LABEL_TEXT, LRST(69.164f));
  static const float kColumns[] = {69.165f, 69.166f, 69.167f};
  // CVI counts table columns from 1, the array from 0.
  for (int column = 1; column <= 3; column++) {
    // A column shows its own text only with this attribute on; otherwise CVI puts the column
    // number there.
    SetTableColumnAttribute(panel, kDigTable, column, ATTR_USE_LABEL_TEXT, 1);
    SetTableColumnAttribute(panel, kDigTable, column, ATTR_LABEL_TEXT, LRST(kColumns[column - 1]));
  }
}
