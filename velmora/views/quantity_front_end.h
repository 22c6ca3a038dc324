// Helpers the unbalance, frequency, flicker and harmonics panels share: the
// entry search by padded name, the check before a diagram and its display.
#pragma once

#include "evaluation/info_buffer.h"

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
