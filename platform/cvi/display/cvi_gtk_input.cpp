// The person's mouse and keys, played into the model through the run-time's
// input (cvi_input.h), the same paths a test drives: coordinates are panel
// pixels, keys the run-time's key codes.
#include <algorithm>
#include <cmath>

#include "cvi_child_frame.h"
#include "cvi_input.h"
#include "cvi_gtk.h"
#include "cvi_gtk_internal.h"
#include "cvi_scroll_bar.h"
// After the model's headers: Xlib's macros (None, Status) would rename theirs.
#include <X11/extensions/XInput2.h>
#include <gdk/x11/gdkx.h>

namespace cvi::gtk {
namespace {

unsigned long g_pressesTaken = 0, g_wheelTurnsTaken = 0;
// Key and mouse-button events (a press and a release each) that reached a
// window, menu or popup of the program: input sent through the X server has
// arrived once this count has grown by what was sent.
unsigned long g_inputEventsTaken = 0;
int g_inputExtension = -1;

gboolean count_input(GdkX11Display *, gpointer event, gpointer) {
  const XEvent &e = *static_cast<const XEvent *>(event);
  int kind = e.type;
  Window window = e.xany.window;
  if (e.type == GenericEvent) {
    // GTK takes the pointer and the keys through the input extension.
    if (e.xcookie.extension != g_inputExtension) return FALSE;
    kind = e.xcookie.evtype == XI_KeyPress       ? KeyPress
           : e.xcookie.evtype == XI_KeyRelease   ? KeyRelease
           : e.xcookie.evtype == XI_ButtonPress  ? ButtonPress
           : e.xcookie.evtype == XI_ButtonRelease ? ButtonRelease
                                                  : 0;
    window = e.xcookie.data ? static_cast<const XIDeviceEvent *>(e.xcookie.data)->event : 0;
  }
  if ((kind == KeyPress || kind == KeyRelease || kind == ButtonPress || kind == ButtonRelease) &&
      window != DefaultRootWindow(e.xany.display))
    g_inputEventsTaken++;
  return FALSE;
}

// What lies under a point of a panel: the innermost visible child panel and
// the front control there, in that panel's coordinates.
struct Hit {
  int panel = 0, control = 0, y = 0, x = 0;
  // A press on a panel's own scroll bar: which panel, which bar, and where
  // along it (pixels from the bar's start).
  int barPanel = 0;
  bool vertical = false;
  double along = 0;
  // A press on a child panel's frame: which panel and which part of it
  // (its title bar, its close box or the border).
  int framePanel = 0;
  ChildFramePart framePart = kFrameOutside;
};

Hit hit_test(int handle, int y, int x) {
  Hit hit{handle, 0, y, x};
  Panel *p = find_panel(handle);
  if (!p) return hit;
  const PanelScrollBars bars = panel_scroll_bars(*p);
  if ((bars.vertical && x >= bars.visibleWidth) || (bars.horizontal && y >= bars.visibleHeight)) {
    hit.vertical = x >= bars.visibleWidth;
    // The corner between two bars belongs to neither.
    if (!(hit.vertical ? y >= bars.visibleHeight : x >= bars.visibleWidth)) hit.barPanel = handle;
    hit.along = hit.vertical ? y : x;
    return hit;
  }
  y += panel_int(*p, ATTR_VSCROLL_OFFSET);
  x += panel_int(*p, ATTR_HSCROLL_OFFSET);
  hit.y = y;
  hit.x = x;
  std::vector<const Panel *> children;
  for (int c : p->children)
    if (const Panel *child = find_panel(c); child && child->visible) children.push_back(child);
  std::sort(children.begin(), children.end(), [](const Panel *a, const Panel *b) { return a->zOrder > b->zOrder; });
  for (const Panel *child : children) {
    const ChildFramePart part = child_frame_part(*child, y, x);
    if (part == kFrameOutside) continue;
    if (part == kFrameClient)
      return hit_test(child->handle, y - panel_int(*child, ATTR_TOP), x - panel_int(*child, ATTR_LEFT));
    hit.panel = hit.framePanel = child->handle;
    hit.framePart = part;
    return hit;
  }
  for (int id : p->ctrlZOrder) {
    Ctrl *c = find_ctrl(handle, id);
    if (!c || !int_attr(*c, ATTR_VISIBLE) || c->style == CTRL_TIMER) continue;
    int top = int_attr(*c, ATTR_TOP), left = int_attr(*c, ATTR_LEFT);
    if (y >= top && y < top + int_attr(*c, ATTR_HEIGHT) && x >= left && x < left + int_attr(*c, ATTR_WIDTH)) {
      hit.control = id;
      return hit;
    }
  }
  return hit;
}

int style_of(int panel, int control) {
  Ctrl *c = find_ctrl(panel, control);
  return c ? c->style : 0;
}

// Controls whose rows the mouse presses and drags as a list box's: list
// boxes and text boxes (their lines and scroll bar).
bool is_list_box(int style) { return style == CTRL_LIST_BOX || style == CTRL_CHECK_LIST || style == CTRL_TEXT_BOX; }

void on_ring_item(GtkWidget *button, gpointer) {
  int panel = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "pq-panel"));
  int control = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "pq-control"));
  int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "pq-index"));
  if (GtkWidget *pop = gtk_widget_get_ancestor(button, GTK_TYPE_POPOVER)) gtk_popover_popdown(GTK_POPOVER(pop));
  cvi_input_select_index(panel, control, index);
}

