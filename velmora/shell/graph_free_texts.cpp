// The user's free texts of a graph panel, copied into the graph as text
// plots for a printout or a clipboard copy and removed after it: every
// control whose constant name begins with "INSERT" and whose text does not
// begin with a blank, placed at the axis values under its lower left corner.
#include <cstdio>
#include <cstring>

#include "cvi_graph.h"
#include "cvi_userint.h"
#include "printlst.h"

namespace {
int txtplot_handle[kMaxInsertedTexts];
int plotcount = 0;

int attr(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}
// "INSERT...", also behind the panel's own prefix ("GRPANEL_INSERT...") as
// our panel files name their controls.
bool is_free_text_name(const char *name, const char *panelName) {
  size_t prefix = std::strlen(panelName);
  if (prefix && std::strncmp(name, panelName, prefix) == 0 && name[prefix] == '_') name += prefix + 1;
  return std::strncmp(name, "INSERT", 6) == 0;
}
}  // namespace

int insert_text_into_graph(int panel, int graph) {
  int xMode = 0, yMode = 0;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  if (GetAxisRange(panel, graph, &xMode, &xMin, &xMax, &yMode, &yMin, &yMax) < 0) return -1;
  int areaTop = attr(panel, graph, ATTR_TOP) + attr(panel, graph, ATTR_PLOT_AREA_TOP);
  int areaLeft = attr(panel, graph, ATTR_LEFT) + attr(panel, graph, ATTR_PLOT_AREA_LEFT);
  int areaWidth = attr(panel, graph, ATTR_PLOT_AREA_WIDTH), areaHeight = attr(panel, graph, ATTR_PLOT_AREA_HEIGHT);
  if (areaWidth <= 0 || areaHeight <= 0) return -1;
  double xScale = (xMax - xMin) / areaWidth, yScale = (yMax - yMin) / areaHeight;
  char panelName[256] = "";
  GetPanelAttribute(panel, ATTR_CONSTANT_NAME, panelName);
  int control = 0;
  GetPanelAttribute(panel, ATTR_PANEL_FIRST_CTRL, &control);
  for (; control > 0; control = attr(panel, control, ATTR_NEXT_CTRL)) {
    char name[256] = "", text[4096] = "";
    GetCtrlAttribute(panel, control, ATTR_CONSTANT_NAME, name);
    if (!is_free_text_name(name, panelName)) continue;
    if (GetCtrlVal(panel, control, text) < 0 || text[0] == ' ' || text[0] == '\0') continue;
    if (plotcount >= kMaxInsertedTexts) {
      std::fprintf(stderr, "velmora: free text %s not printed, a graph takes at most %d\n", name, kMaxInsertedTexts);
      continue;
    }
    char typeface[256] = "";
    GetCtrlAttribute(panel, control, ATTR_TEXT_FONT, typeface);
    CreateMetaFont("__TmpMetaFont", typeface, attr(panel, control, ATTR_TEXT_POINT_SIZE),
                   attr(panel, control, ATTR_TEXT_BOLD), attr(panel, control, ATTR_TEXT_ITALIC),
                   attr(panel, control, ATTR_TEXT_UNDERLINE), attr(panel, control, ATTR_TEXT_STRIKEOUT));
    int bottom = attr(panel, control, ATTR_TOP) + attr(panel, control, ATTR_HEIGHT);
    double x = xMin + (attr(panel, control, ATTR_LEFT) - areaLeft) * xScale;
    double y = yMax - (bottom - areaTop) * yScale;
    int plot = PlotText(panel, graph, x, y, text, "__TmpMetaFont", VAL_BLACK, VAL_TRANSPARENT);
    if (plot > 0) txtplot_handle[plotcount++] = plot;
  }
  return 0;
}

int remove_text_from_graph(int panel, int graph) {
  for (int k = 0; k < plotcount; k++) DeleteGraphPlot(panel, graph, txtplot_handle[k], VAL_DELAYED_DRAW);
  plotcount = 0;
  return 0;
}

int inserted_text_count(void) { return plotcount; }
void inserted_texts_forget(void) { plotcount = 0; }
