#include "graph_interim.h"

#include "cvi_userint.h"
#include "graph_panel_ids.h"
#include "main_window.h"

int m_PanGraphEnabled = 0;
int m_ZoomRectangleActive = 0;
int m_HideFlagging = 0;
double m_ManualScaleMin = 0.0, m_ManualScaleMax = 0.0;

int GraphPanel_DisplayBeginEndDate(int) { return 0; }
int GraphPanel_GraphCallBack(int, int, int, void *, int, int) { return 0; }
int GraphToolPanel_TimeAbsolute(const graph_panelstruct *record) { return record ? record->time_absolute : 0; }

int Load_GRAPHICON(void) {
  if (graph_state.icon_graphpanel[0] <= 0)
    graph_state.icon_graphpanel[0] = MyLoadPanel(0, "graph_d.uir", kGraphUirToolPanel, kKindFirstRowFree);
  return 0;
}

int ActivateGraphPanel(int panel) {
  Load_GRAPHICON();
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  if (graph_state.icon_graphpanel[0] > 0 && data)
    SetPanelAttribute(graph_state.icon_graphpanel[0], ATTR_CALLBACK_DATA, data);
  return 0;
}

int hold(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int on = 0;
  GetCtrlVal(panel, control, &on);
  if (on) {
    if (graph_state.icon_graphpanel[1] == panel) graph_state.icon_graphpanel[1] = 0;
    SetCtrlVal(panel, kGrAddPlots, 0);
    if (graph_state.icon_graphpanel[2] == panel) graph_state.icon_graphpanel[2] = 0;
  } else {
    graph_state.icon_graphpanel[1] = panel;
  }
  return 0;
}

int GraphTools_zeit_abs_rel(int, int, int, void *, int, int) { return 0; }
int create_plots_liste(int, int, int) { return 0; }
int SetYaxisDataIndex(int, int, int, graph_panelstruct *) { return 0; }
int SetYaxisColorDisplay(int, int, int, graph_panelstruct *) { return 0; }
int set_graph_size_to_rectangle(int, int) { return 0; }
void Dimm_graph_popup_menu(int, int) {}