// A ring opens its items below it; the person's pick selects one.
void open_ring(PanelWindow &w, int panel, int control, double areaY, double areaX) {
  Ctrl *c = find_ctrl(panel, control);
  if (!c || c->items.empty()) return;
  GtkWidget *pop = gtk_popover_new();
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  for (size_t i = 0; i < c->items.size(); i++) {
    GtkWidget *b = gtk_button_new_with_label(utf8(c->items[i].label).c_str());
    gtk_button_set_has_frame(GTK_BUTTON(b), FALSE);
    g_object_set_data(G_OBJECT(b), "pq-panel", GINT_TO_POINTER(panel));
    g_object_set_data(G_OBJECT(b), "pq-control", GINT_TO_POINTER(control));
    g_object_set_data(G_OBJECT(b), "pq-index", GINT_TO_POINTER(static_cast<int>(i)));
    g_signal_connect(b, "clicked", G_CALLBACK(on_ring_item), nullptr);
    gtk_box_append(GTK_BOX(box), b);
  }
  gtk_popover_set_child(GTK_POPOVER(pop), box);
  gtk_widget_set_parent(pop, w.area);
  GdkRectangle at{static_cast<int>(areaX), static_cast<int>(areaY), 1, 1};
  gtk_popover_set_pointing_to(GTK_POPOVER(pop), &at);
  g_signal_connect(pop, "closed", G_CALLBACK(+[](GtkPopover *p, gpointer) {
    g_idle_add([](gpointer p) -> gboolean { gtk_widget_unparent(GTK_WIDGET(p)); return G_SOURCE_REMOVE; }, p);
  }), nullptr);
  gtk_popover_popup(GTK_POPOVER(pop));
}

// Scrolls a panel's content to the first pixel row (or column) asked, kept
// within what there is to scroll.
void scroll_panel_to(int panel, bool vertical, int first) {
  Panel *p = find_panel(panel);
  if (!p) return;
  const PanelScrollBars bars = panel_scroll_bars(*p);
  const ScrollBar &b = vertical ? bars.rows : bars.columns;
  SetPanelAttribute(panel, vertical ? ATTR_VSCROLL_OFFSET : ATTR_HSCROLL_OFFSET,
                    std::clamp(first, 0, scroll_bar_limit(b)));
}

