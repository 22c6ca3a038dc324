/*
 * Holds the graph tools' shared settings at their start values and answers most of the panel's
 * calls without acting; only a commit on the graph and the time label choice reach the panel
 * record.
 */
#include "graph_interim.h"

#include "cvi_userint.h"
#include "graph_readouts.h"

int m_PanGraphEnabled = 0;
int m_ZoomRectangleActive = 0;
int m_HideFlagging = 0;
double m_ManualScaleMin = 0.0, m_ManualScaleMax = 0.0;

// callbackData must be the graph's panel record; without it a commit is ignored.
int GraphPanel_GraphCallBack(int panel, int, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT && callbackData) anzeige_aktual(panel, static_cast<graph_panelstruct *>(callbackData));
  return 0;
}
int GraphToolPanel_TimeAbsolute(const graph_panelstruct *record) { return record ? record->time_absolute : 0; }

int set_graph_size_to_rectangle(int, int) { return 0; }
void Dimm_graph_popup_menu(int, int) {}

int m_CursorColorsForText = 1;
int HidePlots_StartPanel(int, int) { return 0; }
