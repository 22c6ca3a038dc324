// The weekly EN 50160 report's preparation: loads the evaluation span into
// the report panel's record and draws the panel's overview chart.
#pragma once

#include "en50160_record.h"

// Controls of the weekly report panel ("PROTOKOLL", panel 4 of "protokol.uir").
enum {
  kProtokollPanelId = 4,
  kProtokollBegin = 2,  // period display: begin, end, duration
  kProtokollEnd = 3,
  kProtokollDuration = 4,
  kProtokollStatisticsButton = 8,  // enabled only after a successful 10-minute load
  kProtokollChart = 17,
  kProtokollPhaseSet = 20,
  kProtokollShareName = 36,   // five rows below the chart, one per three-phase criterion: 36..40
  kProtokollShareValue = 41,  // their shares, phases 1 to 3 of each row in turn: 41..55
};

// Fills the record (fresh, panel set) from the span [from, to]; kind 2 asks
// for the current report. Always 0.
int wochenprotokoll_prep(en50160_datastruct *record, double from, double to, int kind);

// The overview chart's rows: the criteria's shares in green where they reach
// their limits, in red where not, one " < 80%" mark naming the criterion and
// its phases where they lie below the chart; and the rows below the chart
// with each three-phase criterion's shares.
// Runs the kernels only when the statistics button is enabled.
void EN50160_DrawOverviewChart(en50160_datastruct *record, const float scale[3]);

// Shared by both families' preparations: the loaded period (from the time
// slot, in whole seconds) stored in the record, and shown in controls 2 to 4
// of its panel one interval wider on the side the recorder stamps; the
// sensor scale factors of the three phases.
void EN50160_StorePeriod(en50160_datastruct *record);
void EN50160_ShowPeriod(const en50160_datastruct *record);
void EN50160_ScaleFactors(const en50160_datastruct *record, float scale[3]);

// Controls of the older family's report panel ("TALLYPROTOK", panel 1 of "proto_m.uir").
enum {
  kTallyPanelId = 1,
  kTallyStatisticsButton = 8,  // enabled only after a successful 10-minute load
  kTallyEventsButton = 12,
  kTallyTextButton = 13,
  kTallyChart = 14,
  kTallyPhaseSet = 21,
};
enum { kTallyBarPositions = 27 };

// Fills the older family's record (fresh, panel set) from the span [from,
// to]; kind 4 asks for the current report. 0, or -1 when nothing was loaded.
int wochenprotokoll_prepTallybox(en50160_datastruct *record, double from, double to, int kind);
// The bar chart's two series (maximum, 95 % value) in per cent of their
// limits; -1.0 where no bar is drawn.
void EN50160_TallyBars(en50160_datastruct *record, const float scale[3], float maximum[kTallyBarPositions],
                       float value95[kTallyBarPositions]);
