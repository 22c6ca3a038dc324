// Stand-ins for the screen: the monitor list the run-time reports.
#pragma once

// Replaces the monitor list (monitor 1 is the primary one).
void cvi_set_monitors(int count, const int *tops, const int *lefts, const int *heights, const int *widths);
