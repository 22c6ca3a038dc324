// The two EN 50160 report panels and their commands: the weekly report
// panel ("PROTOKOLL", panel 4 of "protokol.uir") with its text view
// ("PROTTEXT", panel 5), the older family's report panel ("TALLYPROTOK",
// panel 1 of "proto_m.uir"), the page commands their buttons carry and the
// text windows' own callbacks.
#pragma once

#include "en50160_record.h"

// 1 when the preparation of this kind will load the second (current) list:
// the event statistics then count that system's channel codes.
int EN50160_PhaseSetSwitch(int system, int kind, int currentKind);

// Weekly report panel: started by a button (its id is the report kind).
int wochenprotokoll(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int textprotokoll(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The text view of the report: its handle, or -1 (nothing left open) when
// no report could be written.
int EN50160_PanelTextProtokoll_Laden(int reportPanel, en50160_datastruct *record, int display);
// Close command of both report panels: discards the panel.
int protokoll_shut(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Both report panels own their record: whoever discards a panel (its Close
// button, the export, the program's end), the record goes with it.
int EN50160_ReportPanelDiscarded(int panel, int event, void *callbackData, int eventData1, int eventData2);

// Older family's panel: built for the evaluation span with the report mode
// (the opening control, 5 for the export); shown when show is 1. Its handle.
int EN50160_PanelEvaluationTypTallbox_Laden(int mode, int show);
int wochenprotokollTallybox(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Text windows.
int EN50160_AsciiProtocol(int panel, int event, void *callbackData, int eventData1, int eventData2);
int fenster_shut(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int fenster_send(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void EN50160_TextViewMenu(int menuBar, int item, void *callbackData, int panel);
// Line feeds not preceded by a carriage return get one.
char *EN50160_CrLfText(const char *text);

// Page commands of the weekly panel...
int langsame95(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int langsame(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int netzfrequenz95(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int netzfrequenz100(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int schnelle(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int unsymmetrie(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int flickerstaerke(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ereignisse(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// ...and of the older family's panel (oberschwing serves both).
int langsameTallybox(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int netzfrequenzTallybox(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int unsymmetrieTallybox(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int flickerstaerkeTallybox(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int oberschwingTallybox(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Makes the report panels' callbacks known to the run-time.
void EN50160Report_RegisterCallbacks(void);
