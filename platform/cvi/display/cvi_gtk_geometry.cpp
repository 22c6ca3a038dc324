// Size, zoom state and place of the top-level windows, kept in step with the
// model both ways: what the program sets is asked of the window system, what
// the person does to a window (resizing, maximising, moving) comes back into
// the model, a size with the panel's size event. Each window remembers the
// values both sides last agreed on, so a change is sent only by the side
// that made it. The monitors the model reports are the screen's work areas.
#include <algorithm>
#include <vector>

#include "cvi_display.h"
#include "cvi_gtk_internal.h"
#include "cvi_metrics.h"
// After the model's headers: Xlib's macros (None, Status) would rename theirs.
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>

namespace cvi::gtk {
namespace {

// Windows of other clients (a window manager's frames, popups) and ours as
// they close may be gone by the time a question about them reaches the
// server: the X error that answers it would end the program in GDK's
// handler. The questions here hold such errors back; the call then fails
// and the window counts as not there.
class XErrorsHeld {
 public:
  explicit XErrorsHeld(Display *d) : display_(d ? gdk_x11_lookup_xdisplay(d) : nullptr) {
    if (display_) gdk_x11_display_error_trap_push(display_);
  }
  ~XErrorsHeld() {
    if (display_) gdk_x11_display_error_trap_pop_ignored(display_);
  }
  XErrorsHeld(const XErrorsHeld &) = delete;
  XErrorsHeld &operator=(const XErrorsHeld &) = delete;

 private:
  GdkDisplay *display_;
};

// What the program last set, not where the window now lies.
int stored_int(const Panel &p, int attribute) {
  auto it = p.attrs.find(attribute);
  return it == p.attrs.end() ? panel_int(p, attribute) : static_cast<int>(it->second.asInt());
}

// The X window of a mapped GTK window, 0 on another window system.
unsigned long x_window(GtkWindow *window) {
  GdkSurface *surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return 0;
  return gdk_x11_surface_get_xid(surface);
}

Display *x_display(GtkWindow *window) {
  GdkDisplay *d = gtk_widget_get_display(GTK_WIDGET(window));
  return GDK_IS_X11_DISPLAY(d) ? gdk_x11_display_get_xdisplay(d) : nullptr;
}

// Height of what the window shows above the panel (its menu bar).
int above_panel(const PanelWindow &w) {
  if (!w.bar.menuBar) return 0;
  int minimum = 0, natural = 0;
  gtk_widget_measure(w.bar.menuBar, GTK_ORIENTATION_VERTICAL, -1, &minimum, &natural, nullptr, nullptr);
  return natural;
}

void on_area_resize(GtkDrawingArea *, int width, int height, gpointer data) {
  PanelWindow *w = window_of(GPOINTER_TO_INT(data));
  Panel *p = w ? find_panel(w->panel) : nullptr;
  if (!p || !w->sizable || (width == w->width && height == w->height)) return;
  w->width = width;
  w->height = height;
  SetPanelSize(w->panel, height, width);
  Event e;
  e.kind = Event::PanelEv;
  e.panel = w->panel;
  e.event = EVENT_PANEL_SIZE;
  post(e);
}

void on_maximized(GObject *object, GParamSpec *, gpointer data) {
  PanelWindow *w = window_of(GPOINTER_TO_INT(data));
  if (!w || !find_panel(w->panel)) return;
  const int zoom = gtk_window_is_maximized(GTK_WINDOW(object)) ? VAL_MAXIMIZE : VAL_NO_ZOOM;
  if (zoom == w->zoom) return;
  w->zoom = zoom;
  SetPanelAttribute(w->panel, ATTR_WINDOW_ZOOM, zoom);
}

// The window's client area on the screen (inside the window manager's frame).
bool client_origin(const PanelWindow &w, int *top, int *left) {
  Display *d = x_display(w.window);
  const unsigned long xid = x_window(w.window);
  if (!d || !xid || !w.shown) return false;
  XErrorsHeld held(d);
  Window child = 0;
  int x = 0, y = 0;
  if (!XTranslateCoordinates(d, xid, DefaultRootWindow(d), 0, 0, &x, &y, &child)) return false;
  *top = y;
  *left = x;
  return true;
}

// Where the window manager keeps the frame around a client, from its
// _NET_FRAME_EXTENTS (left, right, top, bottom); false while it has not
// framed the window yet.
bool frame_extents(const PanelWindow &w, long extents[4]) {
  extents[0] = extents[1] = extents[2] = extents[3] = 0;
  Display *d = x_display(w.window);
  const unsigned long xid = x_window(w.window);
  if (!d || !xid) return false;
  XErrorsHeld held(d);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  Atom name = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  const bool framed = XGetWindowProperty(d, xid, name, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                                         &data) == Success && data && format == 32 && count == 4;
  if (framed)
    for (int k = 0; k < 4; k++) extents[k] = reinterpret_cast<long *>(data)[k];
  if (data) XFree(data);
  return framed;
}

// Whether the window manager has taken the window into its frame and placed
// it: a window is given its frame's extents before that (on asking, and
// first as none at all), and the manager places the frame where it likes as
// it takes the window. Without a window manager there is no frame to wait
// for.
bool in_frame(GtkWindow *window) {
  Display *d = x_display(window);
  const unsigned long xid = x_window(window);
  if (!d || !xid) return true;
  XErrorsHeld held(d);
  const Window root = DefaultRootWindow(d);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  const bool manager = XGetWindowProperty(d, root, XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &data) == Success && data &&
                       count == 1;
  if (data) XFree(data);
  if (!manager) return true;
  Window at = root, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, xid, &at, &parent, &children, &n)) return false;
  if (children) XFree(children);
  if (parent == root) return false;
  // Reparented is not yet placed: the manager sets the window's WM_STATE
  // once it has placed the frame and shows it.
  data = nullptr;
  Atom wmState = XInternAtom(d, "WM_STATE", False);
  const bool placed = XGetWindowProperty(d, xid, wmState, 0, 2, False, wmState, &type, &format, &count, &after,
                                         &data) == Success && data && count >= 1;
  if (data) XFree(data);
  return placed;
}

