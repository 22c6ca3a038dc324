// The frequency panel: minimum, maximum and mean frequency as stored, their
// probability and level-time diagrams and the daily popup.
#pragma once

#include <cstdint>

#include "evaluation/evaluation_forward.h"
#include "evaluation/info_buffer.h"

extern uint16_t freq_selected_entry[3];
extern int16_t freq_day_selection[7];

int fmin(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int fmax(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int fmean(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int freqp(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int freqxt(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int freq_load_daypanel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int freqday(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int freq_change_day(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int shut_freq(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

void set_controls_freq_off(int panel, int control);
int get_controls_freq_on(int panel);
int FREQUENZ_dimm(int panel);
// Undims the diagrams; the daily popup stays dimmed for TD files.
int FREQUENZ_undimm(const InfoBuffer *buffer, int panel);
int Freq_actual(InfoBuffer *buffer);

void FrequencyFrontEnd_SetPreparation(EvalPrepareFn prepare);
// The named callbacks and the rows of evaluation 6.
void FrequencyFrontEnd_Register(void);
