// Layout "A" of the EN 50160 result pages (panel 1 of "protokol.uir") and
// what its pages share: loading it from four layout parameters, share and
// limit displays, the extreme rows and the placement of a new page.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "en50160_record.h"

enum {
  kPageAPanelId = 1,
  kPageAFrame = 2,
  kPageAUpper = 3,
  kPageALower = 4,
  kPageANominal = 5,
  kPageAUnitUpper = 27,
  kPageAUnitLower = 28,
  kPageAUnitNominal = 29,
  kPageASwitch = 24,
  kPageAExtendedFrame = 39,
  kPageATimeHeading = 49,
  kPageALegend = 47,
  kPageAText = 48,
  kPageAHeading = 36,
};
// Per phase 1, 2, 3.
extern const int kPageAShare[3];
extern const int kPageACount[3];
extern const int kPageAShareText[3];
extern const int kPageAColumnHead[3];

// The extended display's rows: value, time and unit controls per phase.
struct PageARow {
  int value[3], time[3], unit[3];
};
extern const PageARow kPageALowRow;
extern const PageARow kPageAHighRow;

// Handle of the result page shown last; -1 until the first is shown.
extern int EN50160_LastPagePanel;

// A new copy of layout "A", prepared and not shown.
int Panel_EN50160_A_Laden(const char *title, int columns, int extremeLayout, int legendKind, int noExtendedDisplay);

// A limit or nominal value from the definition; `readable` false when the
// key could not be read (its display is dimmed, no criterion uses it).
struct PageLimit {
  float value = 0.0f;
  bool readable = false;
};
PageLimit EN50160_PageLimit(const char *key);
// value = key x base / 100 (a percent of the nominal value).
PageLimit EN50160_PercentOf(const char *key, const PageLimit &base);
// The number into a numeric display, dimmed when unreadable.
void EN50160_ShowLimit(int panel, int control, const PageLimit &limit);
// A share into its display: red when `judged` and the required share is
// greater; a share the kernel could not judge dims the display.
void EN50160_ShowShare(int panel, int control, float share, float required, bool judged, bool dimmed);

// One cell of an extreme row: label, unit, colour, the value and (time
// control given) its time stamp, dimmed for a stamp of 0.
void EN50160_ExtremeCell(int panel, const en50160_datastruct *record, int valueControl, int unitControl,
                         int timeControl, const char *label, const char *unit, float value, double reference,
                         bool red, std::uint32_t stamp);
// A report time stamp in the program's time base, rounded to whole seconds.
double EN50160_StampTime(const en50160_datastruct *record, std::uint32_t stamp);
// The same for a file identifier (empty: ticks from "MeasPeriodStart").
double EN50160_StampTimeOf(const char *fileId, std::uint32_t stamp);

// Message texts into controls' values, or into their labels (control, message number).
void EN50160_SetTexts(int panel, std::initializer_list<std::pair<int, float>> texts);
void EN50160_SetLabels(int panel, std::initializer_list<std::pair<int, float>> labels);

// Shows the page, placed after the page shown last, and makes it the last.
void EN50160_ShowPage(int panel);

// Forgets the page shown last (tests; the program starts without one).
void EN50160_ResetPagesForTests(void);