bool in_frame(const PanelWindow &w) { return in_frame(w.window); }

// The frame a window just shown will get: a window is placed as it maps,
// before the window manager has framed it, and placed without its frame it
// would land lower by the title bar and jump up once placed again. The
// manager draws the same frame around the program's other windows, so one
// it has framed tells.
void expected_extents(const PanelWindow &w, long extents[4]) {
  if (frame_extents(w, extents)) return;
  if (!w.decorated) return;  // the manager frames it not at all
  for (const auto &kv : windows())
    if (&kv.second != &w && kv.second.shown && frame_extents(kv.second, extents)) return;
}

double seconds_now() { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

bool at_place(const PanelWindow &w) {
  int top = 0, left = 0;
  return in_frame(w) && client_origin(w, &top, &left) && top == w.top && left == w.left;
}

// The window's own events the placing follows: its frame (a reparent, the
// manager's WM_STATE and _NET_FRAME_EXTENTS) and where it went (a
// configure notify, the manager's synthetic one for a moved frame).
void follow_own_events(Display *d, unsigned long xid) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, xid, &a)) return;
  const long wanted = PropertyChangeMask | StructureNotifyMask;
  if ((a.your_event_mask & wanted) != wanted) XSelectInput(d, xid, a.your_event_mask | wanted);
}

// Moves the client area to the place the program gave: the frame goes where
// its top-left corner keeps the client there (a frame's own gravity). A
// window not yet framed is moved with the frame the manager gives the
// program's other windows.
void move_client(PanelWindow &w, int top, int left) {
  Display *d = x_display(w.window);
  const unsigned long xid = x_window(w.window);
  if (!d || !xid) return;
  long extents[4];
  w.movedInFrame = in_frame(w) && frame_extents(w, extents);
  if (!w.movedInFrame) expected_extents(w, extents);
  std::copy(extents, extents + 4, w.movedWith);
  if (!w.placing) {
    w.placingSince = seconds_now();
    w.movesAsked.clear();
  }
  w.placing = true;
  XErrorsHeld held(d);
  follow_own_events(d, xid);
  w.placedFrom[0] = w.placedFrom[1] = PanelWindow::kUnplaced;
  if (w.movedInFrame) client_origin(w, &w.placedFrom[0], &w.placedFrom[1]);
  w.moveSerial = NextRequest(d);
  w.movesAsked.emplace_back(top - static_cast<int>(extents[2]), left - static_cast<int>(extents[0]));
  XMoveWindow(d, xid, left - static_cast<int>(extents[0]), top - static_cast<int>(extents[2]));
  XFlush(d);
}

