// Windows of the top-level panels, kept in step with the model after every
// pump, and the model's loop run on GTK's main context. A cheap fingerprint
// of the model decides whether anything changed: an idle program (timers
// that only read) redraws nothing.
#include "cvi_gtk.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cvi_display.h"
#include "cvi_draw.h"
#include "cvi_gtk_internal.h"
#include "cvi_metrics.h"
#include "cvi_render_internal.h"
#include "cvi_input.h"
#include "cvi_text_convert.h"

namespace cvi::gtk {

std::map<int, PanelWindow> &windows() {
  static std::map<int, PanelWindow> all;
  return all;
}

PanelWindow *window_of(int panel) {
  auto it = windows().find(panel);
  return it == windows().end() ? nullptr : &it->second;
}

int panel_int(const Panel &p, int attribute) {
  Value v;
  panel_attr_get(p, attribute, &v);
  return static_cast<int>(v.asInt());
}

int int_attr(const Ctrl &c, int attribute) {
  Value v;
  attr_get(c, attribute, &v);
  return static_cast<int>(v.asInt());
}

std::string utf8(const std::string &text) { return cp1252_to_utf8(text); }

// Characters outside Windows-1252's Latin-1 part become "?".
std::string cp1252(const char *text) {
  std::string out;
  for (const char *s = text; s && *s;) {
    gunichar ch = g_utf8_get_char_validated(s, -1);
    if (ch == static_cast<gunichar>(-1) || ch == static_cast<gunichar>(-2)) break;
    out += ch < 256 ? static_cast<char>(ch) : '?';
    s = g_utf8_next_char(s);
  }
  return out;
}

namespace {

bool g_started = false;
unsigned long long g_lastPrint = 0;
bool g_syncing = false;

// ---- Fingerprint of what the windows show -----------------------------------------------

struct Hash {
  unsigned long long h = 1469598103934665603ull;
  void bytes(const void *p, size_t n) {
    const unsigned char *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 1099511628211ull;
  }
  void num(long long v) { bytes(&v, sizeof v); }
  void text(const std::string &s) {
    num(static_cast<long long>(s.size()));
    bytes(s.data(), s.size());
  }
  void value(const Value &v) {
    num(v.kind);
    switch (v.kind) {
      case Value::Int: num(v.i); break;
      case Value::Double: bytes(&v.d, sizeof v.d); break;
      case Value::Text: text(v.s); break;
      case Value::Ptr: num(reinterpret_cast<long long>(v.p)); break;
      default: break;
    }
  }
};

void hash_panel(Hash &h, const Panel &p) {
  h.num(p.handle);
  h.num(p.visible);
  h.num(p.zOrder);
  h.num(p.activeCtrl);
  for (const auto &a : p.attrs) h.num(a.first), h.value(a.second);
  for (int id : p.ctrlZOrder) h.num(id);
  for (const auto &ck : p.ctrls) {
    const Ctrl &c = *ck.second;
    if (c.style == CTRL_TIMER) continue;  // a timer's ticks show nothing
    h.num(c.id);
    h.value(c.value);
    h.num(c.index);
    h.text(c.numericEdit);
    for (const auto &a : c.attrs) h.num(a.first), h.value(a.second);
    for (const ListItem &it : c.items) h.text(it.label), h.num(it.checked);
    for (const std::string &line : c.lines) h.text(line);
  }
  for (int child : p.children)
    if (const Panel *c = find_panel(child); c && c->visible) hash_panel(h, *c);
  if (const MenuBar *mb = find_menu_bar(p.menuBar)) {
    h.num(mb->handle);
    for (const auto &m : mb->menus) h.num(m.first), h.text(m.second.name), h.num(m.second.dimmed);
    for (const auto &it : mb->items)
      h.num(it.first), h.text(it.second.name), h.num(it.second.dimmed), h.num(it.second.checked), h.num(it.second.subMenu);
  }
}

// What the windows show: the visible top-level panels with their visible
// children; hidden panels show nothing, so they change nothing.
unsigned long long fingerprint() {
  State &s = state();
  Hash h;
  h.num(static_cast<long long>(extension_revision()));
  h.num(s.activePanel);
  h.num(s.waitCursor);
  for (int p : s.popupStack) h.num(p);
  for (const auto &kv : s.panels) {
    const Panel &p = *kv.second;
    if (p.parent != 0) continue;
    h.num(p.handle);
    h.num(p.visible);
    if (p.visible) hash_panel(h, p);
  }
  return h.h;
}

// Where the display writes the model's own PNG of each window it draws, so a
// test can hold the screen against it (PQ_DISPLAY_MODEL_DIR).
void write_model_png(const Panel &p, cairo_surface_t *image) {
  const char *dir = std::getenv("PQ_DISPLAY_MODEL_DIR");
  if (!dir || !*dir) return;
  std::string name = p.constantName.empty() ? "panel" + std::to_string(p.handle) : p.constantName;
  cairo_surface_write_to_png(image, (std::string(dir) + "/" + name + ".png").c_str());
}

void draw_area(GtkDrawingArea *, cairo_t *cr, int, int, gpointer data) {
  int handle = GPOINTER_TO_INT(data);
  Panel *p = find_panel(handle);
  if (!p) return;
  // The same image the PNG renderer writes, so the screen equals the file.
  if (PanelWindow *w = window_of(handle)) w->drawnUpTo = w->drawsAsked;
  cairo_surface_t *image = render_panel_image(*p);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  write_model_png(*p, image);
  cairo_surface_destroy(image);
}

unsigned long g_closesTaken = 0;

gboolean on_close_request(GtkWindow *, gpointer data) {
  g_closesTaken++;
  int handle = GPOINTER_TO_INT(data);
  // The model decides: the panel's callback sees the close event.
  if (find_panel(handle)) cvi_input_close(handle);
  return TRUE;
}

void on_active_changed(GObject *object, GParamSpec *, gpointer data) {
  int handle = GPOINTER_TO_INT(data);
  if (g_syncing || !gtk_window_is_active(GTK_WINDOW(object)) || !find_panel(handle)) return;
  if (state().activePanel != handle && panel_accepts_user_input(handle)) cvi_input_activate_panel(handle);
}

PanelWindow &make_window(const Panel &p) {
  PanelWindow &w = windows()[p.handle];
  w.panel = p.handle;
  w.window = GTK_WINDOW(gtk_window_new());
  g_object_ref_sink(w.window);
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  w.area = gtk_drawing_area_new();
  gtk_widget_set_focusable(w.area, TRUE);
  gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(w.area), draw_area, GINT_TO_POINTER(p.handle), nullptr);
  w.overlay = gtk_overlay_new();
  gtk_overlay_set_child(GTK_OVERLAY(w.overlay), w.area);
  gtk_box_append(GTK_BOX(box), w.overlay);
  gtk_window_set_child(w.window, box);
  g_signal_connect(w.window, "close-request", G_CALLBACK(on_close_request), GINT_TO_POINTER(p.handle));
  g_signal_connect(w.window, "notify::is-active", G_CALLBACK(on_active_changed), GINT_TO_POINTER(p.handle));
  attach_input(w);
  attach_geometry(w);
  return w;
}

void destroy_window(PanelWindow &w) {
  forget_menus(w);
  gtk_window_destroy(w.window);
  g_object_unref(w.window);
}

int main_window_panel() {
  for (const auto &kv : state().panels)
    if (kv.second->parent == 0 && kv.second->visible && !kv.second->discarding) return kv.first;
  return 0;
}

void update_window(PanelWindow &w, const Panel &p) {
  Value t;
  panel_attr_get(p, ATTR_TITLE, &t);
  std::string title = utf8(t.asText());
  if (title != w.title) {
    w.title = title;
    gtk_window_set_title(w.window, title.c_str());
  }
  // A panel without a title bar (a splash screen, a tip) is a window the
  // manager frames not at all: no empty caption with its buttons.
  Value titled;
  panel_attr_get(p, ATTR_TITLEBAR_VISIBLE, &titled);
  if ((titled.asInt() != 0) != w.decorated) {
    w.decorated = titled.asInt() != 0;
    gtk_window_set_decorated(w.window, w.decorated);
  }
  sync_menu_bar(w, p);
  auto &stack = state().popupStack;
  bool modal = std::find(stack.begin(), stack.end(), p.handle) != stack.end();
  if (modal != w.modal) {
    w.modal = modal;
    gtk_window_set_modal(w.window, modal);
  }
  sync_geometry(w, p, modal);
  int owner = main_window_panel();
  if (owner && owner != p.handle)
    if (PanelWindow *o = window_of(owner)) gtk_window_set_transient_for(w.window, o->window);
  if (p.visible && !w.shown) {
    gtk_window_present(w.window);
    w.shown = true;
    // Mapped now, not when the program next waits for events.
    gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(w.window)));
  } else if (!p.visible && w.shown) {
    gtk_widget_set_visible(GTK_WIDGET(w.window), FALSE);
    w.shown = false;
    // Gone now: a program that hides a panel and then works for a while
    // leaves no frame of it on the screen.
    gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(w.window)));
  }
  place_window(w, p);
  w.drawsAsked++;
  gtk_widget_queue_draw(w.area);
}

