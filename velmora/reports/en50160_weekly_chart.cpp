// The weekly report's overview chart: one horizontal bar per criterion and
// phase from 80 % to 100 %. A criterion whose limit could not be read shows
// no bar and no text: its row is left empty rather than shown as failed.
#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_graph.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "en50160_common.h"
#include "en50160_kernels.h"
#include "en50160_tally.h"
#include "en50160_weekly.h"
#include "shell/messages.h"

namespace {

enum { kRows = 35, kPlottedRows = 33, kGreen = 0x00FF00, kRed = 0xFF0000 };
constexpr float kChartBottom = 80.0f;
constexpr float kRedLiftTo = 80.1f;  // a red share of 80.0 would vanish at the chart's edge

struct Rows {
  float *row;  // the criterion's first row in the green series
  const float *scale;
};

float limit95() { return 95.0f; }
float limit100() { return 100.0f; }
// "FreqOption95" 1 asks for 99.5 %; any other value, or none, for 95 %.
float frequencyLimit() {
  int option = 0;
  return get_int("FreqOption95", 1, &option) == 0 && option == 1 ? 99.5f : 95.0f;
}

int runHarmonics(en50160_datastruct *r, int counts[3], const Rows &rows) {
  float harmonics[3][25];
  int rc = oberharm_kern(r, counts, harmonics, rows.row);
  // The row shows the worst of THD and orders 2 to 25.
  for (int c = 0; c < 3; ++c) {
    for (int k = 0; k < 24; ++k) {
      if (harmonics[c][k] < rows.row[c]) rows.row[c] = harmonics[c][k];
    }
  }
  return rc;
}

int runFlicker(en50160_datastruct *r, int counts[3], const Rows &rows) {
  float p95[3], maximum[3];
  std::uint32_t when[3];
  return flicker_kernTallybox(r, counts, rows.row, p95, maximum, when, 0);
}

int runSlow(en50160_datastruct *r, int counts[3], const Rows &rows) {
  return langsame_kern(r, counts, rows.row, rows.scale);
}
int runSlow100(en50160_datastruct *r, int counts[3], const Rows &rows) {
  return langsame_kern100(r, counts, rows.row, rows.scale);
}
int runRapid(en50160_datastruct *r, int counts[3], const Rows &rows) { return schnelle_kern(r, counts, rows.row); }
int runUnbalance(en50160_datastruct *r, int counts[3], const Rows &rows) {
  return symmetr_kern(r, counts, rows.row);
}
int runFrequency95(en50160_datastruct *r, int counts[3], const Rows &rows) {
  return freq99_5_kern(r, counts, rows.row);
}
int runFrequency100(en50160_datastruct *r, int counts[3], const Rows &rows) {
  return freq100_kern(r, counts, rows.row);
}

// In the order the kernels run; a three-phase criterion draws phase 1 in its
// highest row.
const struct Criterion {
  int firstRow;
  int phases;
  float (*limit)();
  int (*run)(en50160_datastruct *, int counts[3], const Rows &);
  float name;  // the message that names the criterion on the chart's rows
} kCriteria[] = {
    {29, 3, limit95, runHarmonics, 13.118f},   {25, 3, limit95, runFlicker, 13.117f},
    {21, 3, limit95, runSlow, 13.130f},        {17, 3, limit100, runSlow100, 13.123f},
    {13, 3, limit95, runRapid, 13.121f},       {10, 1, limit95, runUnbalance, 13.119f},
    {6, 1, frequencyLimit, runFrequency95, 13.122f}, {2, 1, limit100, runFrequency100, 13.120f},
};

// Each row names its criterion, and a three-phase criterion's rows their
// phase (L1 in the highest row), so a bar or a mark says what fell short.
std::string criterionName(const Criterion &k) {
  std::string name = LRST(k.name);
  const size_t placeholder = name.find("#95#");
  if (placeholder != std::string::npos) name.replace(placeholder, 4, frequencyLimit() == 95.0f ? "95" : "99.5");
  return name;
}

void nameRows(int panel) {
  ClearAxisItems(panel, kProtokollChart, VAL_LEFT_YAXIS);
  for (const Criterion &k : kCriteria) {
    const std::string name = criterionName(k);
    for (int i = 0; i < k.phases; ++i) {
      std::string text = name;
      if (k.phases == 3) text += std::string(" ") + LRS(2, 31 - i);
      InsertAxisItem(panel, kProtokollChart, VAL_LEFT_YAXIS, -1, text.c_str(), k.firstRow + i);
    }
  }
}

// The rows of one criterion after its kernel: a share below the chart's
// range keeps its value in the green series, one at or above it but short
// of the limit moves to the red series. The rows below the chart's range
// get one mark for the criterion, at its highest such row, that names the
// criterion and the phases, so the marks of neighbouring rows neither
// overlap nor leave the reader to guess what fell short.
void judgeRows(int panel, const Criterion &k, float green[kRows], float red[kRows]) {
  float limit = k.limit();
  std::string phases;
  int markRow = -1;
  for (int i = 0; i < k.phases; ++i) {
    int row = k.firstRow + i;
    if (green[row] < kChartBottom) {
      if (k.phases == 3) phases = std::string(" ") + LRS(2, 31 - i) + phases;
      markRow = row;
    } else if (green[row] < limit) {
      red[row] = green[row];
      green[row] = 0.0f;
    }
  }
  if (markRow < 0) return;
  std::string mark = " " + criterionName(k) + phases + " < 80%";
  PlotText(panel, kProtokollChart, 80.0, markRow - 0.9, mark.c_str(), "NIAppMetaFont", kRed, VAL_TRANSPARENT);
}

// The five rows below the chart, one per three-phase criterion from the
// chart's top down: its name and each phase's share as the kernel gave it,
// red where it falls short of the limit, "---" where the phase has no
// counted value or the limit could not be read.
void showShares(int panel, int rowIndex, const Criterion &k, const float share[3], const int counts[3], bool read) {
  SetCtrlVal(panel, kProtokollShareName + rowIndex, criterionName(k).c_str());
  for (int phase = 0; phase < 3; ++phase) {
    const int control = kProtokollShareValue + 3 * rowIndex + phase;
    char text[32] = "---";
    const bool valued = read && counts[phase] > 0 && share[phase] >= 0.0f;
    if (valued) std::snprintf(text, sizeof text, "%.2f %%", share[phase]);
    SetCtrlVal(panel, control, text);
    SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, valued && share[phase] < k.limit() ? int{kRed} : int{VAL_BLACK});
  }
}

}  // namespace

