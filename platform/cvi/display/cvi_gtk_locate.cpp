// Where things show on the screen, as a person looking at it finds them: a
// control inside each panel's visible part, not covered by another panel or
// window, on the screen; a list's row, a ring's item, a menu entry, a
// popup's button and field, a window's close button. What a person would do
// first is said as an act (the wheel turned over a panel's scroll bar), never
// done here: whoever plays the person does it, through the window system.
#include <algorithm>
#include <cmath>
#include <string>

#include "cvi_display.h"
#include "cvi_gtk.h"
#include "cvi_gtk_internal.h"
#include "cvi_list_geometry.h"
#include "cvi_scroll_bar.h"

namespace cvi::gtk {
namespace {

std::string name_of(const Panel &p) {
  return p.constantName.empty() ? "panel " + std::to_string(p.handle) : "panel " + p.constantName;
}

// What the windows show now, not at the next idle redraw.
void sync_now() {
  if (const DisplayHooks *d = display(); d && d->sync_now) d->sync_now();
}

// Where a panel's client area starts in its window's area, through its
// parents' places and scroll offsets, and the top-level panel around it.
const Panel *origin_in_window(const Panel &panel, int *top, int *left) {
  *top = 0, *left = 0;
  const Panel *q = &panel;
  while (q->parent) {
    const Panel *parent = find_panel(q->parent);
    if (!parent) return nullptr;
    *top += panel_int(*q, ATTR_TOP) - panel_int(*parent, ATTR_VSCROLL_OFFSET);
    *left += panel_int(*q, ATTR_LEFT) - panel_int(*parent, ATTR_HSCROLL_OFFSET);
    q = parent;
  }
  return q;
}

// Whether a point of a window's area lies on the screen.
bool on_a_monitor(int sy, int sx) {
  GListModel *monitors = gdk_display_get_monitors(gdk_display_get_default());
  for (guint i = 0; i < g_list_model_get_n_items(monitors); i++) {
    GdkMonitor *m = GDK_MONITOR(g_list_model_get_item(monitors, i));
    GdkRectangle r{};
    gdk_monitor_get_geometry(m, &r);
    g_object_unref(m);
    if (sx >= r.x && sx < r.x + r.width && sy >= r.y && sy < r.y + r.height) return true;
  }
  return false;
}

// The window that shows a top-level panel, if a person can see into it now
// (1 while it is on its way to its place).
int window_seen(const Panel &topLevel, PanelWindow **out, std::string *why) {
  PanelWindow *w = window_of(topLevel.handle);
  if (!w || !w->shown) return *why = "lies in a window that is not shown", -1;
  if (w->zoom == VAL_MINIMIZE) return *why = "lies in a minimised window", -1;
  if (!window_framed(w->window)) return *why = "lies in a window the window manager has not framed yet", 1;
  if (still_placing(*w)) return *why = "lies in a window still on its way to its place", 1;
  *out = w;
  return 0;
}

// A point of a window's area on the screen, in front of every window there.
int area_point_on_screen(PanelWindow &w, int y, int x, int *screenY, int *screenX, std::string *why) {
  int areaTop = 0, areaLeft = 0;
  if (!area_on_screen(w, &areaTop, &areaLeft)) return *why = "lies in a window the screen does not place", -1;
  const int sy = areaTop + y, sx = areaLeft + x;
  if (!on_a_monitor(sy, sx)) return *why = "lies outside the screen", -1;
  // A window over it may be on its way out (a popup just answered whose
  // frame the window manager has not taken away yet): a person waits for it.
  if (!window_on_top_at(w, sy, sx)) return *why = "is covered by another window", 1;
  *screenY = sy;
  *screenX = sx;
  return 0;
}

// The wheel a person turns over a panel's own scroll bar to scroll it by
// `pixels` along one axis (a notch is the display's 48 pixels). The bar
// must show first: if it does not, the panels around are scrolled to it.
int wheel_over_bar(const Panel &q, bool vertical, int pixels, CviScreenAct *act, std::string *why) {
  const PanelScrollBars bars = panel_scroll_bars(q);
  const int barY = vertical ? bars.visibleHeight / 2 : bars.visibleHeight + bars.size / 2;
  const int barX = vertical ? bars.visibleWidth + bars.size / 2 : bars.visibleWidth / 2;
  if (const Panel *parent = find_panel(q.parent)) {
    const int outer = scroll_toward(*parent, panel_int(q, ATTR_TOP) + barY, panel_int(q, ATTR_LEFT) + barX, 1, 1, act, why);
    if (outer != 0) return outer;
  }
  int top = 0, left = 0;
  const Panel *topLevel = origin_in_window(q, &top, &left);
  PanelWindow *w = nullptr;
  if (!topLevel) return *why = "lies on a panel whose parent is gone", -1;
  if (const int seen = window_seen(*topLevel, &w, why); seen != 0) return seen;
  int hitPanel = 0, hitControl = 0;
  if (hit_at(topLevel->handle, top + barY, left + barX, &hitPanel, &hitControl) || hitPanel != q.handle)
    return *why = "cannot be scrolled to: the scroll bar of " + name_of(q) + " does not show", -1;
  if (const int at = area_point_on_screen(*w, top + barY, left + barX, &act->y, &act->x, why); at != 0) return at;
  const int kPixelsPerNotch = 48;
  act->notches = (std::abs(pixels) + kPixelsPerNotch - 1) / kPixelsPerNotch * (pixels < 0 ? -1 : 1);
  act->sideways = !vertical;
  return 2;
}

}  // namespace

int scroll_toward(const Panel &panel, int top, int left, int height, int width, CviScreenAct *act, std::string *why) {
  for (const Panel *q = &panel; q;) {
    const PanelScrollBars bars = panel_scroll_bars(*q);
    for (bool vertical : {true, false}) {
      const int offset = panel_int(*q, vertical ? ATTR_VSCROLL_OFFSET : ATTR_HSCROLL_OFFSET);
      const int visible = vertical ? bars.visibleHeight : bars.visibleWidth;
      const int start = vertical ? top : left, size = std::min(vertical ? height : width, visible);
      if ((start >= offset && start + size <= offset + visible) || !(vertical ? bars.vertical : bars.horizontal))
        continue;
      const int wanted = std::clamp(start < offset ? start : start + size - visible, 0,
                                    scroll_bar_limit(vertical ? bars.rows : bars.columns));
      if (wanted != offset) return wheel_over_bar(*q, vertical, wanted - offset, act, why);
    }
    // Further out, only the part of the box this panel shows counts.
    const int shownTop = std::max(top - panel_int(*q, ATTR_VSCROLL_OFFSET), 0);
    const int shownLeft = std::max(left - panel_int(*q, ATTR_HSCROLL_OFFSET), 0);
    height = std::min(top - panel_int(*q, ATTR_VSCROLL_OFFSET) + height, bars.visibleHeight) - shownTop;
    width = std::min(left - panel_int(*q, ATTR_HSCROLL_OFFSET) + width, bars.visibleWidth) - shownLeft;
    if (height <= 0 || width <= 0 || !q->parent) return 0;
    top = shownTop + panel_int(*q, ATTR_TOP);
    left = shownLeft + panel_int(*q, ATTR_LEFT);
    q = find_panel(q->parent);
  }
  return 0;
}

GtkWindow *popup_window(void) {
  GtkWindow *newest = nullptr;
  GListModel *all = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(all); i++) {
    auto *window = static_cast<GtkWindow *>(g_list_model_get_item(all, i));
    bool panels = false;
    for (auto &kv : windows()) panels = panels || kv.second.window == window;
    if (!panels && gtk_widget_get_mapped(GTK_WIDGET(window))) newest = window;
    g_object_unref(window);
  }
  return newest;
}

