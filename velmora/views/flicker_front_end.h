// The flicker panel: six quantities (Pst, Plt and instantaneous flicker of
// voltage and current), their probability, level-time and daily bar
// diagrams and the daily popup; a missing Plt is reported.
#pragma once

#include <cstdint>

#include "evaluation/evaluation_forward.h"
#include "evaluation/info_buffer.h"

extern uint16_t fli_selected_entry[3];
extern int16_t fli_day_selection[7];

int pst(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int InstantaneousFlicker(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int flickPlt(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int flip(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int flixt(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int flibar_load_daypanel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int fli_load_daypanel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int fliday(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int fli_change_day(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int shut_fli(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

void set_controls_fli_off(int panel, int control);
// The button on, asked in the order Pst, Plt, IPst, IPlt, flinst, Iflinst.
int get_controls_fli_on(int panel);
int FLICKER_dimm(int panel);
// TD undims the probability and level-time diagrams, TSH and MW all four.
int FLICKER_undimm(const InfoBuffer *buffer, int panel);
// Prepares again (the span first widened to the two-hour grid) when the
// span or file type changed or the buffer is invalid; 0 or -1.
int Flicker_actual(InfoBuffer *buffer);

void FlickerFrontEnd_SetPreparation(EvalPrepareFn prepare);
// The named callbacks and the rows of evaluation 3.
void FlickerFrontEnd_Register(void);
