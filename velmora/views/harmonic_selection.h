// The harmonic selection table: a modal table of harmonic orders with check
// marks (panel 7 of "EvalSet_.uir"), opened by the harmonics menus and the
// trigger evaluation's menu. Every checked order is drawn at once by the
// evaluation of the menu item it was opened under; the diagrams after the
// first are added to the graph panel the first one went to.
//
// The routines it draws with belong to the harmonics front end and the
// trigger evaluation, reached through the registration table under the
// current evaluation set and these roles:
//   "set_controls_ober_off"  list routine (panel, quantity toggle, 1)
//   "find_d", "find_ui"      control callbacks (panel, toggle, commit, evaluation record)
//   "OBER_PegelZeitDiagramm", "OBER_Wahrscheinlichkeit"
//                            control callbacks (panel, button 24 / 21, commit, evaluation record)
//   "ui"                     (panel, toggle, commit, evaluation record): the voltage-current diagram
//   "trigphasor_inside"      (panel, 21, commit, display record): the phasor diagrams
#pragma once

struct InfoBuffer;

// The selection panel, -1 while not loaded.
extern int harm_select_panel;

// Opens the table for the record under the menu item: the value rows -4,
// -3, -2, -1, 0, 1 whose flag is non-zero, then for kind 1 the harmonics
// h02 .. h50, for kind 2 the interharmonics ih00 .. ih50 (values 100 ..
// 150). The first two arguments are not used. 0.
int insertharm_without_var(int unused1, int unused2, InfoBuffer *record, int menuItem, int flagMinus4, int flagMinus3,
                           int flagMinus2, int flagMinus1, int flag0, int flag1, int kind);
// Inserts one row (numbered from 1): not chosen, the text after two blanks,
// the value code. 0.
int HarmSelectTable_InsertItem(int panel, int control, int row, const char *text, int value);
// Draws the order of the active table row by the menu item the table was
// opened under; *drawn becomes 1 when a voltage-current diagram was drawn. 0.
int AddSelectedHarmToGraph(int tablePanel, int *drawn);

// Callbacks of the panel: the table (a click toggles a row's mark), the add
// button (draws every chosen row), the close button (saves the panel's
// state, state 15 of "statevlm.dat") and the panel (nothing).
int HarmSelect_HarmTable(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HarmSelect_Add(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HarmSelect_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HarmSelect_Panel(int panel, int event, void *callbackData, int eventData1, int eventData2);

// The callbacks by name.
void HarmonicSelection_Register(void);
// Forgets the panel and the loaded pictures (tests: the run-time was reset).
void HarmonicSelection_ResetForTests(void);
