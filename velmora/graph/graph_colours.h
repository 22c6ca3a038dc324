// The colours and line widths new curves take, the flagging markers' colour
// and whether they are hidden: kept in "program.ini", edited in the colour
// panel, which also recolours the one curve under a graph's cursor.
#pragma once

#include "graph_records.h"

// 1: flagging markers hidden on new graph panels.
extern int m_HideFlagging;

// Mode 0 reads the attributes (writing them back when they were missing,
// incomplete or partly empty), mode 1 writes them; 0.
int DiagrammAttributeInitialisieren(int mode);
// The colour panel's table, flagging colour and hide box into the module
// state, then written; 0.
int DiagrammAttributeSpeichern(int colourPanel);
// Mode 0: the 20 entries; mode 1: the curve under the graph panel's active
// cursor. 0, or the panel's load error.
int config_graphcolor(int mode, int graphPanel);
void config_curve_col(int menuBar, int menuItem, void *callbackData, int panel);
int Color_Tabelle(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Color_ChangeColor(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Color_ChangePixel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Color_Alle(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Color_Default(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Color_Ok(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Color_Abbruch(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The panel's colour and width on the curve under the cursor; 0.
int change_curve_color_now(int colourPanel);

// The colour panel of "graph_d.uir".
enum {
  kColourPanel = 10,
  kColourTable = 2,
  kColourValue = 3,
  kColourWidth = 4,
  kColourAll = 5,
  kColourFlagging = 6,
  kColourHideFlagging = 7,
  kColourOk = 8,
  kColourCancel = 9,
  kColourDefault = 10,
};
void GraphColours_RegisterCallbacks(void);
