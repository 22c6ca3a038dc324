// Graph panels of the program's "graph_d.uir" with the main window, the
// tool panel, message texts "M5.nnn" of their own numbers, and the user's
// mouse on the graph (drags on the extended mouse events).
#pragma once

#include <string>

#include "graph_panel_fixture.h"

class MouseFixture : public GraphPanelTest {
 protected:
  struct Area {
    int top, left, height, width;  // the plot area in panel pixels
  };
  struct Range {
    double min, max;
  };
  void SetUp() override;
  void TearDown() override;

  // A diagram shown on a panel of its own name, drawn and made the active graph.
  int drawn(graph_datastruct *d, int graphKind = 1, const char *name = "U L1");
  static graph_datastruct *plain();
  static int tools();
  static int attr(int panel, int control, int attribute);
  static Area area(int panel);
  static Range range(int panel, int axis);
  // Press at (y0, x0), move to (y1, x1), release there; the clock moves on
  // between the steps as the user's hand does.
  static void drag(int panel, int y0, int x0, int y1, int x1);
  // The tool panel's button as the user presses it; the zoom button after
  // choosing its mode in the popup menu (ZoomOn: rectangle, ZoomIn: cursors).
  void press_tool(int control, int (*mode)(int, int, int, void *, int, int));
  static std::string item_name(int bar, int item);
  static int menu_attr(int bar, int item, int attribute);

  int lastPanel_ = 0;
};