// The program's wait cursor over its windows, set at once: the program
// sets it before work that holds its loop, which draws nothing meanwhile.
void show_wait_cursor(bool wait) {
  static bool shown = false;
  if (wait == shown) return;
  shown = wait;
  GdkCursor *cursor = wait ? gdk_cursor_new_from_name("wait", nullptr) : nullptr;
  GdkDisplay *display = nullptr;
  for (auto &kv : windows()) {
    if (GdkSurface *surface = gtk_native_get_surface(GTK_NATIVE(kv.second.window))) {
      gdk_surface_set_cursor(surface, cursor);
      display = gdk_surface_get_display(surface);
    }
  }
  if (cursor) g_object_unref(cursor);
  if (display) gdk_display_flush(display);
}

void sync_now() {
  State &s = state();
  // Windows whose panel went away, or became a child, close.
  for (auto it = windows().begin(); it != windows().end();) {
    Panel *p = find_panel(it->first);
    if (!p || p->parent != 0) {
      destroy_window(it->second);
      it = windows().erase(it);
    } else {
      ++it;
    }
  }
  for (const auto &kv : s.panels) {
    const Panel &p = *kv.second;
    if (p.parent != 0) continue;
    PanelWindow *w = window_of(p.handle);
    if (!w) {
      if (!p.visible) continue;
      w = &make_window(p);
    }
    update_window(*w, p);
  }
  show_wait_cursor(s.waitCursor != 0);
  // The model's active panel comes to the front when the program makes it so.
  static int lastActive = 0;
  if (s.activePanel != lastActive) {
    lastActive = s.activePanel;
    if (PanelWindow *w = window_of(s.activePanel); w && w->shown) gtk_window_present(w->window);
  }
}

