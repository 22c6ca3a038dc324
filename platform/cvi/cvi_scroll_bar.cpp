// The scroll-bar arithmetic shared by list boxes and tables.
#include "cvi_scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "cvi_model.h"
#include "cvi_userint.h"

namespace cvi {

// Turns line counts and scroll offsets into thumb geometry and back. scroll_bar builds a value
// whose shown and first are already clamped, and the press and drag functions read nothing but
// that value, so they agree with the thumb that was laid out. panel_scroll_bars feeds the same
// arithmetic with pixels as lines.
int scroll_bar_limit(const ScrollBar &b) { return std::max(0, b.count - b.shown); }

ScrollBar scroll_bar(double length, int count, int shown, int first) {
  ScrollBar b;
  b.length = std::max(0.0, length);
  b.count = std::max(0, count);
  b.shown = std::clamp(shown, 1, std::max(1, b.count));
  b.first = std::clamp(first, 0, scroll_bar_limit(b));
  // On a 100 pixel track, 5 of 50 lines give a 10 pixel thumb; 5 of 500 would give 1, so the
  // minimum of 8 applies. A track shorter than that caps the thumb at its own length.
  b.thumbLength = b.count > 0 ? std::min(b.length, std::max(kMinThumbLength, b.length * b.shown / b.count)) : b.length;
  int limit = scroll_bar_limit(b);
  b.thumbAt = limit > 0 ? (b.length - b.thumbLength) * b.first / limit : 0;
  return b;
}

int scroll_bar_side(const ScrollBar &b, double at) {
  if (at < b.thumbAt) return -1;
  return at >= b.thumbAt + b.thumbLength ? 1 : 0;
}

int scroll_bar_first_for(const ScrollBar &b, double thumbAt) {
  double travel = b.length - b.thumbLength;
  // A thumb that fills the track has no travel to divide by, so the view stays where it is.
  if (travel <= 0) return b.first;
  return std::clamp(static_cast<int>(std::lround(thumbAt / travel * scroll_bar_limit(b))), 0, scroll_bar_limit(b));
}

static int panel_value(const Panel &p, int attribute) {
  Value v;
  panel_attr_get(p, attribute, &v);
  return static_cast<int>(v.asInt());
}

PanelScrollBars panel_scroll_bars(const Panel &p) {
  PanelScrollBars b;
  const int bars = panel_value(p, ATTR_SCROLL_BARS);
  b.vertical = (bars & VAL_VERT_SCROLL_BAR) != 0;
  b.horizontal = (bars & VAL_HORIZ_SCROLL_BAR) != 0;
  b.size = panel_value(p, ATTR_SCROLL_BAR_SIZE);
  b.visibleHeight = std::max(0, panel_value(p, ATTR_HEIGHT) - (b.horizontal ? b.size : 0));
  b.visibleWidth = std::max(0, panel_value(p, ATTR_WIDTH) - (b.vertical ? b.size : 0));
  // Passing visible plus maximum offset as the count makes the bar's limit the maximum offset: 200
  // visible and 50 hidden give 250 - 200 = 50.
  b.rows = scroll_bar(b.visibleHeight, b.visibleHeight + panel_value(p, ATTR_VSCROLL_OFFSET_MAX), b.visibleHeight,
                      panel_value(p, ATTR_VSCROLL_OFFSET));
  b.columns = scroll_bar(b.visibleWidth, b.visibleWidth + panel_value(p, ATTR_HSCROLL_OFFSET_MAX), b.visibleWidth,
                         panel_value(p, ATTR_HSCROLL_OFFSET));
  return b;
}

}  // namespace cvi
