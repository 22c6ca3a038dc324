#include "graph_interim.h"

int m_PanGraphEnabled = 0;

int GraphPlotZPlanePositionFestlegen(int, int, graph_datastruct *) { return 0; }
int GraphPanel_DisplayBeginEndDate(int) { return 0; }
int GraphPanel_GraphCallBack(int, int, int, void *, int, int) { return 0; }
int GraphToolPanel_TimeAbsolute(const graph_panelstruct *record) { return record ? record->time_absolute : 0; }
