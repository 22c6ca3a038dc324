#include "graph_interim.h"

#include <cstdio>
#include <cstring>

#include "cvi_userint.h"
#include "custom_strings.h"

int m_PanGraphEnabled = 0;
int m_ZoomRectangleActive = 0;
int m_HideFlagging = 0;
double m_ManualScaleMin = 0.0, m_ManualScaleMax = 0.0;

int GraphPanel_DisplayBeginEndDate(int) { return 0; }
int GraphPanel_GraphCallBack(int, int, int, void *, int, int) { return 0; }
int GraphToolPanel_TimeAbsolute(const graph_panelstruct *record) { return record ? record->time_absolute : 0; }

int set_graph_size_to_rectangle(int, int) { return 0; }
void Dimm_graph_popup_menu(int, int) {}

int anzeige_aktual(int, graph_panelstruct *) { return 0; }
int TextFelder_Ausblenden(int) { return 0; }
int Graph_KurvenNamenErmitteln(graph_datastruct *diagram, int, int, int, int, char *text) {
  std::snprintf(text, 50, "%s", diagram ? diagram->name : "");
  Trim(text);
  return 0;
}
int Corvan1_ExcelExportTreeText(graph_datastruct *diagram, char *text) {
  std::snprintf(text, 50, "%s", diagram ? diagram->y_title : "");
  Trim(text);
  return static_cast<int>(std::strlen(text));
}
int HidePlots_StartPanel(int, int) { return 0; }