double seconds_now() { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

// While only timers tick, the model is compared at most this often: an idle
// program with fast timers (the tool tips' 0.1 s) then costs next to nothing.
const double kIdleSyncPeriod = 0.2;
bool g_inputSeen = false, g_syncPending = false;
double g_lastSync = 0;

void compare_and_sync() {
  g_syncPending = false;
  g_inputSeen = false;
  g_lastSync = seconds_now();
  unsigned long long print = fingerprint();
  if (print == g_lastPrint) return;
  g_syncing = true;
  sync_now();
  g_syncing = false;
  g_lastPrint = fingerprint();
}

void sync() {
  if (g_syncing) return;
  if (!g_inputSeen && seconds_now() - g_lastSync < kIdleSyncPeriod) {
    g_syncPending = true;
    return;
  }
  compare_and_sync();
}

void sync_now_hook() {
  if (!g_syncing) compare_and_sync();
}

void pump() {
  GMainContext *ctx = g_main_context_default();
  // Bounded, so a flood of input cannot keep the model from its own queue.
  for (int i = 0; i < 1000 && g_main_context_pending(ctx); i++)
    if (g_main_context_iteration(ctx, FALSE)) g_inputSeen = true;
}

gboolean wake(gpointer flag) {
  *static_cast<bool *>(flag) = true;
  return G_SOURCE_REMOVE;
}

void wait(double seconds) {
  GMainContext *ctx = g_main_context_default();
  bool woke = false;
  guint timer = 0;
  if (g_syncPending) seconds = std::min(seconds, kIdleSyncPeriod);
  // Timers due within a few milliseconds of each other tick in one wake-up.
  const double kCoalesce = 0.01;
  if (seconds < 1e6) timer = g_timeout_add(static_cast<guint>((seconds + kCoalesce) * 1000.0), wake, &woke);
  if (g_main_context_iteration(ctx, TRUE) && !woke) g_inputSeen = true;
  if (timer && !woke) g_source_remove(timer);
  if (g_syncPending) sync();
}

bool popup(const PopupRecord &shown, PopupAnswer *answer) {
  sync();
  if (shown.kind == "menu") {
    answer->button = run_popup_menu(shown);
    return true;
  }
  return run_popup(shown, answer);
}

const DisplayHooks kHooks = [] {
  DisplayHooks h;
  h.pump = pump;
  h.wait = wait;
  h.sync = sync;
  h.sync_now = sync_now_hook;
  h.popup = popup;
  h.window_position = window_position;
  h.wake = [] { g_main_context_wakeup(g_main_context_default()); };
  return h;
}();

}  // namespace

