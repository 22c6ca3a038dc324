// The RMS panel's daily extreme values by time of day: a popup of the seven
// weekdays to take (kept in "statevlm.dat" under state 13), then the 24-hour
// graph of the chosen entry in its three variants on one graph panel.
#pragma once

#include <cstdint>

#include "evaluation/evaluation_forward.h"

extern int16_t rms_day_selection[7];

// The diagram control's callback (commit): loads and shows the popup for
// the display record.
int RMS_TagesExtremWert(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The popup's OK: state saved, popup removed, variants 0, 2, 1 drawn.
int rmsday(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int rms_change_day(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The 24-hour graph of the entry in variants 0, 2, 1 on one graph panel: the
// later ones added to the first one's panel unless its add-plots switch is
// locked, the switch as it was afterwards.
void DayPopup_DrawVariants(InfoBuffer *buffer, const uint16_t *selection, const int16_t *weekdays);
// Escape (768) or closing removes the popup.
int DaySelect_Panel(int panel, int event, void *callbackData, int eventData1, int eventData2);

// Tests put a preparation of their own behind the keep-current step.
void RmsFrontEnd_SetPreparation(EvalPrepareFn prepare);