// Whether a client area at (top, left) is where one of the program's own
// moves of this placing puts it: the place asked taken as the client's, or
// as its frame's.
bool asked_by_program(const PanelWindow &w, int top, int left, const long extents[4]) {
  for (const auto &[y, x] : w.movesAsked)
    if ((top == y && left == x) || (top == y + extents[2] && left == x + extents[0])) return true;
  return false;
}

// One event of a window on its way to its place. A window placed before the
// window manager framed it was placed with the frame of another of our
// windows, or none (the first window of a start, the main window at its
// kept place, has no framed sibling; a frame's extents first read as none):
// it lands lower by the title bar, and the place read back and kept for the
// next start crept down the screen by that much at every start. So as the
// manager frames it (its WM_STATE, its frame's extents) it is moved again
// with its own frame. After that, a window seen
// elsewhere than at its place, where it stood when moved, or where one of
// the program's own moves puts it was moved by someone else (a person
// dragging it by its title bar, the manager's own choice): it stays there,
// and the program's place is given up.
void follow_placing(PanelWindow &w, const XEvent &e) {
  if (!w.shown || w.zoom != VAL_NO_ZOOM || at_place(w)) {
    w.placing = false;
    return;
  }
  long extents[4];
  if (!in_frame(w) || !frame_extents(w, extents)) return;  // not in its frame yet
  if (!w.movedInFrame || !std::equal(extents, extents + 4, w.movedWith)) {
    // Moved again as the frame comes (or changes), never on a window
    // seen to move: that may be a person's move.
    if (e.type != ConfigureNotify) move_client(w, w.top, w.left);
    return;
  }
  int top = 0, left = 0;
  if (e.type == ConfigureNotify && e.xany.serial >= w.moveSerial && client_origin(w, &top, &left) &&
      !(top == w.placedFrom[0] && left == w.placedFrom[1]) && !asked_by_program(w, top, left, extents))
    w.placing = false;
}

// Whether a surface (a window, a menu, a popup) has drawn since it was
// last shown: until then its widgets' places are those of its last showing
// or of no layout at all, and a person sees nothing there to click.
const char kDrawn[] = "pq-drawn-since-shown";

gboolean on_native_map(GSignalInvocationHint *, guint, const GValue *params, gpointer) {
  auto *shown = static_cast<GObject *>(g_value_get_object(&params[0]));
  if (GTK_IS_NATIVE(shown))
    if (GdkSurface *surface = gtk_native_get_surface(GTK_NATIVE(shown))) g_object_set_data(G_OBJECT(surface), kDrawn, nullptr);
  return TRUE;
}

gboolean on_surface_render(GSignalInvocationHint *, guint, const GValue *params, gpointer) {
  g_object_set_data(static_cast<GObject *>(g_value_get_object(&params[0])), kDrawn, GINT_TO_POINTER(1));
  return TRUE;
}

void watch_drawing() {
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, on_native_map, nullptr, nullptr);
  g_signal_add_emission_hook(g_signal_lookup("render", GDK_TYPE_SURFACE), 0, on_surface_render, nullptr, nullptr);
}

gboolean on_xevent(GdkX11Display *, gpointer event, gpointer) {
  const XEvent &e = *static_cast<const XEvent *>(event);
  if (e.type != ConfigureNotify && e.type != PropertyNotify && e.type != ReparentNotify && e.type != MapNotify)
    return FALSE;
  for (auto &kv : windows())
    if (kv.second.placing && kv.second.window && x_window(kv.second.window) == e.xany.window) {
      XErrorsHeld held(e.xany.display);
      follow_placing(kv.second, e);
    }
  return FALSE;
}

}  // namespace