// A press on a panel's scroll bar pages beside the thumb, or takes the thumb
// to drag it.
void press_bar(PanelWindow *w, const Hit &h, double areaAlong) {
  Panel *p = find_panel(h.barPanel);
  if (!p) return;
  const PanelScrollBars bars = panel_scroll_bars(*p);
  const ScrollBar &b = h.vertical ? bars.rows : bars.columns;
  const int side = scroll_bar_side(b, h.along);
  if (side != 0) {
    scroll_panel_to(h.barPanel, h.vertical, b.first + side * b.shown);
    return;
  }
  w->dragBarPanel = h.barPanel;
  w->dragVertical = h.vertical;
  w->dragFrom = areaAlong;
  w->dragThumbAt = b.thumbAt;
}

void drag_bar(PanelWindow *w, double areaAlong) {
  Panel *p = find_panel(w->dragBarPanel);
  if (!p) return;
  const PanelScrollBars bars = panel_scroll_bars(*p);
  const ScrollBar &b = w->dragVertical ? bars.rows : bars.columns;
  scroll_panel_to(w->dragBarPanel, w->dragVertical, scroll_bar_first_for(b, w->dragThumbAt + areaAlong - w->dragFrom));
}

// The wheel turns the rows of the control under the mouse when it holds
// more than it shows, else it scrolls the innermost panel there that has the bar.
void on_wheel(PanelWindow *w, double x, double y, double dx, double dy) {
  Hit h = hit_test(w->panel, static_cast<int>(y), static_cast<int>(x));
  const double turn = dy != 0 ? dy : dx;
  if (turn != 0 && h.control && !h.barPanel && panel_accepts_user_input(h.panel) &&
      cvi_input_wheel(h.panel, h.control, turn > 0 ? std::max(1, static_cast<int>(turn)) : std::min(-1, static_cast<int>(turn)),
                     dy == 0) > 0)
    return;
  const int kPixelsPerNotch = 48;
  for (Panel *p = find_panel(h.barPanel ? h.barPanel : h.panel); p; p = p->parent ? find_panel(p->parent) : nullptr) {
    const PanelScrollBars bars = panel_scroll_bars(*p);
    if (dy != 0 && bars.vertical) {
      scroll_panel_to(p->handle, true, bars.rows.first + static_cast<int>(dy * kPixelsPerNotch));
      return;
    }
    if (dx != 0 && bars.horizontal) {
      scroll_panel_to(p->handle, false, bars.columns.first + static_cast<int>(dx * kPixelsPerNotch));
      return;
    }
  }
}

void on_pressed(PanelWindow *w, int button, int presses, double x, double y) {
  gtk_widget_grab_focus(w->area);
  Hit h = hit_test(w->panel, static_cast<int>(y), static_cast<int>(x));
  if (h.barPanel) {
    if (button == GDK_BUTTON_PRIMARY) press_bar(w, h, h.vertical ? y : x);
    return;
  }
  if (state().activePanel != h.panel && find_panel(h.panel) && panel_accepts_user_input(h.panel))
    cvi_input_activate_panel(h.panel);
  else if (h.framePanel && find_panel(h.framePanel) && panel_accepts_user_input(h.framePanel))
    cvi_input_activate_panel(h.framePanel);  // the active panel, covered since, comes to the front again
  if (h.framePanel) {
    if (button != GDK_BUTTON_PRIMARY || !find_panel(h.framePanel) || !panel_accepts_user_input(h.framePanel)) return;
    // The title bar takes the window to move it; the close box acts when
    // the button is let go over it.
    if (h.framePart == kFrameClose) w->closingPanel = h.framePanel;
    if (h.framePart == kFrameTitle) {
      const Panel *p = find_panel(h.framePanel);
      w->movingPanel = h.framePanel;
      w->moveFromY = y, w->moveFromX = x;
      w->moveTop = panel_int(*p, ATTR_TOP), w->moveLeft = panel_int(*p, ATTR_LEFT);
      w->moved = false;
    }
    return;
  }
  if (button == GDK_BUTTON_SECONDARY) {
    if (h.control) cvi_input_post(h.panel, h.control, presses > 1 ? EVENT_RIGHT_DOUBLE_CLICK : EVENT_RIGHT_CLICK, h.y, h.x);
    return;
  }
  if (button != GDK_BUTTON_PRIMARY) return;
  w->leftDown = true;
  w->pressedPanel = h.panel;
  w->pressedCtrl = h.control;
  int style = style_of(h.panel, h.control);
  if (style == CTRL_GRAPH) cvi_input_graph_press(h.panel, h.control, h.y, h.x);
  else if (is_list_box(style)) {
    cvi_input_list_press(h.panel, h.control, h.y, h.x);
    if (presses > 1) cvi_input_double_click(h.panel, h.control, h.y, h.x);
  } else if (style == CTRL_TABLE) {
    cvi_input_table_press(h.panel, h.control, h.y, h.x);
    if (presses > 1) cvi_input_double_click(h.panel, h.control, h.y, h.x);
  } else {
    cvi_input_mouse_button(h.panel, 1, h.y, h.x);
    if (!h.control) return;
    if (presses > 1) cvi_input_double_click(h.panel, h.control, h.y, h.x);
    else cvi_input_click(h.panel, h.control, h.y, h.x);
    if (style == CTRL_RING && presses == 1) open_ring(*w, h.panel, h.control, y, x);
  }
}

