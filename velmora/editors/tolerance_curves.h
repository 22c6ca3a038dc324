// Tolerance-curve panel ("CBEINST.uir" panel 1, "CBEMAEINST"): the upper
// and lower curves of the active kind (CBEMA-type or ANSI-type) in a graph,
// their points dragged with the mouse, the kind switch and the built-in
// defaults. Only the kind active on OK reaches the definition.
#pragma once

enum {
  kCbemaPanel = 1,
  kCbemaOK = 2,
  kCbemaCancel = 3,
  kCbemaGraph = 4,
  kCbemaKind = 5,      // 1 CBEMA-type, 0 ANSI-type
  kCbemaLevel = 6,     // y of the cursor (percent)
  kCbemaDuration = 7,  // x of the cursor as a duration
  kCbemaDefaults = 8,
};
// The graph's plots, 0 while not drawn.
enum CbemaPlot { kPlotLowerLine, kPlotLowerPoints, kPlotUpperLine, kPlotUpperPoints, kPlotNominalLine };

// 0, -1 when the panel is open already (brought to the front), or the
// negative load result when the panel cannot be loaded.
int einst_cbema(void);
int CbemaPanel_CallBack(int panel, int event, void *callbackData, int eventData1, int eventData2);
int CbemaPanel_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int CbemaPanel_Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int activate(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Read one kind from the definition and draw its curves; each installs the
// graph's and the defaults button's callbacks of its kind.
int PlotCBEMA(void);
int PlotANSI(void);
// Draw one curve (1 upper, 0 lower) from the values in memory.
int PlotCbemaGrenzWertLinie(int upper);
int PlotAnsiGrenzWertLinie(int upper);
// The graph: a click selects the nearest point of the curve on its side of
// 100 %, dragging moves it within its bounds, releasing shows the cursor.
int plotnewcbemaline(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int plotnewANSIline(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int default_cbema(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int default_ansi(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Writes the active kind's keys and "active_cbema".
int CbemaPanelCloseProc(void);

int CbemaPanel_Handle(void);
int CbemaPanel_PlotHandle(CbemaPlot plot);
void CbemaPanel_ResetForTests(void);
void CbemaPanel_RegisterCallbacks(void);
