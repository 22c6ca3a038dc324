// The unbalance panel: ten quantity switches (sequence values and ratios of
// voltage and current), the level-time and probability diagrams and the
// daily popup of the chosen entry.
#pragma once

#include <cstdint>

#include "evaluation/evaluation_forward.h"
#include "evaluation/info_buffer.h"

extern uint16_t sym_selected_entry[3];
extern int16_t sym_day_selection[7];

int Unbalance_Zero(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Unbalance_Pos(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Unbalance_Neg(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Unbalance_ZeroPos(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Unbalance_NegPos(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

void set_controls_sym_off(int panel, int control);
// The first switch on in the order 11, 9, 8, 10, 7, 6, 4, 3, 5, 2; -1 none.
int get_controls_sym_on(int panel);
int symmetr_dimm(int panel);
// Undims the diagrams when the selected entry holds a type they draw: the
// sequences' mean squares or the ratios, per record or as day vectors.
int symmetr_undimm(const InfoBuffer *buffer, int panel);
int Symmetr_actual(InfoBuffer *buffer);

int symxt(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int symp(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int sym_load_daypanel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int symday(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int sym_change_day(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int shut_sym(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Tests put a preparation of their own behind the keep-current step.
void UnbalanceFrontEnd_SetPreparation(EvalPrepareFn prepare);
// The named callbacks and the rows of evaluation 5.
void UnbalanceFrontEnd_Register(void);