// A window moved by its title bar tells its panel where it went once let go;
// a close box pressed closes its window when let go over it.
bool release_frame(PanelWindow *w, int button, double x, double y) {
  if (button != GDK_BUTTON_PRIMARY || (!w->movingPanel && !w->closingPanel)) return false;
  const int moving = w->movingPanel, closing = w->closingPanel;
  const bool moved = w->moved;
  w->movingPanel = w->closingPanel = 0;
  if (moving && moved && find_panel(moving)) cvi_input_post_panel(moving, EVENT_PANEL_MOVE, 0, 0);
  if (closing) {
    const Hit h = hit_test(w->panel, static_cast<int>(y), static_cast<int>(x));
    if (h.framePanel == closing && h.framePart == kFrameClose && find_panel(closing)) cvi_input_close(closing);
  }
  return true;
}

void on_released(PanelWindow *w, int button, double x, double y) {
  if (release_frame(w, button, x, y)) return;
  if (button == GDK_BUTTON_PRIMARY) w->dragBarPanel = 0;
  if (!w->leftDown || button != GDK_BUTTON_PRIMARY) return;
  w->leftDown = false;
  int panel = w->pressedPanel, control = w->pressedCtrl;
  Panel *p = find_panel(panel);
  if (!p) return;
  Hit h = hit_test(w->panel, static_cast<int>(y), static_cast<int>(x));
  int py = h.y, px = h.x;
  int style = style_of(panel, control);
  if (style == CTRL_GRAPH) {
    cvi_input_graph_release(panel, control, py, px);
    return;
  }
  if (style == CTRL_TABLE) {
    cvi_input_table_release(panel, control, py, px);
    return;
  }
  if (is_list_box(style)) {
    cvi_input_list_release(panel, control, py, px);
    return;
  }
  cvi_input_mouse_button(panel, 0, py, px);
  // A button acts when released over itself, as on every desktop.
  if (!control || h.panel != panel || h.control != control) return;
  Ctrl *c = find_ctrl(panel, control);
  if (!c || !is_operable(*c)) return;
  if (style == CTRL_COMMAND_BUTTON) cvi_input_commit(panel, control);
  else if (is_binary_style(style)) cvi_input_set_and_commit(panel, control, c->value.asInt() ? 0 : 1);
}

void on_motion(PanelWindow *w, double x, double y) {
  if (w->dragBarPanel) return drag_bar(w, w->dragVertical ? y : x);
  if (w->movingPanel) {
    const int top = w->moveTop + static_cast<int>(std::lround(y - w->moveFromY));
    const int left = w->moveLeft + static_cast<int>(std::lround(x - w->moveFromX));
    if (find_panel(w->movingPanel) && cvi_input_move_panel(w->movingPanel, top, left) == 0) w->moved = true;
    return;
  }
  Hit h = hit_test(w->panel, static_cast<int>(y), static_cast<int>(x));
  if (w->leftDown) {
    int style = style_of(w->pressedPanel, w->pressedCtrl);
    if (style == CTRL_GRAPH) return (void)cvi_input_graph_drag(w->pressedPanel, w->pressedCtrl, h.y, h.x);
    if (style == CTRL_TABLE) return (void)cvi_input_table_drag(w->pressedPanel, w->pressedCtrl, h.y, h.x);
    if (is_list_box(style)) return (void)cvi_input_list_drag(w->pressedPanel, w->pressedCtrl, h.y, h.x);
  }
  if (find_panel(h.panel) && panel_accepts_user_input(h.panel)) cvi_input_mouse_move(h.panel, h.y, h.x);
}

