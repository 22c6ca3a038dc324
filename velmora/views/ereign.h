// The event evaluation panel (panel 1 of "ereignis.uir"): the kinds of the
// recorded (file type 4) or online (file type 15) event list as a check
// list with their counts, the status filter, and the event table and event
// graphs of the checked kinds; and what the file type's button dimmer asks
// of the event buttons.
#pragma once

#include <cstdint>

struct InfoBuffer;

// The last chosen filter value; -1 until the first choice, kept for the run.
extern int event_filter_mode;

int Ereignis(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int shut_ereig(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int alle_ereignisse(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int aktive_ereignisse(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int event_table_filter_callback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int show_events(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ergraph(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Fills the filter ring of the event panel and selects event_filter_mode
// (0 when it is none of 0, 1, 2).
int set_event_filter_defaults(int panel);
// 2 when button 2 (CBEMA) of the evaluation-button panel is on, else 3 when
// button 3 (events) is, else -1.
int get_controls_ereign_on(int panel);
// Dims buttons 2 and 3 of the evaluation-button panel. 0.
int Ereigniss_dimm(int panel);
// The texts of the events panel of a recorded measurement as it opens.
void EventPanel_CaptionRecorded(int panel);

// The event graph of one entry, as the graph preparation draws it.
typedef int (*EventGraphPrepFn)(int16_t unused, InfoBuffer *buffer, const uint16_t *entry, int *addPlots);
// Null: the event graph preparation of the graph front ends.
void EventPanel_SetGraphPrep(EventGraphPrepFn prep);

// Binds the panel's callbacks by name.
void EventPanel_RegisterCallbacks(void);
// The callbacks and the rows of the event sets in the registration table.
void EventPanel_Register(void);
void EventPanel_ResetForTests(void);