GtkWidget *open_ring_list(void) {
  for (auto &kv : windows())
    for (GtkWidget *c = gtk_widget_get_first_child(kv.second.area); c; c = gtk_widget_get_next_sibling(c))
      if (GTK_IS_POPOVER(c) && gtk_widget_get_mapped(c)) return c;
  return nullptr;
}

}  // namespace cvi::gtk

using namespace cvi;
using namespace cvi::gtk;

namespace {

// A widget's centre on the screen once its surface shows it in front.
int widget_point(GtkWidget *widget, int *screenY, int *screenX, std::string *why) {
  if (!widget_laid_out(widget)) return *why = "does not show yet (its window is being laid out)", 1;
  if (!widget_on_screen(widget, screenY, screenX)) return *why = "does not lie on the screen", -1;
  std::string under;
  if (!widget_on_top_at(widget, *screenY, *screenX, &under)) return *why = "does not show: " + under, 1;
  return 0;
}

// The text a person reads on a button (its label without the access key's mark).
std::string button_text(GtkWidget *button) {
  const char *label = GTK_IS_BUTTON(button) ? gtk_button_get_label(GTK_BUTTON(button)) : nullptr;
  std::string text = label ? label : "";
  if (text.empty())
    for (GtkWidget *c = gtk_widget_get_first_child(button); c && text.empty(); c = gtk_widget_get_first_child(c))
      if (GTK_IS_LABEL(c)) text = gtk_label_get_text(GTK_LABEL(c));
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '_' && i + 1 < text.size() && gtk_button_get_use_underline(GTK_BUTTON(button))) i++;
    out += text[i];
  }
  return out;
}

