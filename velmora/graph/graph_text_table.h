// The diagrams of the active graph panel as a text table: the section table
// (one row per x value, one column per visible curve), the column table
// (blocks of point lines, for phasor and event diagrams) and their common
// helpers. Texts end lines in a single line feed, use "." in numbers and
// ";" where a "." must survive the consumers' convert_points_format.
#pragma once

#include "graph_records.h"

// Output modes of the section table.
enum { kTableModeText = 0, kTableModeWord = 1, kTableModeExcel = 2 };

// The column table stops adding points once its text is longer than this.
enum { kColumnTableLimit = 32000 };

// Table of the active graph panel: the column table when the panel's
// table_layout is set (result 1), else the section table in the mode (result
// 0, its x-axis kind or -1 in *xAxisKind). The text (callocmy) is the
// caller's to free; -1 without an active panel.
int print_tabelle(int mode, char **text, int *length, int *xAxisKind);
// The section table of the active panel: the first diagram's x_axis_kind,
// or -1 (no text) for an x value type other than int32, float or double.
int tabelle_text_create(int mode, char **text, int *length);
// The column table of the active panel: 0, or -1 with the text up to its
// last complete point when it grew past kColumnTableLimit (a curve value
// type other than int32, float or double: no text).
int tabelle_column_text_create(char **text, int *length);
// The time text of an x value by the first diagram's time kind (text: at
// least 40 characters); 0.
int x_string_create(const graph_panelstruct *record, double x, double xMin, double xMax, char *text);
// The largest |value| among the first n float32 values of buffer k (n bounded
// by the buffer's count); 0 when n is 0.
float AbsolutMaxWertErmitteln(const graph_datastruct *diagram, int diagramIndex, int k, int n);

// The section and column tables of a given panel record (the active one
// above), for the callers that hold it.
int GraphTable_Section(const graph_panelstruct *record, int mode, char **text, int *length);
int GraphTable_Column(const graph_panelstruct *record, char **text, int *length);
// Whether the curve of buffer k is shown on the panel's graph.
bool GraphTable_CurveVisible(const graph_panelstruct *record, const graph_datastruct *diagram, int k);
