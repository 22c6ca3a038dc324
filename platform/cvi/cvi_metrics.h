// Stand-ins for the screen: the monitor list the run-time reports.
#pragma once

// Replaces the monitor list (monitor 1 is the primary one).
void cvi_set_monitors(int count, const int *tops, const int *lefts, const int *heights, const int *widths);

#include <string>

// What CreateMetaFont made of a font name; false for a name it never saw
// (the run-time's own meta fonts among them).
bool cvi_meta_font(const char *name, std::string *typeface, int *pointSize, int *bold, int *italic);