void wait_until(const bool *done) {
  GMainContext *ctx = g_main_context_default();
  while (!*done) g_main_context_iteration(ctx, TRUE);
}

}  // namespace cvi::gtk

using namespace cvi::gtk;

int cvi_gtk_display_wanted(void) {
  const char *headless = std::getenv("PQ_HEADLESS");
  if (headless && *headless) return 0;
  const char *x = std::getenv("DISPLAY"), *wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

// Texts measured as the windows draw them: a field sized by its text's
// width (the status line's) then holds it on the screen too.
static int screen_text_width(const char *text, const char *typeface, int pointSize, int bold) {
  static cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  static cairo_t *cr = cairo_create(surface);
  return static_cast<int>(std::ceil(cvi::measure_text(cr, text, cvi::font_family(typeface), pointSize, bold != 0)));
}

int cvi_gtk_start(void) {
  if (g_started) return 0;
  // The panels are cairo pictures already: GL buys nothing and, where it is
  // software GL (a server without a graphics card), costs start-up time and
  // CPU on every redraw. A person's own choice stands.
  g_setenv("GSK_RENDERER", "cairo", FALSE);
  // GDK opens a GL context at start-up even when nothing draws with it: on
  // software GL that is a pool of render threads and a second of CPU.
  const char *renderer = g_getenv("GSK_RENDERER");
  if (renderer && std::strcmp(renderer, "cairo") == 0 && !g_getenv("GDK_DEBUG"))
    g_setenv("GDK_DEBUG", "gl-disable", FALSE);
  if (!gtk_init_check()) return cvi::fail(UIENoDisplay, "no window system can be opened; staying headless");
  g_started = true;
  g_lastPrint = 0;
  read_monitors();
  count_input_events(gdk_display_get_default());
  if (const char *limit = std::getenv("PQ_DISPLAY_POPUP_LIMIT"); limit && std::atof(limit) > 0)
    cvi_gtk_set_popup_limit(std::atof(limit), nullptr);
  cvi::set_display(&kHooks);
  cvi_set_text_width(screen_text_width);
  return 0;
}

void cvi_gtk_stop(void) {
  if (!g_started) return;
  cvi_set_text_width(nullptr);
  cvi::set_display(nullptr);
  for (auto &kv : windows()) destroy_window(kv.second);
  windows().clear();
  pump();
  g_started = false;
}

void cvi_gtk_settle(void) {
  if (!g_started) return;
  sync_now_hook();
  pump();
}

void cvi_gtk_take_input(void) {
  if (!g_started) return;
  gdk_display_sync(gdk_display_get_default());
  pump();
}

unsigned long cvi_gtk_closes_taken(void) { return g_closesTaken; }

int cvi_gtk_windows_drawn(void) {
  // A change the windows have not been given yet (its sync put off while
  // only timers tick) is not drawn either.
  if (g_started && fingerprint() != g_lastPrint) return 0;
  for (auto &kv : windows())
    if (kv.second.shown && gtk_widget_get_mapped(kv.second.area) && kv.second.drawnUpTo != kv.second.drawsAsked) return 0;
  return 1;
}

void *cvi_gtk_window_of(int panel) {
  PanelWindow *w = window_of(panel);
  return w ? w->window : nullptr;
}

int cvi_gtk_panel_origin(int panel, int *top, int *left) {
  using cvi::find_panel;
  using cvi::Panel;
  int y = 0, x = 0;
  const Panel *p = find_panel(panel);
  // Up to the top-level panel, each child placed in its parent's scrolled client area.
  for (; p && p->parent; p = find_panel(p->parent)) {
    const Panel *parent = find_panel(p->parent);
    if (!parent) return -1;
    y += panel_int(*p, ATTR_TOP) - panel_int(*parent, ATTR_VSCROLL_OFFSET);
    x += panel_int(*p, ATTR_LEFT) - panel_int(*parent, ATTR_HSCROLL_OFFSET);
  }
  PanelWindow *w = p ? window_of(p->handle) : nullptr;
  if (!w || !w->shown) return -1;
  graphene_point_t at{0, 0}, out;
  if (!gtk_widget_compute_point(w->area, GTK_WIDGET(w->window), &at, &out)) return -1;
  if (top) *top = y + static_cast<int>(out.y);
  if (left) *left = x + static_cast<int>(out.x);
  return 0;
}