// Every mapped widget under a root, depth first.
template <typename Each>
void each_shown(GtkWidget *root, Each each) {
  for (GtkWidget *c = gtk_widget_get_first_child(root); c; c = gtk_widget_get_next_sibling(c)) {
    if (!gtk_widget_get_mapped(c)) continue;
    each(c);
    each_shown(c, each);
  }
}

// The file chooser a popup window holds, or null.
GtkFileChooser *chooser_of(GtkWindow *popup) {
  auto *chooser = static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(popup), "pq-file-chooser"));
  return chooser ? GTK_FILE_CHOOSER(chooser) : nullptr;
}

// The button of a popup window that gives an answer: the run-time's message
// windows mark each with its answer; a chooser's window names its accepting
// button (1) and its cancel (0), whatever their labels in its mode.
GtkWidget *answer_button(GtkWindow *popup, int answer) {
  if (chooser_of(popup))
    return static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(popup), answer ? "pq-accept" : "pq-cancel"));
  GtkWidget *found = nullptr;
  each_shown(GTK_WIDGET(popup), [&](GtkWidget *w) {
    if (!found && GTK_IS_BUTTON(w) && g_object_get_data(G_OBJECT(w), "pq-button") &&
        GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "pq-button")) == answer)
      found = w;
  });
  // A button marked 0 carries no data: it is the one without a mark.
  if (!found && answer == 0)
    each_shown(GTK_WIDGET(popup), [&](GtkWidget *w) {
      if (!found && GTK_IS_BUTTON(w) && !g_object_get_data(G_OBJECT(w), "pq-button") && !button_text(w).empty()) found = w;
    });
  return found;
}

// The field a person types into: a shown, editable text that is no search entry.
GtkWidget *popup_field(GtkWindow *popup) {
  GtkWidget *found = nullptr;
  each_shown(GTK_WIDGET(popup), [&](GtkWidget *w) {
    if (!found && GTK_IS_TEXT(w) && gtk_editable_get_editable(GTK_EDITABLE(w)) &&
        !gtk_widget_get_ancestor(w, GTK_TYPE_SEARCH_ENTRY))
      found = w;
  });
  return found;
}

// The folder a file chooser shows.
std::string chooser_folder(GtkWindow *popup) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GFile *folder = gtk_file_chooser_get_current_folder(chooser_of(popup));
  G_GNUC_END_IGNORE_DEPRECATIONS
  char *path = folder ? g_file_get_path(folder) : nullptr;
  std::string said = path ? path : "";
  g_free(path);
  if (folder) g_object_unref(folder);
  return said;
}

// What a popup shows, in a few words: its texts, buttons and field; a
// chooser (whose places and files say little) its field, buttons and folder.
std::string popup_said(GtkWindow *popup) {
  std::string said;
  auto add = [&said](const std::string &text) {
    if (!text.empty()) said += (said.empty() ? "" : " ") + text;
  };
  if (!chooser_of(popup)) {
    each_shown(GTK_WIDGET(popup), [&](GtkWidget *w) {
      if (GTK_IS_LABEL(w) && !gtk_widget_get_ancestor(w, GTK_TYPE_BUTTON)) add(gtk_label_get_text(GTK_LABEL(w)));
      else if (GTK_IS_BUTTON(w) && !button_text(w).empty()) add("[" + button_text(w) + "]");
      else if (GTK_IS_TEXT(w)) add("field \"" + std::string(gtk_editable_get_text(GTK_EDITABLE(w))) + "\"");
    });
    return said;
  }
  if (GtkWidget *field = popup_field(popup)) add("field \"" + std::string(gtk_editable_get_text(GTK_EDITABLE(field))) + "\"");
  for (int answer : {1, 0})
    if (GtkWidget *b = answer_button(popup, answer)) add("[" + button_text(b) + "]");
  add("in the folder \"" + chooser_folder(popup) + "\"");
  return said;
}

