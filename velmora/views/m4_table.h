// The feeder result table: a text window listing the first value of each
// sub-value of the chosen quantities, one line per phase; it collects
// several quantities, opens further windows (the older one frozen), is
// redrawn by the online refresh and saved or printed as text.
#pragma once

#include "evaluation/info_buffer.h"

enum { kM4TableRowsKept = 498 };

extern int m4_table_panel;
extern int m4_table_open;
extern int m4_table_rows[500];
extern int m4_table_row_count;

int M4_Tabelle(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The lines of one entry into the window; remember keeps its row for the
// online refresh (the 499th and later are shown only). 0.
int m4maketab(InfoBuffer *buffer, int panel, int entry, int remember);
int m4refreshtabelle(int panel, InfoBuffer *buffer);
int install_tabelle_onl(InfoBuffer *buffer, int kind, int append);
int Shut_onl_tabelle(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void saveprintm4(int menuBar, int menuItem, void *callbackData, int panel);
void selectcbm4(int menuBar, int menuItem, void *callbackData, int panel);
int frmM4Table(int panel, int event, void *callbackData, int eventData1, int eventData2);
// Empties the remembered rows (the feeder panel is closed).
void M4Table_ForgetRows(void);
void M4Table_Register(void);
