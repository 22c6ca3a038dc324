// The ripple-control evaluation panel: the quantity switches, the dimming
// of the two diagram buttons by the chosen entry's evaluation type, and the
// probability and level-time diagrams.
#pragma once

#include <cstdint>

#include "evaluation/evaluation_forward.h"
#include "evaluation/info_buffer.h"

extern uint16_t rnd_selected_entry;

// Switches 10, 11, 9, 8, 4, 6, 5, 3, 7, 2 off, the given one on; Lambda
// (2) asks for the power-factor scaling.
void rund_set_controls_off(int panel, int control);
void rnd_dimm(int panel);
// Undims the diagram buttons the entry's evaluation type allows.
void rnd_undimm(int panel, const InfoBuffer *buffer, int entry);
// The quantity switches' common callback: the control selects the quantity.
int Rnd_SearchInfoBuffer(int panel, int control, int event, void *callbackData);
int Rnd_actual(InfoBuffer *buffer);
int rundp(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int rundxt(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// The preparation the diagrams keep current (rnd_prep; null restores it).
void RndFrontEnd_SetPreparation(EvalPrepareFn prepare);

// The panel's named callbacks and the rows of evaluation 9.
void RndFrontEnd_Register(void);
