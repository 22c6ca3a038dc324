// Routines of the layers above the evaluation choice: the quantity front
// ends and their preparations, the list fillers of the harmonics set, the
// trigger, event and transient evaluations, the online display and the graph
// display. The choice, the evaluation panel and the set panels call them by
// evaluation number (0: a routine of no single evaluation) and role (the
// routine's own name); each later module registers its rows here. A row not
// registered does nothing and is logged once.
#pragma once

struct InfoBuffer;

typedef int (*EvalCtrlFn)(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// A data preparation: record, file-type kind, begin and end (0: whole
// span), mode 1 = availability (goes on without records in the span).
typedef int (*EvalPrepareFn)(InfoBuffer *record, int kind, double begin, double end, int mode);
// A routine on one panel (a dim routine, the "which control is on" query).
typedef int (*EvalPanelFn)(int panel);
// A list routine on a control of a panel with one value (the fillers).
typedef int (*EvalListFn)(int panel, int control, int value);
typedef int (*EvalTextFn)(int panel, const char *text);
typedef void (*EvalPlainFn)(void);

struct EvalForwardRow {
  int evaluation;
  const char *role;
  EvalCtrlFn ctrl;
  EvalPrepareFn prepare;
  EvalPanelFn panel;
  EvalListFn list;
  EvalTextFn text;
  EvalPlainFn plain;
};

// Adds or replaces rows (the role text is kept by pointer: static texts).
void EvalForward_Register(const EvalForwardRow *rows, int count);
// Forgets every row and the logged misses (tests).
void EvalForward_Clear(void);
// The number of calls that found no row (each logged once).
int EvalForward_Misses(void);

// The calls. Without a row: 0, the panel query -1 ("none").
int EvalForward_Ctrl(int evaluation, const char *role, int panel, int control, int event, void *callbackData);
int EvalForward_Prepare(int evaluation, InfoBuffer *record, int kind, double begin, double end, int mode);
int EvalForward_Panel(int evaluation, const char *role, int panel);
int EvalForward_List(int evaluation, const char *role, int panel, int control, int value);
int EvalForward_Text(int evaluation, const char *role, int panel, const char *text);
void EvalForward_Plain(int evaluation, const char *role);
// Presses a control of a set panel as the user would: the registered
// handler gets the commit event with the control's callback data.
int EvalForward_Press(int evaluation, const char *role, int panel, int control);
