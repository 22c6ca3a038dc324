// The event graphs: the events of one event entry of an info buffer as
// scatter diagrams of duration (x, seconds) against event value (y), one
// diagram per channel group (phase voltages, currents, powers, line-to-line
// quantities, three-phase events), all diagrams of one call on one graph
// panel. CBEMA data (file-type kind 14) are drawn in percent of the nominal
// voltage on the fixed CBEMA axes. Also the rank sorts the diagrams carry
// for the display and the y-unit classifier of a unit token.
#pragma once

#include <cstdint>

#include "evaluation/info_buffer.h"

// The diagrams of entry *entry of the buffer on one graph panel. unused is
// not read (callers pass 0). *addPlots (may be null) receives, once the
// first diagram was placed, the value the panel's add-plots button had
// before this call switched it on; the caller restores the button with it
// after its last call. The graph panel (> 0); 0 when the entry holds no
// events or no drawn group has events; graph_control's non-positive result
// at once when it refused a diagram. A double click on a point opens the
// time graphs around that event.
int gr_prep_ereign(int16_t unused, InfoBuffer *buffer, const uint16_t *entry, int *addPlots);

// Unit classes of a diagram's y axis.
enum { kYUnitNone = 0, kYUnitVoltage = 100, kYUnitCurrent = 200, kYUnitPower = 300, kYUnitDependsOnUnits = 700 };

// The class of a unit token such as "[V]" by its second character: V
// voltage, A current, W power, anything else none.
int selectY_einh_membership(const char *unit);

// Ranks of the values of up to four arrays taken together (element kind 3
// only; any other kind does nothing). Array k holds 3 * n_k floats, the
// first n_k the values; the rank r of value i (0 = smallest of all) is
// written as a float at n_k + i and 2 n_k + i. A null array counts as
// empty. 0.
int qsort_to_get_index(int nA, int nB, int nC, int nD, float *a, float *b, float *c, float *d, int elementKind);

// The same for one array of 3 * count doubles. 0.
int qsort_time_to_get_index(int count, double *values);
