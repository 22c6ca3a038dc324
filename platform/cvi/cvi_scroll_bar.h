// A scroll bar over a run of lines (a list box's items, a table's rows or
// columns), shared by the renderer and the user's mouse so that a press
// lands on the thumb that is drawn: the thumb is as long as the share of the
// lines that shows (at least 8 pixels) and travels the rest of the track as
// the first shown line goes from 0 to its limit.
#pragma once

namespace cvi {

struct ScrollBar {
  double length = 0;             // the track, pixels
  int count = 0, shown = 1;      // lines, lines that fit when the last one shows
  int first = 0;                 // first line shown, 0 .. limit
  double thumbAt = 0, thumbLength = 0;  // along the track
};

constexpr double kMinThumbLength = 8;

ScrollBar scroll_bar(double length, int count, int shown, int first);
// The last first line that still keeps the view filled: count - shown, 0 at least.
int scroll_bar_limit(const ScrollBar &b);
// Where along the track a press lies: before the thumb (-1), on it (0), after it (1).
int scroll_bar_side(const ScrollBar &b, double at);
// The first line that brings the thumb's top nearest to thumbAt (a drag).
int scroll_bar_first_for(const ScrollBar &b, double thumbAt);

// A panel's own scroll bars (ATTR_SCROLL_BARS) along its right and bottom
// edges, whose lines are pixels: the vertical bar's first line is the
// vertical scroll offset. The renderer draws them and the display's mouse
// reads them, so a press lands on the thumb that shows.
struct Panel;
struct PanelScrollBars {
  bool vertical = false, horizontal = false;
  int size = 0;                 // thickness of a bar
  int visibleHeight = 0, visibleWidth = 0;  // the panel's area beside the bars
  ScrollBar rows, columns;      // along the vertical and the horizontal bar
};
PanelScrollBars panel_scroll_bars(const Panel &p);

}  // namespace cvi
