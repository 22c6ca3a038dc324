// Text measurement in a control's font and the scrolling insertion of lines
// into text boxes and list boxes.
#pragma once

int TextWidth(int panel, int control, const char *text);
int TextHeight(int panel, int control, const char *text);
// line < 0 appends; returns the number of lines (items).
int InsertLineInTextBoxAndMakeItVisible(int panel, int control, int line, const char *text, double delay);
int InsertLineInListBoxAndMakeItVisible(int panel, int control, int item, const char *text, double delay);
