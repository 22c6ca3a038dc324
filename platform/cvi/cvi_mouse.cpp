// Mouse pointer shape, the mouse state as the user's input last set it, and
// the extended mouse events (14000 move, 14002 left button up).
#include "cvi_model.h"
#include "cvi_mouse_watcher.h"

using namespace cvi;

int GetMouseCursor(int *cursor) {
  *cursor = state().mouseCursor;
  return 0;
}

// The position is first brought into the coordinates of the asked panel, then the control's
// top-left corner is taken off. With control 0 the result is relative to the panel itself.
int GetRelativeMouseState(int panel, int control, int *x, int *y, int *leftButton, int *rightButton,
                          int *keyModifiers) {
  State &s = state();
  int ox = 0, oy = 0;
  if (control) {
    Panel *p;
    Ctrl *c;
    int rc = lookup_ctrl(panel, control, &p, &c);
    // Leaving here means no output has been written.
    if (rc < 0) return rc;
    Value t, l;
    attr_get(*c, ATTR_TOP, &t);
    attr_get(*c, ATTR_LEFT, &l);
    oy = static_cast<int>(t.asInt());
    ox = static_cast<int>(l.asInt());
  } else if (!find_panel(panel)) {
    return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  }
  // The driver places the mouse in panel coordinates of s.mousePanel.
  int px = s.mouseX, py = s.mouseY;
  // The two panels' origins give the shift. With the mouse at x 5 in a panel at left 100, and the
  // asked panel at left 30, x becomes 5 + 100 - 30 = 75. If the mouse's panel no longer exists,
  // the position is used unshifted.
  if (s.mousePanel != panel) {
    Value pt, pl, mt, ml;
    Panel *mp = find_panel(s.mousePanel), *tp = find_panel(panel);
    if (mp && tp) {
      panel_attr_get(*mp, ATTR_TOP, &mt);
      panel_attr_get(*mp, ATTR_LEFT, &ml);
      panel_attr_get(*tp, ATTR_TOP, &pt);
      panel_attr_get(*tp, ATTR_LEFT, &pl);
      px += static_cast<int>(ml.asInt() - pl.asInt());
      py += static_cast<int>(mt.asInt() - pt.asInt());
    }
  }
  // Each output is optional; a null pointer skips it.
  if (x) *x = px - ox;
  if (y) *y = py - oy;
  if (leftButton) *leftButton = s.mouseLeft;
  if (rightButton) *rightButton = s.mouseRight;
  if (keyModifiers) *keyModifiers = s.mouseKeys;
  return 0;
}

int GetGlobalMouseState(int *panel, int *x, int *y, int *leftButton, int *rightButton, int *keyModifiers) {
  State &s = state();
  int gx = s.mouseX, gy = s.mouseY;
  // Adding the panel's origin turns panel coordinates into global ones. Without such a panel the
  // stored position is returned as it is.
  if (Panel *p = find_panel(s.mousePanel)) {
    Value t, l;
    panel_attr_get(*p, ATTR_TOP, &t);
    panel_attr_get(*p, ATTR_LEFT, &l);
    gx += static_cast<int>(l.asInt());
    gy += static_cast<int>(t.asInt());
  }
  if (panel) *panel = s.mousePanel;
  if (x) *x = gx;
  if (y) *y = gy;
  if (leftButton) *leftButton = s.mouseLeft;
  if (rightButton) *rightButton = s.mouseRight;
  if (keyModifiers) *keyModifiers = s.mouseKeys;
  return 0;
}

namespace {
MouseWatcherPtr g_watcher = nullptr;
}

void cvi::tell_mouse_watcher() {
  if (g_watcher) g_watcher();
}

// The old watcher is returned so that a caller can put it back later; nullptr turns the notice
// off.
MouseWatcherPtr cvi_set_mouse_watcher(MouseWatcherPtr watcher) {
  MouseWatcherPtr previous = g_watcher;
  g_watcher = watcher;
  return previous;
}

int EnableExtendedMouseEvents(int panel, int control, double minimumPeriod) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  if (minimumPeriod < 0) return fail(UIEInvalidAttributeValue, "negative mouse-event period");
  c->extMouse = true;
  c->extPeriod = minimumPeriod;
  // This is the value a new control starts with, so enabling again carries no time over from an
  // earlier use.
  c->extLast = -1e300;
  return 0;
}

int DisableExtendedMouseEvents(int panel, int control) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  // Only the flag is cleared; the period and last time stay until the next enabling overwrites
  // both.
  c->extMouse = false;
  return 0;
}
