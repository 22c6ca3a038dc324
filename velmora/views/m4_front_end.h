// The feeder measurement's evaluation panel (panel 8 of the set panel
// files, evaluations 13 and 17): connection, quantity and statistic
// switches, the four-word entry name and what it dims, the data kept
// current with their line sums, the diagrams and the feeder-sum popup.
#pragma once

#include <cstdint>

#include "evaluation/info_buffer.h"

enum { kM4FeederCount = 12, kM4Days = 7 };

// The chosen entry at index 0 (the graph preparations' selection record).
extern uint16_t m4_selected_entry[3];
// Per feeder index the entry of the chosen quantity (0: none).
extern uint16_t m4_feeder_entries[kM4FeederCount];
extern uint16_t m4_day_selection[kM4Days];
extern int m4_sum_popup;

// Radio groups: the nine quantity switches (events processed after), the
// three statistic switches.
void m4set_controls_off(int panel, int control);
void m4set_off(int panel, int control);
// The entry name "quantity statistic connection feeder" of the switches
// into name (at least 64 bytes) with the dimming that goes with it; 1 when
// a quantity is chosen.
int m4find_and_dimm(int panel, char *name);
int m4auswert(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// 1 prepared and summed, 0 already current, -1 failed.
int M4_actual(InfoBuffer *buffer);
// Prepares with empty bounds, then sums: 0 or -1.
int M4_actual_summe(InfoBuffer *buffer);
// Tests put a preparation of their own behind M4_actual (null: m4_prep).
typedef int (*M4PrepareFn)(InfoBuffer *buffer, int kind, double begin, double end, int mode);
void M4FrontEnd_SetPreparation(M4PrepareFn prepare);

// The daily extreme values: the day panel (an ordinary panel), its OK
// drawing variants 0, 2, 1 of the 24-hour graph into one graph panel, and
// its day table.
int M4_TagesExtremWert(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int m4day(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int change_day(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

int M4_PegelZeitDiagramm(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int M4_Wahrscheinlichkeit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int M4_BalkenTagesExtremWert(int panel, int control, int event, void *callbackData, int eventData1,
                             int eventData2);
int M4_BalkenAbgang(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int M4_PhaseSingle(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int M4_PhaseSum(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int M4_LineSum(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int shut_m4(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// The feeder-sum popup: definition feeders whose "Aktiv%d" is set or
// unreadable, the checked ones taken as the sum selection by its OK.
int make_scroll_list(InfoBuffer *buffer);
int ubernehme(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// The panel's named callbacks, the rows of evaluations 13 and 17 and the
// feeder-sum popup's handlers.
void M4FrontEnd_Register(void);