void read_monitors(void) {
  GListModel *list = gdk_display_get_monitors(gdk_display_get_default());
  std::vector<int> tops, lefts, heights, widths;
  for (guint i = 0; i < g_list_model_get_n_items(list); i++) {
    GdkMonitor *m = GDK_MONITOR(g_list_model_get_item(list, i));
    GdkRectangle r{};
    gdk_monitor_get_geometry(m, &r);
    // What the desktop leaves to windows (without its panels and docks).
    if (GDK_IS_X11_MONITOR(m)) gdk_x11_monitor_get_workarea(m, &r);
    g_object_unref(m);
    if (r.width <= 0 || r.height <= 0) continue;
    tops.push_back(r.y);
    lefts.push_back(r.x);
    heights.push_back(r.height);
    widths.push_back(r.width);
  }
  if (!tops.empty())
    cvi_set_monitors(static_cast<int>(tops.size()), tops.data(), lefts.data(), heights.data(), widths.data());
}

void attach_geometry(PanelWindow &w) {
  static bool following = false;
  GdkDisplay *display = gtk_widget_get_display(GTK_WIDGET(w.window));
  if (!following && GDK_IS_X11_DISPLAY(display)) g_signal_connect(display, "xevent", G_CALLBACK(on_xevent), nullptr);
  if (!following) watch_drawing();
  following = true;
  gpointer handle = GINT_TO_POINTER(w.panel);
  g_signal_connect(w.area, "resize", G_CALLBACK(on_area_resize), handle);
  g_signal_connect(w.window, "notify::maximized", G_CALLBACK(on_maximized), handle);
}

void sync_geometry(PanelWindow &w, const Panel &p, bool modal) {
  const bool sizable = !modal && panel_int(p, ATTR_SIZABLE) != 0;
  const int width = std::max(1, panel_int(p, ATTR_WIDTH)), height = std::max(1, panel_int(p, ATTR_HEIGHT));
  const bool resized = width != w.width || height != w.height;
  if (sizable != w.sizable || !w.window_made) {
    w.sizable = sizable;
    gtk_window_set_resizable(w.window, sizable);
    gtk_widget_set_hexpand(w.area, sizable);
    gtk_widget_set_vexpand(w.area, sizable);
  }
  if (resized || !w.window_made) {
    w.width = width;
    w.height = height;
    gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(w.area), width);
    gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(w.area), height);
    // A window the person sizes keeps no minimum of the panel's size.
    if (sizable) {
      gtk_widget_set_size_request(w.area, -1, -1);
      gtk_window_set_default_size(w.window, width, height + above_panel(w));
    } else {
      gtk_widget_set_size_request(w.area, width, height);
    }
  }
  w.window_made = true;
  const int zoom = stored_int(p, ATTR_WINDOW_ZOOM);
  if (zoom != w.zoom) {
    w.zoom = zoom;
    if (zoom == VAL_MAXIMIZE) gtk_window_maximize(w.window);
    else if (zoom == VAL_MINIMIZE) gtk_window_minimize(w.window);
    else if (gtk_window_is_maximized(w.window)) gtk_window_unmaximize(w.window);
  }
}

void place_window(PanelWindow &w, const Panel &p) {
  // The place the program gave, once the window is there to be moved.
  const int top = stored_int(p, ATTR_TOP), left = stored_int(p, ATTR_LEFT);
  if (!w.shown || (top == w.top && left == w.left)) return;
  w.top = top;
  w.left = left;
  if (w.zoom == VAL_NO_ZOOM) move_client(w, top, left);
}

bool area_on_screen(const PanelWindow &w, int *top, int *left) {
  int y = 0, x = 0;
  graphene_point_t at{0, 0}, out;
  if (!client_origin(w, &y, &x) || !gtk_widget_compute_point(w.area, GTK_WIDGET(w.window), &at, &out)) return false;
  *top = y + static_cast<int>(out.y);
  *left = x + static_cast<int>(out.x);
  return true;
}

