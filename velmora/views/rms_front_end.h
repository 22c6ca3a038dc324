// The RMS and deviation evaluation panels: quantity and statistic switches,
// what they dim, the data kept current for the chosen span, and the
// diagrams of the chosen entry. The model every quantity front end follows.
#pragma once

#include <cstdint>

#include "evaluation/info_buffer.h"

// The chosen entry: its index in the panel's records, two words unused here.
extern uint16_t rms_selected_entry[3];

// Radio groups: every switch of the group off, then the given one on.
void set_controls_off(int panel, int control);
void set_off(int panel, int control);
void set_controls_deviation_off(int panel, int control);
void set_deviation(int panel, int control);

// Dims the control when the name is not in the buffer; 1 when dimmed.
int ButtonFreigeben(int panel, int control, const char *name, const InfoBuffer *buffer);
// The entry name of the switches that are on into name (at least 52 bytes),
// with the dimming that goes with it; 1.
int find_and_dimm(int panel, int control, char *name, const InfoBuffer *buffer);
int find_and_dimm_deviation(int panel, int control, char *name, const InfoBuffer *buffer);

// Selection callbacks (commit): the entry chosen and its index kept.
int effauswert(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int effauswert_deviation(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Prepares the buffer again when the start panel's span or file type
// changed or it is invalid: 0 current, -1 the preparation failed.
int Rms_actual(InfoBuffer *buffer);

// Diagram callbacks (commit) on the display record.
int RMS_PegelZeitDiagramm(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RMS_Wahrscheinlichkeit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RMS_BalkenTagesExtremWert(int panel, int control, int event, void *callbackData, int eventData1,
                              int eventData2);
int shut_rms(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// The panels' named callbacks and the rows of evaluations 4 and 12 in the
// registration table.
void RmsFrontEnd_Register(void);
