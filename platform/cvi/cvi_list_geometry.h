// Where a list box shows its rows and its scroll bar, shared by the renderer
// and the user's mouse so a press lands on the row that is drawn there: rows
// of 16 pixels from 2 below the top, from the first visible item on; a
// vertical bar of the scroll-bar size at the right edge when the items do not
// all fit, its thumb as long as the visible share of the items (the arithmetic
// of every scroll bar, cvi_scroll_bar.h).
#pragma once

#include "cvi_model.h"
#include "cvi_scroll_bar.h"

namespace cvi {

struct ListGeometry {
  int top = 0, left = 0, width = 0, height = 0;  // the control, panel pixels
  int count = 0, rows = 1, first = 0;             // items, rows shown, first shown
  int bar = 0;                                    // width of the scroll bar, 0 without
  double thumbTop = 0, thumbLength = 0;           // from the control's top
  ScrollBar scroll;                               // along the control's height
};

constexpr int kListRowHeight = 16;
constexpr int kListFirstRowOffset = 2;

ListGeometry list_geometry(const Ctrl &c);
// The first visible item that keeps the rows filled: 0 .. count - rows.
int list_first_limit(const ListGeometry &g);

}  // namespace cvi
