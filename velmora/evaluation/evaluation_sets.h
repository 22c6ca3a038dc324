// The evaluation-set panels: one panel per set (1 to 17) on which one kind
// of evaluation of the current file type is set up, built the first time a
// file type offers it, with its two records (the evaluation record and the
// display record) chained to the panel as "dimm_data" and "data"; the table
// from which every module finds the panel of a set; one set panel shown at
// a time.
#pragma once

struct InfoBuffer;

enum { kEvalSets = 18 };  // sets 1 .. 17, entry 0 is no set

// The harmonics list popup (panel 1 of "lstpopup.uir"), -1 while not loaded.
extern int g_ListBoxHandle;

// Builds set `set` for the choice panel's button unless `existing` (the
// button's record) says it was built for this chooser already; always 0.
// A panel that fails to load builds nothing (logged): the button and the
// choice panel keep no record.
int construct_eval_set(int set, int choicePanel, int choiceButton, InfoBuffer *existing);
// The panel last built for the set, 0 when none lives.
int get_eval_set_handle(int set);
// Shows a set panel in place of the one shown before; 0.
int Set_eval_panel_visible(int panel);

// The chooser's closing: the set panel is gone, every table entry naming it
// is cleared and so is the shown panel when it was this one.
void EvalSets_Forget(int panel);
// The harmonics popup's list no longer names a record (its chooser closed).
void EvalSets_ReleaseListRecord(void);
// Forgets the table and the popup (tests; panels are the run-time's).
void EvalSets_ResetForTests(void);
