// Helpers the unbalance, frequency, flicker and harmonics panels share: the
// entry search by padded name, the check before a diagram and its display.
#pragma once

#include "cvi_userint.h"
#include "evaluation/info_buffer.h"

// A run of set-panel controls {first, last} and the callback they share.
struct SetPanelBinding {
  int first, last;
  CtrlCallbackPtr fn;
};

// Binds the set panel's controls: its panel file is shared with modules
// below the front ends and names no callbacks, so the front end binds them
// on the set's first availability pass. A control that has a callback
// keeps it, and each keeps the record the set panel gave it.
void BindSetPanel(int panel, const SetPanelBinding *bindings, int count);
// The first entry from index 1 on whose first 25 characters equal the name
// padded with blanks to 25; -1 when none (entry 0 is never taken).
int FindPaddedEntry(const InfoBuffer *buffer, const char *name);
// The selected index names an entry of the buffer that no preparation hid.
bool SelectedEntryDrawable(const InfoBuffer *buffer, unsigned index);
// Shows the graph panel a preparation returned (its absolute value).
void ShowPreparedGraph(int graph);
// Dims (1) or undims (0) the controls.
void DimControls(int panel, const int *controls, int count, int dimmed);
// The keep-current step: prepares the buffer again with `prepare` when the
// start panel's span or file type changed or the buffer is invalid. 0, or
// -1 when the preparation failed.
int KeepCurrent(InfoBuffer *buffer, int (*prepare)(InfoBuffer *, int, double, double, int));
