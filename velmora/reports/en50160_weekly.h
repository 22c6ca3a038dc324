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
};

// Fills the record (fresh, panel set) from the span [from, to]; kind 2 asks
// for the current report. Always 0.
int wochenprotokoll_prep(en50160_datastruct *record, double from, double to, int kind);

// The overview chart's rows: the criteria's shares in green where they reach
// their limits, in red where not, " < 80%" where they lie below the chart.
// Runs the kernels only when the statistics button is enabled.
void EN50160_DrawOverviewChart(en50160_datastruct *record, const float scale[3]);