// A popup window is there to be used once it stands at the place the
// window manager gave it, framed, drawn and in front.
bool popup_stands(GtkWindow *popup, std::string *why) {
  int y = 0, x = 0;
  if (!window_framed(popup)) return *why = "is not framed by the window manager", false;
  if (!widget_on_screen(GTK_WIDGET(popup), &y, &x)) return *why = "does not lie on the screen", false;
  std::string under;
  if (!widget_on_top_at(GTK_WIDGET(popup), y, x, &under)) return *why = "does not show: " + under, false;
  return true;
}

}  // namespace

int cvi_gtk_control_on_screen(int panel, int control, int *screenY, int *screenX, std::string *why,
                              CviScreenAct *scroll) {
  sync_now();
  Panel *p = find_panel(panel);
  Ctrl *c = find_ctrl(panel, control);
  if (!p || !c) return *why = "does not exist", -1;
  if (!int_attr(*c, ATTR_VISIBLE)) return *why = "is hidden", -1;
  const int height = int_attr(*c, ATTR_HEIGHT), width = int_attr(*c, ATTR_WIDTH);
  if (height <= 0 || width <= 0) return *why = "has no size", -1;
  int top = int_attr(*c, ATTR_TOP), left = int_attr(*c, ATTR_LEFT);
  // A person scrolls a scrolling panel to what they look for.
  if (scroll) {
    for (Panel *q = p; q; q = find_panel(q->parent))
      if (!q->visible) return *why = "lies on " + name_of(*q) + ", which is hidden", -1;
    if (const int scrolls = scroll_toward(*p, top, left, height, width, scroll, why); scrolls != 0) return scrolls;
  }
  // The control's box, then each panel's box it lies in, in the coordinates
  // of the panel around it; each panel shows only its visible part.
  int boxHeight = height, boxWidth = width;
  Panel *q = p;
  for (;;) {
    if (!q->visible) return *why = "lies on " + name_of(*q) + ", which is hidden", -1;
    const PanelScrollBars bars = panel_scroll_bars(*q);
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
  PanelWindow *w = nullptr;
  if (const int seen = window_seen(*q, &w, why); seen != 0) return seen;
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
  return area_point_on_screen(*w, y, x, screenY, screenX, why);
}

int cvi_gtk_list_item_on_screen(int panel, int control, int index, int *screenY, int *screenX, CviScreenAct *act,
                                std::string *why) {
  int centreY = 0, centreX = 0;
  if (const int found = cvi_gtk_control_on_screen(panel, control, &centreY, &centreX, why, act); found != 0)
    return found;
  const Ctrl *c = find_ctrl(panel, control);
  const ListGeometry g = list_geometry(*c);
  if (index < 0 || index >= g.count) return *why = "has no row " + std::to_string(index), -1;
  // From the control's centre to the row's (or to the bar beside the thumb).
  const int controlTop = centreY - g.height / 2, controlLeft = centreX - g.width / 2;
  if (index >= g.first && index < g.first + g.rows) {
    *screenY = controlTop + kListFirstRowOffset + (index - g.first) * kListRowHeight + kListRowHeight / 2;
    *screenX = controlLeft + (g.width - g.bar) / 2;
    return 0;
  }
  if (!g.bar) return *why = "does not show its row " + std::to_string(index), -1;
  // A press on the bar beside the thumb pages toward the row.
  const double thumbEnd = g.thumbTop + g.thumbLength;
  act->y = controlTop + static_cast<int>(index < g.first ? g.thumbTop / 2 : thumbEnd + (g.height - thumbEnd) / 2);
  act->x = controlLeft + g.width - g.bar / 2;
  act->notches = 0;
  return 2;
}

int cvi_gtk_ring_item_on_screen(const std::string &label, int *screenY, int *screenX, std::string *why) {
  GtkWidget *list = open_ring_list();
  if (!list) return *why = "does not show (no list of items is open)", 1;
  GtkWidget *found = nullptr;
  std::string shown;
  each_shown(list, [&](GtkWidget *w) {
    if (!GTK_IS_BUTTON(w)) return;
    const std::string text = button_text(w);
    shown += (shown.empty() ? "\"" : ", \"") + text + "\"";
    if (!found && text == utf8(label)) found = w;
  });
  if (!found) return *why = "does not show (the list shows " + shown + ")", 1;
  return widget_point(found, screenY, screenX, why);
}

int cvi_gtk_menu_entry_on_screen(int panel, const std::string &label, size_t depth, int *screenY, int *screenX,
                                 std::string *why, CviScreenAct *scroll) {
  return menu_entry_on_screen(panel, label, depth, screenY, screenX, why, scroll);
}

int cvi_gtk_close_button_on_screen(int panel, int *screenY, int *screenX, std::string *why) {
  sync_now();
  const Panel *p = find_panel(panel);
  if (!p) return *why = "does not exist", -1;
  if (p->parent) return *why = "is a window inside another, without a title bar of the window manager's", -1;
  PanelWindow *w = nullptr;
  if (const int seen = window_seen(*p, &w, why); seen != 0) return seen;
  if (!frame_close_on_screen(*w, screenY, screenX)) return *why = "has no close button on a title bar", -1;
  if (!on_a_monitor(*screenY, *screenX)) return *why = "has its close button outside the screen", -1;
  if (!window_on_top_at(*w, *screenY, *screenX)) return *why = "has its close button covered by another window", 1;
  return 0;
}

int cvi_gtk_panel_box_on_screen(int panel, int *top, int *left, int *height, int *width, std::string *why) {
  sync_now();
  const Panel *p = find_panel(panel);
  if (!p) return *why = "does not exist", -1;
  int y = 0, x = 0;
  const Panel *topLevel = origin_in_window(*p, &y, &x);
  if (!topLevel) return *why = "lies on a panel whose parent is gone", -1;
  for (const Panel *q = p; q; q = find_panel(q->parent))
    if (!q->visible) return *why = "lies on " + name_of(*q) + ", which is hidden", -1;
  PanelWindow *w = nullptr;
  if (const int seen = window_seen(*topLevel, &w, why); seen != 0) return seen;
  if (!p->parent) {
    if (!frame_box_on_screen(*w, top, left, height, width)) return *why = "lies in a window the screen does not place", -1;
    return 0;
  }
  // A child panel: the part of it its parents show.
  int areaTop = 0, areaLeft = 0;
  if (!area_on_screen(*w, &areaTop, &areaLeft)) return *why = "lies in a window the screen does not place", -1;
  int bottom = y + panel_int(*p, ATTR_HEIGHT), right = x + panel_int(*p, ATTR_WIDTH);
  for (const Panel *q = find_panel(p->parent); q; q = find_panel(q->parent)) {
    int qy = 0, qx = 0;
    origin_in_window(*q, &qy, &qx);
    const PanelScrollBars bars = panel_scroll_bars(*q);
    y = std::max(y, qy), x = std::max(x, qx);
    bottom = std::min(bottom, qy + bars.visibleHeight), right = std::min(right, qx + bars.visibleWidth);
  }
  if (bottom <= y || right <= x) return *why = "lies outside the visible part of its window", -1;
  *top = areaTop + y, *left = areaLeft + x, *height = bottom - y, *width = right - x;
  return 0;
}

int cvi_gtk_popup_on_screen(CviPopupOnScreen *popup, std::string *why) {
  GtkWindow *window = popup_window();
  if (!window) return 0;
  // Each window its own number: a popup made after another one closed may
  // take the place in memory the closed one had.
  static unsigned long shownSoFar = 0;
  if (!g_object_get_data(G_OBJECT(window), "pq-popup-number"))
    g_object_set_data(G_OBJECT(window), "pq-popup-number", reinterpret_cast<gpointer>(++shownSoFar));
  popup->id = reinterpret_cast<unsigned long>(g_object_get_data(G_OBJECT(window), "pq-popup-number"));
  const char *title = gtk_window_get_title(window);
  popup->title = cp1252(title ? title : "");
  if (!popup_stands(window, why)) return 2;
  popup->fileChooser = chooser_of(window) != nullptr;
  popup->folder = popup->fileChooser ? cp1252(chooser_folder(window).c_str()) : "";
  popup->defaultAnswer = 0;
  GtkWidget *enter = gtk_window_get_default_widget(window);
  if (!popup->fileChooser && enter && g_object_get_data(G_OBJECT(enter), "pq-button"))
    popup->defaultAnswer = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(enter), "pq-button"));
  popup->said = cp1252(popup_said(window).c_str());
  return 1;
}