// The run-time's key code of a key, 0 for one it does not know.
int key_code(guint keyval, GdkModifierType mods) {
  struct Row {
    guint keyval;
    int code;
  };
  static const Row kKeys[] = {
      {GDK_KEY_Return, VAL_ENTER_VKEY}, {GDK_KEY_KP_Enter, VAL_ENTER_VKEY}, {GDK_KEY_Tab, VAL_TAB_VKEY},
      {GDK_KEY_ISO_Left_Tab, VAL_TAB_VKEY}, {GDK_KEY_Escape, VAL_ESC_VKEY}, {GDK_KEY_BackSpace, VAL_BACKSPACE_VKEY},
      {GDK_KEY_Delete, VAL_FWD_DELETE_VKEY}, {GDK_KEY_KP_Delete, VAL_FWD_DELETE_VKEY}, {GDK_KEY_Up, VAL_UP_ARROW_VKEY},
      {GDK_KEY_Down, VAL_DOWN_ARROW_VKEY}, {GDK_KEY_Left, VAL_LEFT_ARROW_VKEY}, {GDK_KEY_Right, VAL_RIGHT_ARROW_VKEY},
      {GDK_KEY_KP_Up, VAL_UP_ARROW_VKEY}, {GDK_KEY_KP_Down, VAL_DOWN_ARROW_VKEY}, {GDK_KEY_KP_Left, VAL_LEFT_ARROW_VKEY},
      {GDK_KEY_KP_Right, VAL_RIGHT_ARROW_VKEY}, {GDK_KEY_Insert, VAL_INSERT_VKEY}, {GDK_KEY_Home, VAL_HOME_VKEY},
      {GDK_KEY_End, VAL_END_VKEY}, {GDK_KEY_Page_Up, VAL_PAGE_UP_VKEY}, {GDK_KEY_Page_Down, VAL_PAGE_DOWN_VKEY},
  };
  int code = 0;
  bool vkey = true;
  for (const Row &r : kKeys)
    if (r.keyval == keyval) code = r.code;
  if (!code && keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) code = VAL_F1_VKEY + static_cast<int>(keyval - GDK_KEY_F1) * 0x100;
  if (!code) {
    vkey = false;
    gunichar ch = gdk_keyval_to_unicode(keyval);
    if (ch == 0 || ch >= 256) return 0;
    code = static_cast<int>(ch);
    // With Ctrl or Alt the run-time names the letter in capitals.
    if ((mods & (GDK_CONTROL_MASK | GDK_ALT_MASK)) && code >= 'a' && code <= 'z') code -= 'a' - 'A';
  }
  if (mods & GDK_CONTROL_MASK) code |= VAL_MENUKEY_MODIFIER;
  if (mods & GDK_ALT_MASK) code |= VAL_UNDERLINE_MODIFIER;
  // Shift is part of a typed character; it modifies only the named keys.
  if (vkey && (mods & GDK_SHIFT_MASK)) code |= VAL_SHIFT_MODIFIER;
  if (keyval == GDK_KEY_ISO_Left_Tab) code |= VAL_SHIFT_MODIFIER;
  return code;
}

gboolean on_key(GtkEventControllerKey *, guint keyval, guint, GdkModifierType mods, gpointer data) {
  PanelWindow *w = window_of(GPOINTER_TO_INT(data));
  if (!w) return FALSE;
  int code = key_code(keyval, mods);
  if (!code) return FALSE;
  // Keys go to the active panel when it lies inside this window.
  int target = w->panel;
  for (Panel *p = find_panel(state().activePanel); p; p = find_panel(p->parent))
    if (p->handle == w->panel) target = state().activePanel;
  cvi_input_key(target, code);
  return TRUE;
}

