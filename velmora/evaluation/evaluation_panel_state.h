// The evaluation panel's module state, shared by the panel and its time-
// graph navigation (one set: one evaluation panel at a time).
#pragma once

#include "file_type_chooser.h"

enum { kZoomEntries = 18, kZoomLevels = 10 };

struct EvaluationPanelState {
  FileTypeChoose *chooser;  // of the open panel
  FileType *selected;       // none until a button is pressed
  char (*extensions)[kFileTypeTagSize];
  double zoom[kZoomEntries][2];  // entry 0: the whole span
  int panOn, dragging, lastMouseX;
  double cursorHeight;         // half the y range, from the first size event
  int firstHeight, firstWidth;  // of the first size event
  int timeMaxState;            // -1 at opening, then 0 or 1
  double remembered[2];
};

EvaluationPanelState &EvaluationPanel_State(void);
// The changed-value refresh every tool ends with (online trigger counters
// reset unless keepCounters).
void EvaluationPanel_Refresh(int panel, bool keepCounters = false);
void EvaluationPanel_SetXRange(int panel, double xmin, double xmax);
// PosCursor's mouse part (clicks, lost focus, extended mouse events).
int EvaluationPanel_GraphMouse(int panel, int event, int eventData1, int eventData2);
// Switches the pan tool off: movable cursors, default pointer, no extended events.
void EvaluationPanel_PanOff(int panel);
// data_panel's key and size events.
int EvaluationPanel_Key(int panel, int key);
void EvaluationPanel_Resize(int panel);