int cvi_gtk_popup_button_on_screen(int answer, int *screenY, int *screenX, std::string *label, std::string *why) {
  GtkWindow *window = popup_window();
  if (!window) return *why = "no popup shows", -1;
  GtkWidget *button = answer_button(window, answer);
  if (!button) return *why = "the popup has no button that answers " + std::to_string(answer), -1;
  *label = cp1252(button_text(button).c_str());
  if (!gtk_widget_is_sensitive(button)) return *why = "its button \"" + *label + "\" is dimmed", 1;
  return widget_point(button, screenY, screenX, why);
}

int cvi_gtk_popup_field_on_screen(int *screenY, int *screenX, std::string *why) {
  GtkWindow *window = popup_window();
  if (!window) return *why = "no popup shows", -1;
  GtkWidget *field = popup_field(window);
  if (!field) return *why = "the popup shows no field to type into", 1;
  return widget_point(field, screenY, screenX, why);
}

std::string cvi_gtk_popup_field_text(void) {
  GtkWindow *window = popup_window();
  GtkWidget *field = window ? popup_field(window) : nullptr;
  return field ? cp1252(gtk_editable_get_text(GTK_EDITABLE(field))) : "";
}

int cvi_gtk_popup_field_suggests(void) {
  GtkWindow *window = popup_window();
  GtkWidget *field = window ? popup_field(window) : nullptr;
  GtkWidget *entry = field ? gtk_widget_get_ancestor(field, GTK_TYPE_ENTRY) : nullptr;
  int shows = 0;
  if (entry)
    each_shown(entry, [&](GtkWidget *w) { shows = shows || GTK_IS_POPOVER(w); });
  return shows;
}

