// The digital-input panel of the trigger panel's waveform page: 36 inputs,
// each with a trigger enable (check or cross) and an active level (high or
// low), shown from "DItrg" and "DIactive" (input n is bit (n-1) mod 12 of
// element (n-1) div 12) with the names "DIName1".."DIName36". Its OK, which
// stores both masks, belongs to the trigger panel.
#pragma once

#include "cvi_table.h"

// Panel 2 of "trigger.uir".
enum { kInputsTable = 2, kInputCount = 36, kInputsPerMask = 12, kInputMasks = 3 };
// Columns: the two icons, the name, the values behind the icons.
enum { kInputTriggerIcon = 1, kInputLevelIcon = 2, kInputName = 3, kInputTriggerValue = 4, kInputLevelValue = 5 };

// The panel as the trigger panel loaded it (child of the waveform page), and
// its caption writer.
struct TriggerInputsPanel_t {
  int panel;
  int waveformPage;
  void (*writeCaptions)(int panel);
};
extern TriggerInputsPanel_t g_triggerInputsPanel;
extern int g_hhighBmp, g_hlowBmp;

int show_digital(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int toggle_high_low(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int cancel_dig(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The icon cell under the mouse (panel coordinates): 1 and the cell, or -1
// (the cell untouched) outside the two icon columns or the rows.
int MyGetActiveDoubleTableCell(int panel, int table, int row, int mouseY, int mouseX, Point *cell);
void TriggerInputs_RegisterCallbacks(void);