// The root's child that holds a window: the window manager's frame around
// it, or the window itself without a manager; 0 when it is gone.
static Window frame_of(Display *d, Window own) {
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned int count = 0;
  for (Window at = own;;) {
    if (!XQueryTree(d, at, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root) return at;
    at = parent;
  }
}

// Whether our window (its frame) is the front one at a point of the screen.
static bool front_window_at(Display *d, unsigned long own, int screenY, int screenX) {
  own = frame_of(d, own);
  if (!own) return false;
  // The topmost mapped window of the root that covers the point.
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return false;
  unsigned long front = 0;
  for (unsigned int k = count; k-- > 0 && !front;) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[k], &a) || a.map_state != IsViewable || a.c_class == InputOnly) continue;
    if (screenX >= a.x && screenX < a.x + a.width + 2 * a.border_width && screenY >= a.y &&
        screenY < a.y + a.height + 2 * a.border_width)
      front = children[k];
  }
  if (children) XFree(children);
  return front == own;
}

bool frame_box_on_screen(const PanelWindow &w, int *top, int *left, int *height, int *width) {
  Display *d = x_display(w.window);
  const unsigned long xid = x_window(w.window);
  if (!d || !xid || !w.shown) return false;
  XErrorsHeld held(d);
  const Window frame = frame_of(d, xid);
  XWindowAttributes a;
  if (!frame || !XGetWindowAttributes(d, frame, &a)) return false;
  *top = a.y;
  *left = a.x;
  *height = a.height + 2 * a.border_width;
  *width = a.width + 2 * a.border_width;
  return true;
}

// The manager draws its title bar's buttons as small square windows of the
// frame above the client area; the close button is the rightmost of them,
// as on every desktop's title bar.
bool frame_close_on_screen(const PanelWindow &w, int *screenY, int *screenX) {
  Display *d = x_display(w.window);
  const unsigned long xid = x_window(w.window);
  int clientTop = 0, clientLeft = 0;
  if (!d || !xid || !client_origin(w, &clientTop, &clientLeft)) return false;
  XErrorsHeld held(d);
  const Window frame = frame_of(d, xid);
  if (!frame || frame == xid) return false;  // no manager, no title bar
  std::vector<Window> look{frame};
  bool found = false;
  int bestX = 0;
  while (!look.empty()) {
    const Window at = look.back();
    look.pop_back();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, at, &root, &parent, &children, &count)) continue;
    for (unsigned int k = 0; k < count; k++) {
      XWindowAttributes a;
      if (children[k] == xid || !XGetWindowAttributes(d, children[k], &a) || a.map_state != IsViewable) continue;
      look.push_back(children[k]);
      int x = 0, y = 0;
      Window child = 0;
      if (a.c_class == InputOnly || a.width != a.height || a.width < 6 ||
          !XTranslateCoordinates(d, children[k], DefaultRootWindow(d), 0, 0, &x, &y, &child) || y + a.height > clientTop)
        continue;
      if (!found || x > bestX) {
        found = true;
        bestX = x;
        *screenX = x + a.width / 2;
        *screenY = y + a.height / 2;
      }
    }
    if (children) XFree(children);
  }
  return found;
}

bool window_on_top_at(const PanelWindow &w, int screenY, int screenX) {
  Display *d = x_display(w.window);
  unsigned long own = x_window(w.window);
  if (!d || !own) return true;  // another window system: no way to ask
  // A window listed a moment ago may be gone when asked about (a menu or a
  // dialog closing): its error is no fault of ours.
  XErrorsHeld held(d);
  return front_window_at(d, own, screenY, screenX);
}

bool windows_over(const PanelWindow &w, std::vector<ScreenBox> *over) {
  Display *d = x_display(w.window);
  const unsigned long xid = x_window(w.window);
  if (!d || !xid) return false;
  XErrorsHeld held(d);
  const Window own = frame_of(d, xid);
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!own || !XQueryTree(d, root, &root, &parent, &children, &count)) return false;
  // The root's children from the bottom up: those after our frame lie over it.
  bool above = false;
  for (unsigned int k = 0; k < count; k++) {
    XWindowAttributes a;
    if (children[k] == own) {
      above = true;
    } else if (above && XGetWindowAttributes(d, children[k], &a) && a.map_state == IsViewable && a.c_class != InputOnly) {
      over->push_back({a.y, a.x, a.height + 2 * a.border_width, a.width + 2 * a.border_width});
    }
  }
  if (children) XFree(children);
  return above;
}