int cvi_gtk_popup_keys_go_to(void) {
  GtkWindow *window = popup_window();
  if (!window || !gtk_window_is_active(window)) return 0;
  GtkWidget *field = popup_field(window);
  return field && gtk_widget_has_focus(field) ? 2 : 1;
}

int cvi_gtk_popup_field_all_selected(void) {
  GtkWindow *window = popup_window();
  GtkWidget *field = window ? popup_field(window) : nullptr;
  if (!field) return 0;
  const int length = g_utf8_strlen(gtk_editable_get_text(GTK_EDITABLE(field)), -1);
  int start = 0, end = 0;
  gtk_editable_get_selection_bounds(GTK_EDITABLE(field), &start, &end);
  return length == 0 || (std::min(start, end) == 0 && std::max(start, end) == length);
}

int cvi_gtk_menu_open(void) { return menu_open(); }

std::vector<CviShownMenuEntry> cvi_gtk_open_menu_entries(int panel) { return open_menu_entries(panel); }

bool cvi_gtk_open_menu_box(int panel, int *top, int *height) {
  GtkWidget *menu = open_menu(panel);
  // What shows of it: its contents, not the margin its shadow may take.
  GtkWidget *shown = menu ? gtk_widget_get_first_child(menu) : nullptr;
  while (shown && std::string(gtk_widget_get_css_name(shown)) != "contents") shown = gtk_widget_get_next_sibling(shown);
  int left = 0, width = 0;
  return shown && widget_box_on_screen(shown, top, &left, height, &width);
}

std::string cvi_gtk_menu_opened_by_itself(void) { return menu_opened_by_itself(); }

int cvi_gtk_window_placing(int panel) {
  PanelWindow *w = window_of(panel);
  return w && still_placing(*w);
}
