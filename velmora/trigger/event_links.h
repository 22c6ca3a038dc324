// The links from an event to the time graphs around it: from a double click
// on an event diagram's point or the event table's link command, the file
// types that may hold related data are chosen, set to the event's window,
// prepared and drawn into the places of the event panel list. User-interface
// thread only.
#pragma once

enum { kLinkCandidates = 5 };

// File-type kinds a link may open.
enum { kLinkCUT = 4, kLinkTVS = 5, kLinkMW = 6, kLinkTRG = 7, kLinkTN = 8, kLinkRND = 9 };

// The graph callback's hand-over on an event diagram's double click (commit
// only): links the point under the active cursor. 0, -1 when no file-type
// chooser is open or the cursor is on no point.
int link_from_event_to_xt_graph(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// 0 when cursor 1 of the graph panel stands on a point of a diagram, else -1.
int dimm_CUT_link_icon(int graphPanel);
// The file-type kinds to open for the event named, in order (-1 free). 0.
int find_possible_evaluations(const char *name, int *candidates);
// Opens the time graphs of the event (begin as stored, duration in seconds,
// name "U event_ID_...", phase 1 .. 4, or the line-to-line channel with
// lineToLine 1). 0, or -1 when refused.
int process_to_link_from_event(double begin, double duration, const char *name, int phase, int lineToLine);

// The entry key a candidate (kind, trigger pass from 0) seeks for the
// request: 1 when an entry name containing it matches, 0 when one beginning
// with it, -1 when the case has no key.
int EventLinks_Key(const char *name, int kind, int phase, int lineToLine, int pass, char *key, int size);
// The first link reads the places again (tests; the program starts so).
void EventLinks_ResetForTests(void);
