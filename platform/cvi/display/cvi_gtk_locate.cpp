// Where a control shows on the screen, as a person looking at it finds it:
// inside each panel's visible part (a scrolling panel scrolled to it first,
// as a person would), not covered by another panel or window, on the screen.
// The player points the mouse there; a control it cannot find says why.
#include <string>

#include "cvi_display.h"
#include "cvi_gtk.h"
#include "cvi_gtk_internal.h"
#include "cvi_scroll_bar.h"

namespace cvi::gtk {
namespace {

std::string name_of(const Panel &p) {
  return p.constantName.empty() ? "panel " + std::to_string(p.handle) : "panel " + p.constantName;
}

// Scrolls a panel so that [start, start + size) along one axis shows.
bool scroll_to_show(Panel &p, bool vertical, int start, int size) {
  const PanelScrollBars bars = panel_scroll_bars(p);
  if (!(vertical ? bars.vertical : bars.horizontal)) return false;
  const ScrollBar &b = vertical ? bars.rows : bars.columns;
  const int visible = vertical ? bars.visibleHeight : bars.visibleWidth;
  int first = b.first;
  if (start < first) first = start;
  else if (start + size > first + visible) first = start + size - visible;
  SetPanelAttribute(p.handle, vertical ? ATTR_VSCROLL_OFFSET : ATTR_HSCROLL_OFFSET,
                    std::clamp(first, 0, scroll_bar_limit(b)));
  return true;
}

}  // namespace

void scroll_to_panel_box(const Panel &panel, int top, int left, int height, int width) {
  for (const Panel *q = &panel; q->parent;) {
    top += panel_int(*q, ATTR_TOP);
    left += panel_int(*q, ATTR_LEFT);
    Panel *parent = find_panel(q->parent);
    if (!parent) return;
    scroll_to_show(*parent, true, top, std::min(height, panel_scroll_bars(*parent).visibleHeight));
    scroll_to_show(*parent, false, left, std::min(width, panel_scroll_bars(*parent).visibleWidth));
    top -= panel_int(*parent, ATTR_VSCROLL_OFFSET);
    left -= panel_int(*parent, ATTR_HSCROLL_OFFSET);
    q = parent;
  }
}

}  // namespace cvi::gtk

using namespace cvi;
using namespace cvi::gtk;

int cvi_gtk_control_on_screen(int panel, int control, int *screenY, int *screenX, std::string *why) {
  // What the windows show now, not at the next idle redraw.
  if (const DisplayHooks *d = display(); d && d->sync_now) d->sync_now();
  Panel *p = find_panel(panel);
  Ctrl *c = find_ctrl(panel, control);
  if (!p || !c) return *why = "does not exist", -1;
  if (!int_attr(*c, ATTR_VISIBLE)) return *why = "is hidden", -1;
  const int height = int_attr(*c, ATTR_HEIGHT), width = int_attr(*c, ATTR_WIDTH);
  if (height <= 0 || width <= 0) return *why = "has no size", -1;
  // The control's box, then each panel's box it lies in, in the coordinates
  // of the panel around it; each panel shows only its visible part.
  int top = int_attr(*c, ATTR_TOP), left = int_attr(*c, ATTR_LEFT);
  int boxHeight = height, boxWidth = width;
  Panel *q = p;
  for (;;) {
    if (!q->visible) return *why = "lies on " + name_of(*q) + ", which is hidden", -1;
    PanelScrollBars bars = panel_scroll_bars(*q);
    // A person scrolls a scrolling panel to what they look for.
    for (bool vertical : {true, false}) {
      const int start = vertical ? top : left, size = vertical ? boxHeight : boxWidth;
      const int offset = panel_int(*q, vertical ? ATTR_VSCROLL_OFFSET : ATTR_HSCROLL_OFFSET);
      const int visible = vertical ? bars.visibleHeight : bars.visibleWidth;
      if (start < offset || start + size > offset + visible) scroll_to_show(*q, vertical, start, std::min(size, visible));
    }
    top -= panel_int(*q, ATTR_VSCROLL_OFFSET);
    left -= panel_int(*q, ATTR_HSCROLL_OFFSET);
    const int centreY = top + boxHeight / 2, centreX = left + boxWidth / 2;
    if (centreY < 0 || centreX < 0 || centreY >= bars.visibleHeight || centreX >= bars.visibleWidth)
      return *why = "lies outside the visible part of " + name_of(*q), -1;
    if (!q->parent) break;
    // Further out, only the visible part of this panel counts.
    const int clipTop = std::max(0, top), clipLeft = std::max(0, left);
    boxHeight = std::min(top + boxHeight, bars.visibleHeight) - clipTop;
    boxWidth = std::min(left + boxWidth, bars.visibleWidth) - clipLeft;
    top = clipTop + panel_int(*q, ATTR_TOP);
    left = clipLeft + panel_int(*q, ATTR_LEFT);
    q = find_panel(q->parent);
    if (!q) return *why = "lies on a panel whose parent is gone", -1;
  }
  PanelWindow *w = window_of(q->handle);
  if (!w || !w->shown) return *why = "lies in a window that is not shown", -1;
  if (w->zoom == VAL_MINIMIZE) return *why = "lies in a minimised window", -1;
  if (still_placing(*w)) return *why = "lies in a window still on its way to its place", -1;
  const int y = top + boxHeight / 2, x = left + boxWidth / 2;
  int hitPanel = 0, hitControl = 0;
  hit_at(q->handle, y, x, &hitPanel, &hitControl);
  if (hitPanel != panel || hitControl != control) {
    const Panel *over = find_panel(hitPanel);
    const Ctrl *overCtrl = find_ctrl(hitPanel, hitControl);
    std::string what = over ? name_of(*over) : "another panel";
    if (overCtrl) what += " control " + (overCtrl->constantName.empty() ? std::to_string(overCtrl->id) : overCtrl->constantName);
    return *why = "is covered by " + what, -1;
  }
  int areaTop = 0, areaLeft = 0;
  if (!area_on_screen(*w, &areaTop, &areaLeft)) return *why = "lies in a window the screen does not place", -1;
  const int sy = areaTop + y, sx = areaLeft + x;
  GdkDisplay *display = gdk_display_get_default();
  GListModel *monitors = gdk_display_get_monitors(display);
  bool onScreen = false;
  for (guint i = 0; i < g_list_model_get_n_items(monitors) && !onScreen; i++) {
    GdkMonitor *m = GDK_MONITOR(g_list_model_get_item(monitors, i));
    GdkRectangle r{};
    gdk_monitor_get_geometry(m, &r);
    g_object_unref(m);
    onScreen = sx >= r.x && sx < r.x + r.width && sy >= r.y && sy < r.y + r.height;
  }
  if (!onScreen) return *why = "lies outside the screen", -1;
  if (!window_on_top_at(*w, sy, sx)) return *why = "is covered by another window", -1;
  *screenY = sy;
  *screenX = sx;
  return 0;
}


int cvi_gtk_menu_entry_on_screen(int panel, const std::string &label, size_t depth, int *screenY, int *screenX,
                                 std::string *why) {
  return menu_entry_on_screen(panel, label, depth, screenY, screenX, why);
}

int cvi_gtk_menu_open(void) { return menu_open(); }

int cvi_gtk_open_menu_on_screen(int *screenY, int *screenX) { return open_menu_bar_blank_on_screen(screenY, screenX) ? 0 : -1; }