void EN50160_DrawOverviewChart(en50160_datastruct *record, const float scale[3]) {
  int panel = record->panel;
  float green[kRows] = {0}, red[kRows] = {0};
  int dimmed = 1;
  GetCtrlAttribute(panel, kProtokollStatisticsButton, ATTR_DIMMED, &dimmed);
  if (!dimmed) {
    int shareRow = 0;
    for (const Criterion &k : kCriteria) {
      int counts[3] = {0, 0, 0};
      float *row = &green[k.firstRow];
      int rc = k.run(record, counts, Rows{row, scale});
      if (k.phases == 3) showShares(panel, shareRow++, k, row, counts, rc != kEn50160LimitUnreadable);
      if (rc == kEn50160LimitUnreadable) {
        for (int i = 0; i < k.phases; ++i) row[i] = 0.0f;
        continue;
      }
      if (k.phases == 3) {
        float first = row[0];
        row[0] = row[2];
        row[2] = first;
      }
      judgeRows(panel, k, green, red);
    }
  }
  for (float &v : red) {
    if (v >= kChartBottom && v <= kRedLiftTo) v = kRedLiftTo;
  }
  SetAxisScalingMode(panel, kProtokollChart, VAL_XAXIS, VAL_MANUAL, 80.0, 100.0);
  SetAxisScalingMode(panel, kProtokollChart, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 33.0);
  nameRows(panel);
  PlotX(panel, kProtokollChart, green, kPlottedRows, VAL_FLOAT, VAL_HORIZONTAL_BAR, VAL_NO_POINT, VAL_SOLID, 1, kGreen);
  PlotX(panel, kProtokollChart, red, kPlottedRows, VAL_FLOAT, VAL_HORIZONTAL_BAR, VAL_NO_POINT, VAL_SOLID, 1, kRed);
}