// Raw pointer events: a press, its release and the moves between them reach
// the model whatever distance the mouse travels (a drag on a graph); two
// presses close in time and place make a double click.
gboolean on_pointer(GtkEventControllerLegacy *, GdkEvent *event, gpointer data) {
  PanelWindow *w = window_of(GPOINTER_TO_INT(data));
  if (!w) return FALSE;
  GdkEventType type = gdk_event_get_event_type(event);
  double x = 0, y = 0;
  if (type != GDK_BUTTON_PRESS && type != GDK_BUTTON_RELEASE && type != GDK_MOTION_NOTIFY && type != GDK_SCROLL)
    return FALSE;
  // A wheel's events carry no position on X11: the pointer's is theirs, or
  // where it last moved in the window when the server does not say.
  static const PanelWindow *movedIn = nullptr;
  static double movedY = 0, movedX = 0;
  bool placed = gdk_event_get_position(event, &x, &y);
  if (placed) movedIn = w, movedY = y, movedX = x;
  if (!placed && type == GDK_SCROLL)
    if (GdkSeat *seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(w->window))))
      if (GdkDevice *pointer = gdk_seat_get_pointer(seat))
        placed = gdk_surface_get_device_position(gtk_native_get_surface(GTK_NATIVE(w->window)), pointer, &x, &y, nullptr);
  if (!placed && type == GDK_SCROLL && movedIn == w) y = movedY, x = movedX, placed = true;
  if (!placed) return FALSE;
  // The event's position is the window's surface; the panel starts at the area.
  graphene_point_t in{static_cast<float>(x), static_cast<float>(y)}, out;
  if (!gtk_widget_compute_point(GTK_WIDGET(w->window), w->area, &in, &out)) return FALSE;
  if (type == GDK_SCROLL) {
    g_wheelTurnsTaken++;
    if (out.x < 0 || out.y < 0) return FALSE;
    double dx = 0, dy = 0;
    switch (gdk_scroll_event_get_direction(event)) {
      case GDK_SCROLL_UP: dy = -1; break;
      case GDK_SCROLL_DOWN: dy = 1; break;
      case GDK_SCROLL_LEFT: dx = -1; break;
      case GDK_SCROLL_RIGHT: dx = 1; break;
      default: gdk_scroll_event_get_deltas(event, &dx, &dy); break;
    }
    on_wheel(w, out.x, out.y, dx, dy);
    return TRUE;
  }
  // A window moved by its title bar follows the mouse wherever it goes, and
  // its release (or a close box's) is taken wherever the mouse is let go.
  if (w->movingPanel && type == GDK_MOTION_NOTIFY) {
    on_motion(w, out.x, out.y);
    return FALSE;
  }
  if ((w->movingPanel || w->closingPanel) && type == GDK_BUTTON_RELEASE) {
    on_released(w, static_cast<int>(gdk_button_event_get_button(event)), out.x, out.y);
    return TRUE;
  }
  // A child panel's bar and its open menu take their own clicks.
  if (on_child_bar(*w, out.y, out.x)) return FALSE;
  if (type == GDK_MOTION_NOTIFY) {
    if (out.x >= 0 && out.y >= 0) on_motion(w, out.x, out.y);
    return FALSE;
  }
  if (out.x < 0 || out.y < 0 || out.x >= w->width || out.y >= w->height) {
    if (type == GDK_BUTTON_RELEASE) on_released(w, static_cast<int>(gdk_button_event_get_button(event)), out.x, out.y);
    return FALSE;
  }
  int button = static_cast<int>(gdk_button_event_get_button(event));
  if (type == GDK_BUTTON_RELEASE) {
    on_released(w, button, out.x, out.y);
    return TRUE;
  }
  static guint32 lastTime = 0;
  static double lastX = -100, lastY = -100;
  static int lastButton = 0;
  guint32 now = gdk_event_get_time(event);
  int doubleTime = 400;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &doubleTime, nullptr);
  bool twice = button == lastButton && now - lastTime <= static_cast<guint32>(doubleTime) &&
               std::abs(out.x - lastX) <= 4 && std::abs(out.y - lastY) <= 4;
  lastTime = twice ? 0 : now;
  lastX = out.x, lastY = out.y, lastButton = button;
  g_pressesTaken++;
  on_pressed(w, button, twice ? 2 : 1, out.x, out.y);
  return TRUE;
}

}  // namespace

