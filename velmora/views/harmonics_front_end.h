// The harmonics and interharmonics panel: quantity, statistic, component
// and relative choice turned into an entry name, the evaluation buttons
// dimmed for names the data lack, and the diagrams, each drawn after the
// data were prepared again.
#pragma once

#include <cstdint>

#include "evaluation/info_buffer.h"

// The selected entry, the second entry of the voltage-current diagram, its
// phase code 1 to 3 and the statistic code (6 RMS, 5 maximum).
extern uint16_t ober_selected_entry[4];
// The entry of the values name, for the spectrum bars.
extern uint16_t ober_spectrum_entry[4];
extern int16_t ober_day_selection[7];

int OBER_Spannung(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OBER_Spannung1(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OBER_Spannung2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OBER_SpannungN(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OBER_SpannungN1(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OBER_SpannungN2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OBER_Strom(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OBER_StromN(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OBER_Leistung(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OBER_BlindLeistung(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OBER_CosPhi(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

int find_d(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int find_abs_rel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int find_max(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int find_ui(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int rmsspg(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int maxspg(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int rms2spg(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int max2spg(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int harmrms(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

int OBER_Wahrscheinlichkeit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OBER_PegelZeitDiagramm(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OBER_BalkenSpektrum(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OBER_BalkenTagesExtremWert(int panel, int control, int event, void *callbackData, int eventData1,
                               int eventData2);
int OBER_TagesExtremWert(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int oberday(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ober_change_day(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int shut_ober(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The voltage-current diagram of the selection (the harmonic selection
// table calls it). 0.
int ui(InfoBuffer *buffer);

// The entry name and values name (each at least 64 bytes) of the panel's
// choice, with the dimming that goes with it. 1.
int find_and_dimm_ober(int panel, int control, char *name, char *valuesName, const InfoBuffer *buffer);
void set_controls_ober_off(int panel, int control);
// The first of the ten voltage, current, neutral and power buttons on; -1.
int get_controls_ober_on(int panel);
// Prepares the data again on every call; 0 or -1.
int Ober_actual(InfoBuffer *buffer);

typedef int (*HarmonicsPrepareFn)(InfoBuffer *buffer, int kind, double begin, double end, int mode,
                                  int interharmonics);
void HarmonicsFrontEnd_SetPreparation(HarmonicsPrepareFn prepare);
// The named callbacks and the rows of evaluations 2 and 11.
void HarmonicsFrontEnd_Register(void);
