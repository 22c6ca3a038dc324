// The cursor read-outs of a graph panel: per cursor the curve's name, the
// date, the x and y texts and the status word of the sample under it, the
// differences between the two cursors, and the queries other modules use
// to read the data under a cursor.
#pragma once

#include "graph_records.h"

// Read-out fields of a graph panel (cursor 1 / cursor 2).
enum {
  kReadStatus2 = 9,
  kReadStatus1 = 10,
  kReadDiffY = 11,
  kReadDiffX = 12,
  kReadY2 = 13,
  kReadX2 = 14,
  kReadName2 = 15,
  kReadDate2 = 16,
  kReadY1 = 17,
  kReadX1 = 18,
  kReadName1 = 19,
  kReadDate1 = 20,
};
// Every text a read-out writes fits this size.
enum { kReadoutTextSize = 260, kReadoutUnitSize = 64 };

// Refreshes all read-out fields; 0.
int anzeige_aktual(int panel, graph_panelstruct *record);
// The read-out of cursor 1 or 2: 0, or -1 when the cursor is on no curve
// (every text empty) or a value kind has no text.
int cursor_aktual(int panel, graph_panelstruct *record, int *diagram, int cursor, char *name, char *date,
                  char *xText, char *yText, double *x, double *y, char *yUnit, unsigned *status);
// The difference texts: 0, or -1 when no y difference is shown.
int differenz_aktual(int panel, graph_panelstruct *record, int diagram1, int diagram2, char *dxText, char *dyText,
                     const char *unit, int sameUnit, double x1, double x2, double y1, double y2);
// The raw data under a snapped cursor (x: 4 or 8 bytes, y: 2, 4 or 8
// bytes, in their stored types); 0, or -1 when the cursor is on no curve.
int GetGraphDataCorrespondingCursor(int panel, int cursor, char *name, int *fileTypeKind, void *xValue, int *xType,
                                    int *xArgA, int *sampleIndex, void *yValue, int *yType, int *yArgA,
                                    int *cursorIndex, int *curveIndex);
// The second x value of the sample under a snapped cursor (slot 0's
// x_values: the begin times of an event diagram); 0, or -1 when the cursor
// is on no curve or slot 0 keeps no second values.
int GetGraphSecondXCorrespondingCursor(int panel, int cursor, double *value);
// The buffer (1 .. buffer_count - 1) that shows the plot, with the piece's
// key when it is one of the curve's pieces; -1 when none.
int GetPhaseOfSnappedCursor(const graph_datastruct *diagram, int plot, int *key);
// The platform's status; cursor 1 or 2.
int MyGetActiveGraphCursor(int panel, int *cursor);
