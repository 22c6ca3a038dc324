// Stand-ins for the screen: the monitor list the run-time reports.
#pragma once

// Replaces the monitor list (monitor 1 is the primary one).
void cvi_set_monitors(int count, const int *tops, const int *lefts, const int *heights, const int *widths);

// The width in pixels of a text in a font (typeface or font name, size,
// weight) as the screen draws it. The live display sets one, so that
// GetTextDisplaySize measures what a person sees; without one (headless)
// every character has the font's average width. nullptr: none again.
using CviTextWidth = int (*)(const char *text, const char *typeface, int pointSize, int bold);
void cvi_set_text_width(CviTextWidth measure);

#include <string>

// What CreateMetaFont made of a font name; false for a name it never saw
// (the run-time's own meta fonts among them).
bool cvi_meta_font(const char *name, std::string *typeface, int *pointSize, int *bold, int *italic);