bool window_framed(GtkWindow *window) { return in_frame(window); }

bool pointer_on_widget(GtkWidget *widget) {
  int top = 0, left = 0, height = 0, width = 0;
  if (!widget_box_on_screen(widget, &top, &left, &height, &width)) return false;
  GdkDisplay *display = gtk_widget_get_display(widget);
  if (!GDK_IS_X11_DISPLAY(display)) return true;  // another window system: no way to ask
  Display *d = gdk_x11_display_get_xdisplay(display);
  XErrorsHeld held(d);
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask)) return false;
  return y >= top && y < top + height && x >= left && x < left + width;
}

bool widget_on_top_at(GtkWidget *widget, int screenY, int screenX, std::string *why) {
  GtkNative *native = gtk_widget_get_native(widget);
  GdkSurface *surface = native ? gtk_native_get_surface(native) : nullptr;
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return true;  // another window system: no way to ask
  const char *not_there = nullptr;
  if (!gdk_surface_get_mapped(surface)) {
    not_there = "its window is not shown yet";
  } else if (!g_object_get_data(G_OBJECT(surface), kDrawn)) {
    not_there = "its window has not drawn it yet";
  } else {
    Display *d = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    XErrorsHeld held(d);
    if (front_window_at(d, gdk_x11_surface_get_xid(surface), screenY, screenX)) return true;
    not_there = "another window lies over it";
  }
  if (why) *why = not_there;
  return false;
}

bool widget_laid_out(GtkWidget *widget) {
  return gtk_widget_get_mapped(widget) && gtk_widget_get_width(widget) > 0 && gtk_widget_get_height(widget) > 0;
}

bool widget_on_screen(GtkWidget *widget, int *screenY, int *screenX) {
  int top = 0, left = 0, height = 0, width = 0;
  if (!widget_box_on_screen(widget, &top, &left, &height, &width)) return false;
  *screenX = left + width / 2;
  *screenY = top + height / 2;
  return true;
}

bool widget_box_on_screen(GtkWidget *widget, int *top, int *left, int *height, int *width) {
  GtkNative *native = gtk_widget_get_native(widget);
  GdkSurface *surface = native ? gtk_native_get_surface(native) : nullptr;
  graphene_rect_t bounds;
  if (!surface || !GDK_IS_X11_SURFACE(surface) || !gtk_widget_compute_bounds(widget, GTK_WIDGET(native), &bounds))
    return false;
  Display *d = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  XErrorsHeld held(d);
  Window child = 0;
  int x = 0, y = 0;
  if (!XTranslateCoordinates(d, gdk_x11_surface_get_xid(surface), DefaultRootWindow(d), 0, 0, &x, &y, &child))
    return false;
  double tx = 0, ty = 0;
  gtk_native_get_surface_transform(native, &tx, &ty);
  *left = x + static_cast<int>(tx + bounds.origin.x);
  *top = y + static_cast<int>(ty + bounds.origin.y);
  *width = static_cast<int>(bounds.size.width);
  *height = static_cast<int>(bounds.size.height);
  return true;
}

// How long a window may take to reach its place before it counts as
// standing where the window manager left it (one that never answers).
const double kPlacingPatience = 20;

bool still_placing(PanelWindow &w) {
  if (!w.placing) return false;
  if (w.zoom != VAL_NO_ZOOM || at_place(w) || seconds_now() - w.placingSince > kPlacingPatience) w.placing = false;
  return w.placing;
}

bool window_position(int panel, int *top, int *left) {
  PanelWindow *w = window_of(panel);
  // Only read: the window stays where it is (where the person moved it),
  // and moves when the program next sets a place of its own.
  return w && client_origin(*w, top, left);
}

}  // namespace cvi::gtk