void count_input_events(GdkDisplay *display) {
  static bool counting = false;
  if (counting || !GDK_IS_X11_DISPLAY(display)) return;
  counting = true;
  int event = 0, error = 0;
  if (!XQueryExtension(gdk_x11_display_get_xdisplay(display), "XInputExtension", &g_inputExtension, &event, &error))
    g_inputExtension = -1;
  g_signal_connect(display, "xevent", G_CALLBACK(count_input), nullptr);
}

bool hit_at(int windowPanel, int y, int x, int *panel, int *control) {
  const Hit h = hit_test(windowPanel, y, x);
  *panel = h.barPanel ? h.barPanel : h.panel;
  *control = h.barPanel ? 0 : h.control;
  return h.barPanel == 0;
}

void attach_input(PanelWindow &w) {
  gpointer handle = GINT_TO_POINTER(w.panel);
  GtkEventController *pointer = gtk_event_controller_legacy_new();
  g_signal_connect(pointer, "event", G_CALLBACK(on_pointer), handle);
  gtk_widget_add_controller(GTK_WIDGET(w.window), pointer);
  GtkEventController *keys = gtk_event_controller_key_new();
  g_signal_connect(keys, "key-pressed", G_CALLBACK(on_key), handle);
  gtk_widget_add_controller(GTK_WIDGET(w.window), keys);
}

}  // namespace cvi::gtk

unsigned long cvi_gtk_presses_taken(void) { return cvi::gtk::g_pressesTaken; }
unsigned long cvi_gtk_wheel_turns_taken(void) { return cvi::gtk::g_wheelTurnsTaken; }
unsigned long cvi_gtk_input_events_taken(void) { return cvi::gtk::g_inputEventsTaken; }

int cvi_gtk_title_bar_on_screen(int panel, int *screenY, int *screenX, std::string *why) {
  using namespace cvi;
  using namespace cvi::gtk;
  const Panel *p = find_panel(panel);
  if (!p) return *why = "does not exist", -1;
  if (!p->parent) return *why = "is a window of its own, whose title bar is the window manager's", -1;
  const ChildFrame f = child_frame(*p);
  if (f.titleHeight <= 0) return *why = "has no title bar", -1;
  const Panel *top = p;
  while (top->parent && find_panel(top->parent)) top = find_panel(top->parent);
  PanelWindow *w = window_of(top->handle);
  int areaTop = 0, areaLeft = 0, clientTop = 0, clientLeft = 0, windowTop = 0, windowLeft = 0;
  if (!w || !w->shown || !area_on_screen(*w, &areaTop, &areaLeft) || cvi_gtk_panel_origin(panel, &clientTop, &clientLeft) < 0 ||
      cvi_gtk_panel_origin(top->handle, &windowTop, &windowLeft) < 0)
    return *why = "lies in a window that does not show", 1;
  // Its title bar lies over its client area; a person takes it where the
  // title's text begins or further right, short of the close box, where
  // the mouse finds this window's title bar (no other window over it).
  const int y = clientTop - windowTop - f.titleHeight / 2;
  const int width = panel_int(*p, ATTR_WIDTH);
  for (int share : {4, 2, 6, 8}) {
    const int x = clientLeft - windowLeft + width * share / 10;
    const Hit h = hit_test(top->handle, y, x);
    if (h.framePanel != panel || h.framePart != kFrameTitle || !window_on_top_at(*w, areaTop + y, areaLeft + x)) continue;
    *screenY = areaTop + y;
    *screenX = areaLeft + x;
    return 0;
  }
  return *why = "has its title bar covered by another window or outside what its parent shows", -1;
}
