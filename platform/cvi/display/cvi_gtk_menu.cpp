// A panel's menu bar as GTK menus: one action per item, dimmed items
// disabled, items the program checks shown with their check mark. A press
// on the bar opens it as the user does (its dimmer runs, once), so what the
// menus show is what the dimmer left; a pick chooses the item of the open
// bar.
#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "cvi_child_frame.h"
#include "cvi_display.h"
#include "cvi_gtk_internal.h"
#include "cvi_scroll_bar.h"
#include "cvi_input.h"

namespace cvi::gtk {
namespace {

bool inside_popover(GtkWidget *w) { return gtk_widget_get_ancestor(w, GTK_TYPE_POPOVER) != nullptr; }

// The shown label of this text under a bar: on the bar itself, or in the
// menu open now.
GtkWidget *find_label(GtkWidget *under, const std::string &text, bool inMenu) {
  for (GtkWidget *c = gtk_widget_get_first_child(under); c; c = gtk_widget_get_next_sibling(c)) {
    if (!gtk_widget_get_mapped(c)) continue;
    if (GTK_IS_LABEL(c) && text == gtk_label_get_text(GTK_LABEL(c)) && inside_popover(c) == inMenu) return c;
    if (GtkWidget *found = find_label(c, text, inMenu)) return found;
  }
  return nullptr;
}

// The labels a person reads in the menus open under a bar, for a message
// that says what showed instead of the entry looked for.
void shown_menu_labels(GtkWidget *under, bool inPopover, std::string *out) {
  for (GtkWidget *c = gtk_widget_get_first_child(under); c; c = gtk_widget_get_next_sibling(c)) {
    if (!gtk_widget_get_mapped(c)) continue;
    const bool popover = inPopover || GTK_IS_POPOVER(c);
    if (popover && GTK_IS_LABEL(c) && *gtk_label_get_text(GTK_LABEL(c)))
      *out += (out->empty() ? "\"" : ", \"") + std::string(gtk_label_get_text(GTK_LABEL(c))) + "\"";
    shown_menu_labels(c, popover, out);
  }
}

// The widget whose menu is open under a bar (the bar's item), or null.
GtkWidget *open_menu_owner(GtkWidget *under) {
  for (GtkWidget *c = gtk_widget_get_first_child(under); c; c = gtk_widget_get_next_sibling(c)) {
    if (GTK_IS_POPOVER(c) && gtk_widget_get_mapped(c)) return under;
    if (GtkWidget *owner = open_menu_owner(c)) return owner;
  }
  return nullptr;
}

// Items ever seen checked get a check mark place for good.
std::set<std::pair<int, int>> &checkable() {
  static std::set<std::pair<int, int>> items;
  return items;
}

// The run-time marks a menu's access key with "&" ("&&" is the sign itself)
// or, as panel files and the window menu write it, with "__"; GTK with "_"
// ("__" a shown "_").
std::string menu_label(const std::string &name) {
  std::string in = utf8(name), out;
  for (size_t i = 0; i < in.size(); i++) {
    if (in[i] == '_' && i + 1 < in.size() && in[i + 1] == '_') out += '_', i++;
    else if (in[i] == '_') out += "__";
    else if (in[i] == '&' && i + 1 < in.size() && in[i + 1] == '&') out += '&', i++;
    else if (in[i] == '&') out += '_';
    else out += in[i];
  }
  return out;
}

void add_items(GMenu *into, const MenuBar &mb, const Menu &menu) {
  GMenu *section = g_menu_new();
  for (int id : menu.items) {
    auto it = mb.items.find(id);
    if (it == mb.items.end()) continue;
    const MenuItem &item = it->second;
    if (item.separator) {
      g_menu_append_section(into, nullptr, G_MENU_MODEL(section));
      g_object_unref(section);
      section = g_menu_new();
      continue;
    }
    auto sub = mb.menus.find(item.subMenu);
    if (item.subMenu && sub != mb.menus.end()) {
      GMenu *subMenu = g_menu_new();
      add_items(subMenu, mb, sub->second);
      g_menu_append_submenu(section, menu_label(item.name).c_str(), G_MENU_MODEL(subMenu));
      g_object_unref(subMenu);
      continue;
    }
    std::string action = "m.i" + std::to_string(id);
    g_menu_append(section, menu_label(item.name).c_str(), action.c_str());
  }
  g_menu_append_section(into, nullptr, G_MENU_MODEL(section));
  g_object_unref(section);
}

// The structure of one top menu (items, sub-menus, separators, labels).
std::string menu_shape(const MenuBar &mb, const Menu &menu) {
  std::string shape;
  for (int id : menu.items) {
    auto it = mb.items.find(id);
    if (it == mb.items.end()) continue;
    shape += std::to_string(id) + "|" + it->second.name + (it->second.separator ? "-" : "") +
             (checkable().count({mb.handle, id}) ? "v" : "") + ";";
    if (auto sub = mb.menus.find(it->second.subMenu); it->second.subMenu && sub != mb.menus.end())
      shape += "{" + menu_shape(mb, sub->second) + "}";
  }
  return shape;
}

std::string bar_shape(const MenuBar &mb) {
  std::string shape = std::to_string(mb.handle) + ":";
  for (int top : mb.topMenus)
    if (auto m = mb.menus.find(top); m != mb.menus.end()) shape += std::to_string(top) + "|" + m->second.name + ";";
  return shape;
}

bool reachable(const MenuBar &mb, const MenuItem &item) {
  if (item.dimmed) return false;
  for (int menu = item.menu; menu;) {
    auto m = mb.menus.find(menu);
    if (m == mb.menus.end()) break;
    if (m->second.dimmed) return false;
    auto owner = mb.items.find(m->second.parentItem);
    if (owner == mb.items.end()) break;
    if (owner->second.dimmed) return false;
    menu = owner->second.menu;
  }
  return true;
}

unsigned long g_menuPicksTaken = 0;
std::string g_lastPick;

// The text a person reads on an entry: without the access key's marks.
std::string shown_text(const std::string &name) {
  std::string label = menu_label(name), out;
  for (size_t i = 0; i < label.size(); i++) {
    if (label[i] == '_' && i + 1 < label.size()) i++;
    out += label[i];
  }
  return out;
}

// The menus of a bar as they drop from its titles (not their sub-menus).
template <typename Each>
void each_top_menu(GtkWidget *bar, Each each) {
  for (GtkWidget *item = gtk_widget_get_first_child(bar); item; item = gtk_widget_get_next_sibling(item))
    for (GtkWidget *c = gtk_widget_get_first_child(item); c; c = gtk_widget_get_next_sibling(c))
      if (GTK_IS_POPOVER(c)) each(item, c);
}

// Every bar on the screen: the windows' own and their child panels'.
std::vector<GtkWidget *> shown_bars() {
  std::vector<GtkWidget *> bars;
  for (auto &kv : windows()) {
    if (kv.second.bar.menuBar) bars.push_back(kv.second.bar.menuBar);
    for (auto &c : kv.second.childBars)
      if (c.second.menuBar && gtk_widget_get_visible(c.second.menuBar)) bars.push_back(c.second.menuBar);
  }
  return bars;
}

void on_activate(GSimpleAction *action, GVariant *, gpointer data) {
  g_menuPicksTaken++;
  int bar = GPOINTER_TO_INT(data);
  const char *name = g_action_get_name(G_ACTION(action));
  int item = std::atoi(name + 1);
  if (MenuBar *mb = find_menu_bar(bar)) {
    auto it = mb->items.find(item);
    g_lastPick = it == mb->items.end() ? "" : shown_text(it->second.name);
    cvi_input_menu_choose(bar, item);
  }
}

// ---- Menus that open by themselves ---------------------------------------------------------
// A bar's menu opens under a click on its title, or as the pointer moves
// onto its title while another of the bar's menus is open; one that opens
// otherwise and stays open is what a person sees open by itself. The last
// few such menus are kept by name for whoever plays the person
// (cvi_gtk_menu_opened_by_itself), never more.
const size_t kMenusOpenedByThemselvesKept = 8;
bool g_openedByPerson = false;
std::deque<std::string> g_menusOpenedByThemselves;

// The menu the person's input opens opens within its handling.
void person_opens_menu() {
  g_openedByPerson = true;
  g_idle_add_full(G_PRIORITY_HIGH, [](gpointer) -> gboolean { return g_openedByPerson = false, G_SOURCE_REMOVE; }, nullptr,
                  nullptr);
}

struct OpenedMenu {
  GtkWidget *menu;
  std::string name;
};

gboolean check_opened(gpointer data) {
  auto *opened = static_cast<OpenedMenu *>(data);
  if (gtk_widget_get_mapped(opened->menu)) {
    if (g_menusOpenedByThemselves.size() == kMenusOpenedByThemselvesKept) g_menusOpenedByThemselves.pop_front();
    g_menusOpenedByThemselves.push_back(opened->name);
  }
  g_object_unref(opened->menu);
  delete opened;
  return G_SOURCE_REMOVE;
}

void on_top_menu_map(GtkWidget *menu, gpointer data) {
  if (g_openedByPerson) return;
  GtkWidget *item = gtk_widget_get_parent(menu);
  std::string title;
  for (GtkWidget *c = item ? gtk_widget_get_first_child(item) : nullptr; c; c = gtk_widget_get_next_sibling(c))
    if (GTK_IS_LABEL(c)) title = gtk_label_get_text(GTK_LABEL(c));
  const Panel *p = find_panel(GPOINTER_TO_INT(data));
  auto *opened = new OpenedMenu{GTK_WIDGET(g_object_ref(menu)),
                                "menu \"" + title + "\" of panel " + (p ? p->constantName : std::string("?"))};
  // Once the loop is idle: a menu closed before anybody could see it counts not.
  g_idle_add(check_opened, opened);
}

// A bar opens a menu when the pointer enters its title while another of its
// menus is open, as a person moves along the bar. But GTK also tells the
// bar's titles that the pointer entered them when a menu closes (a pick) or
// a sub-menu opens, at the pointer's place in that menu's own coordinates
// taken as the window's: the title lying there ("File", "Evaluation")
// opened its menu, over the window the pick showed or in place of the menu
// being opened, which a person saw open by itself. So the program lets a
// title follow the pointer only when the pointer is on it: GTK's own
// handler of the pointer entering a title is held, the program's stands
// in for it.
void on_title_entered(GtkEventControllerMotion *motion, double, double, gpointer) {
  GtkWidget *title = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(motion));
  GtkWidget *bar = gtk_widget_get_parent(title);
  if (!bar || !pointer_on_widget(title)) return;
  bool open = false, itsOwn = false;
  each_top_menu(bar, [&](GtkWidget *item, GtkWidget *menu) {
    if (!gtk_widget_get_mapped(menu)) return;
    open = true;
    itsOwn = itsOwn || item == title;
  });
  if (!open || itsOwn) return;
  person_opens_menu();
  gtk_widget_activate(title);
}

void titles_follow_the_pointer_only_where_it_is(GtkWidget *bar) {
  for (GtkWidget *title = gtk_widget_get_first_child(bar); title; title = gtk_widget_get_next_sibling(title)) {
    GListModel *controllers = gtk_widget_observe_controllers(title);
    for (guint i = 0; i < g_list_model_get_n_items(controllers); i++) {
      GObject *controller = static_cast<GObject *>(g_list_model_get_item(controllers, i));
      if (GTK_IS_EVENT_CONTROLLER_MOTION(controller)) {
        // GTK's own handler (the block by match alone needs a function to match).
        const guint enter = g_signal_lookup("enter", G_OBJECT_TYPE(controller));
        while (const gulong own = g_signal_handler_find(controller, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED),
                                                        enter, 0, nullptr, nullptr, nullptr))
          g_signal_handler_block(controller, own);
        g_signal_connect(controller, "enter", G_CALLBACK(on_title_entered), nullptr);
      }
      g_object_unref(controller);
    }
    g_object_unref(controllers);
  }
}

void watch_top_menus(GtkWidget *bar, int panel) {
  each_top_menu(bar, [panel](GtkWidget *, GtkWidget *menu) {
    g_signal_connect(menu, "map", G_CALLBACK(on_top_menu_map), GINT_TO_POINTER(panel));
  });
}

// The menus of a bar: the bar's model and one model per top menu, kept so
// that a menu the program changes while it is open changes in place.
struct BarMenus {
  GMenu *bar = nullptr;
  std::map<int, std::pair<GMenu *, std::string>> tops;  // menu id: its model and shape
};
std::map<int, BarMenus> &bar_menus() {
  static std::map<int, BarMenus> all;
  return all;
}

void release_menus(int panel) {
  auto it = bar_menus().find(panel);
  if (it == bar_menus().end()) return;
  if (it->second.bar) g_object_unref(it->second.bar);
  for (auto &kv : it->second.tops) g_object_unref(kv.second.first);
  bar_menus().erase(it);
}

void add_actions(BarView &v, const MenuBar &mb) {
  for (const auto &kv : mb.items) {
    if (kv.second.separator || kv.second.subMenu) continue;
    std::string name = "i" + std::to_string(kv.first);
    GAction *old = g_action_map_lookup_action(G_ACTION_MAP(v.actions), name.c_str());
    bool stateful = checkable().count({mb.handle, kv.first}) != 0;
    if (old && (g_action_get_state_type(old) != nullptr) == stateful) continue;
    GSimpleAction *a = stateful ? g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(kv.second.checked))
                                : g_simple_action_new(name.c_str(), nullptr);
    g_signal_connect(a, "activate", G_CALLBACK(on_activate), GINT_TO_POINTER(mb.handle));
    g_action_map_add_action(G_ACTION_MAP(v.actions), G_ACTION(a));
    g_object_unref(a);
  }
}

// The bar widget anew; its actions live on the bar itself, so each bar of a
// window (its own, its child panels') picks its own items.
void build(BarView &v, const MenuBar &mb) {
  release_menus(v.panel);
  BarMenus &menus = bar_menus()[v.panel];
  if (!v.actions) v.actions = g_simple_action_group_new();
  menus.bar = g_menu_new();
  for (int top : mb.topMenus) {
    auto m = mb.menus.find(top);
    if (m == mb.menus.end()) continue;
    GMenu *menu = g_menu_new();
    menus.tops[top] = {menu, ""};
    g_menu_append_submenu(menus.bar, menu_label(m->second.name).c_str(), G_MENU_MODEL(menu));
  }
  v.menuBar = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(menus.bar));
  gtk_widget_insert_action_group(v.menuBar, "m", G_ACTION_GROUP(v.actions));
}

// Top menus whose items changed get them anew, in place.
void refill(BarView &v, const MenuBar &mb) {
  add_actions(v, mb);
  for (auto &[id, model] : bar_menus()[v.panel].tops) {
    auto m = mb.menus.find(id);
    if (m == mb.menus.end()) continue;
    std::string shape = menu_shape(mb, m->second);
    if (shape == model.second) continue;
    model.second = shape;
    g_menu_remove_all(model.first);
    add_items(model.first, mb, m->second);
  }
}

void update_actions(BarView &v, const MenuBar &mb) {
  if (!v.actions) return;
  for (const auto &kv : mb.items) {
    std::string name = "i" + std::to_string(kv.first);
    GAction *a = g_action_map_lookup_action(G_ACTION_MAP(v.actions), name.c_str());
    if (!a) continue;
    g_simple_action_set_enabled(G_SIMPLE_ACTION(a), reachable(mb, kv.second));
    if (g_action_get_state_type(a)) g_simple_action_set_state(G_SIMPLE_ACTION(a), g_variant_new_boolean(kv.second.checked));
  }
}

// The shown bar of a panel: a window's own or a child panel's.
BarView *bar_view(int panel) {
  for (auto &kv : windows()) {
    if (kv.second.bar.panel == panel && kv.second.bar.menuBar) return &kv.second.bar;
    if (auto c = kv.second.childBars.find(panel); c != kv.second.childBars.end()) return &c->second;
  }
  return nullptr;
}

// A press on the bar opens it as the user does: its dimmer runs, and the
// menus show what it left.
gboolean on_bar_press(GtkEventControllerLegacy *, GdkEvent *event, gpointer data) {
  if (gdk_event_get_event_type(event) != GDK_BUTTON_PRESS) return FALSE;
  person_opens_menu();
  const int panel = GPOINTER_TO_INT(data);
  Panel *p = find_panel(panel);
  MenuBar *mb = p ? find_menu_bar(p->menuBar) : nullptr;
  if (!mb) return FALSE;
  int bar = mb->handle;
  cvi_input_menu_open(bar);
  BarView *v = bar_view(panel);
  if ((mb = find_menu_bar(bar)) && v) {
    refill(*v, *mb);
    update_actions(*v, *mb);
  }
  return FALSE;
}

// Builds or updates one bar; true when its widget was made anew (the caller
// places it).
bool sync_bar(BarView &v, const MenuBar &mb) {
  for (const auto &kv : mb.items)
    if (kv.second.checked) checkable().insert({mb.handle, kv.first});
  std::string shape = bar_shape(mb);
  bool made = false;
  if (shape != v.menuShape || !v.menuBar) {
    if (v.menuBar) gtk_widget_unparent(v.menuBar);
    v.menuShape = shape;
    build(v, mb);
    GtkEventController *press = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(press, GTK_PHASE_CAPTURE);
    g_signal_connect(press, "event", G_CALLBACK(on_bar_press), GINT_TO_POINTER(v.panel));
    gtk_widget_add_controller(v.menuBar, press);
    watch_top_menus(v.menuBar, v.panel);
    titles_follow_the_pointer_only_where_it_is(v.menuBar);

    made = true;
  }
  refill(v, mb);
  update_actions(v, mb);
  return made;
}

void drop_bar(BarView &v) {
  if (v.menuBar) gtk_widget_unparent(v.menuBar);
  v.menuBar = nullptr;
  v.menuShape.clear();
  release_menus(v.panel);
  if (v.actions) g_object_unref(v.actions);
  v.actions = nullptr;
}

// Where a visible child panel's client area starts in the window's area,
// through its parents' places and scroll offsets; false when a panel on the
// way is hidden.
bool child_origin(const Panel &child, int *top, int *left) {
  *top = 0, *left = 0;
  const Panel *q = &child;
  while (q->parent) {
    if (!q->visible) return false;
    const Panel *parent = find_panel(q->parent);
    if (!parent) return false;
    *top += panel_int(*q, ATTR_TOP) - panel_int(*parent, ATTR_VSCROLL_OFFSET);
    *left += panel_int(*q, ATTR_LEFT) - panel_int(*parent, ATTR_HSCROLL_OFFSET);
    q = parent;
  }
  return true;
}

// How much of a child panel's width, from its client area's left edge,
// its parents show: a bar drawn wider would lie over a parent's scroll bar
// or beside the parent.
int shown_width(const Panel &child, int left) {
  int right = left + panel_int(child, ATTR_WIDTH);
  for (const Panel *q = find_panel(child.parent); q; q = find_panel(q->parent)) {
    int qTop = 0, qLeft = 0;
    if (!child_origin(*q, &qTop, &qLeft)) break;
    right = std::min(right, qLeft + panel_scroll_bars(*q).visibleWidth);
  }
  return std::max(0, right - left);
}

void child_panels_with_bars(const Panel &p, std::vector<const Panel *> *out) {
  for (int handle : p.children) {
    const Panel *child = find_panel(handle);
    if (!child || !child->visible) continue;
    if (find_menu_bar(child->menuBar) && panel_int(*child, ATTR_MENU_BAR_VISIBLE)) out->push_back(child);
    child_panels_with_bars(*child, out);
  }
}

// The bars of the child panels: over the strip at the top of each child's
// client area, as wide as their menus (the strip beside them is the
// renderer's, with the controls the program puts there) and no wider than
// the child shows, and only while nothing lies over any part of them: a
// window over it, with its frame or title bar, hides the bar, and the
// renderer's strip shows the menus in the windows' order.
void sync_child_bars(PanelWindow &w, const Panel &p) {
  std::vector<const Panel *> children;
  child_panels_with_bars(p, &children);
  std::map<int, BarView> kept;
  for (const Panel *child : children) {
    BarView v;
    if (auto it = w.childBars.find(child->handle); it != w.childBars.end()) {
      v = it->second;
      w.childBars.erase(it);
    }
    v.panel = child->handle;
    if (sync_bar(v, *find_menu_bar(child->menuBar))) {
      gtk_widget_add_css_class(v.menuBar, "pq-child-bar");
      gtk_widget_set_halign(v.menuBar, GTK_ALIGN_START);
      gtk_widget_set_valign(v.menuBar, GTK_ALIGN_START);
      gtk_overlay_add_overlay(GTK_OVERLAY(w.overlay), v.menuBar);
      gtk_overlay_set_clip_overlay(GTK_OVERLAY(w.overlay), v.menuBar, TRUE);
    }
    int top = 0, left = 0, natural = 0;
    const bool placed = child_origin(*child, &top, &left);
    const int height = panel_int(*child, ATTR_MENU_HEIGHT);
    // Its own width, measured free of the last request (a hidden widget
    // measures nothing: it is measured as shown).
    gtk_widget_set_size_request(v.menuBar, -1, height);
    gtk_widget_set_visible(v.menuBar, TRUE);
    gtk_widget_measure(v.menuBar, GTK_ORIENTATION_HORIZONTAL, height, nullptr, &natural, nullptr, nullptr);
    const int width = std::min(shown_width(*child, left), natural);
    gtk_widget_set_visible(v.menuBar, placed && top >= 0 && left >= 0 && width > 0 &&
                                          !child_box_hidden(*child, 0, 0, height, width));
    gtk_widget_set_margin_top(v.menuBar, std::max(0, top));
    gtk_widget_set_margin_start(v.menuBar, std::max(0, left));
    gtk_widget_set_size_request(v.menuBar, width, height);
    kept[child->handle] = v;
  }
  for (auto &kv : w.childBars) drop_bar(kv.second);
  w.childBars = std::move(kept);
}

// A menu taller than the screen shows as tall as the screen and scrolls,
// its last entries reached by the wheel: drawn whole, they would lie below
// the screen's edge where no pointer reaches them. Each menu of a bar, a
// sub-menu too (made as it first opens), is held to the monitor's height
// as it shows.
GtkWidget *scrolled_part(GtkWidget *under) {
  for (GtkWidget *c = gtk_widget_get_first_child(under); c; c = gtk_widget_get_next_sibling(c)) {
    if (GTK_IS_SCROLLED_WINDOW(c)) return c;
    if (GtkWidget *found = scrolled_part(c)) return found;
  }
  return nullptr;
}

gboolean hold_menu_to_the_screen(GSignalInvocationHint *, guint, const GValue *values, gpointer) {
  GtkWidget *menu = GTK_WIDGET(g_value_get_object(&values[0]));
  if (!GTK_IS_POPOVER_MENU(menu)) return TRUE;
  GtkWidget *scrolled = scrolled_part(menu);
  GtkNative *native = gtk_widget_get_native(gtk_widget_get_parent(menu));
  GdkSurface *surface = native ? gtk_native_get_surface(native) : nullptr;
  GdkMonitor *monitor = surface ? gdk_display_get_monitor_at_surface(gdk_surface_get_display(surface), surface) : nullptr;
  if (!scrolled || !monitor) return TRUE;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  // The menu's frame and padding around its entries.
  const int kFrame = 24;
  const int most = area.height - kFrame;
  if (most > 0 && gtk_scrolled_window_get_max_content_height(GTK_SCROLLED_WINDOW(scrolled)) != most)
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scrolled), most);
  return TRUE;
}

// A child bar is drawn as tall as the strip the renderer leaves for it. A
// menu is as tall as its entries: the least height the theme gives the
// slider of its (hidden) scroll bar would show a menu of one entry with an
// empty row under it.
void install_bar_styles() {
  static bool done = false;
  if (done) return;
  done = true;
  GtkCssProvider *css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css,
                                  ".pq-child-bar { min-height: 0; padding: 0; background: #f0f0f0; }"
                                  ".pq-child-bar > item { min-height: 0; padding: 1px 7px; }"
                                  "popover.menu scrollbar slider { min-height: 0; }",
                                  -1);
  gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, hold_menu_to_the_screen, nullptr, nullptr);
}

}  // namespace

void forget_menus(PanelWindow &w) {
  drop_bar(w.bar);
  for (auto &kv : w.childBars) drop_bar(kv.second);
  w.childBars.clear();
}

bool on_child_bar(const PanelWindow &w, double y, double x) {
  for (const auto &kv : w.childBars) {
    GtkWidget *bar = kv.second.menuBar;
    if (!bar || !gtk_widget_get_visible(bar)) continue;
    if (open_menu_owner(bar)) return true;
    const double top = gtk_widget_get_margin_top(bar), left = gtk_widget_get_margin_start(bar);
    if (y >= top && y < top + gtk_widget_get_height(bar) && x >= left && x < left + gtk_widget_get_width(bar)) return true;
  }
  return false;
}

void sync_menu_bar(PanelWindow &w, const Panel &p) {
  install_bar_styles();
  w.bar.panel = p.handle;
  if (MenuBar *mb = find_menu_bar(p.menuBar)) {
    if (sync_bar(w.bar, *mb)) gtk_box_prepend(GTK_BOX(gtk_window_get_child(w.window)), w.bar.menuBar);
  } else {
    drop_bar(w.bar);
  }
  sync_child_bars(w, p);
}

// ---- Popup menus at the mouse ------------------------------------------------------------

namespace {
struct PopupMenuRun {
  bool done = false;
  int chosen = 0;
};

void on_popup_item(GtkWidget *button, gpointer data) {
  auto *run = static_cast<PopupMenuRun *>(data);
  run->chosen = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "pq-item"));
  if (GtkWidget *pop = gtk_widget_get_ancestor(button, GTK_TYPE_POPOVER)) gtk_popover_popdown(GTK_POPOVER(pop));
}
}  // namespace

int run_popup_menu(const PopupRecord &shown) {
  MenuBar *mb = find_menu_bar(shown.menuBar);
  PanelWindow *w = nullptr;
  for (Panel *p = find_panel(shown.panel); p && !w; p = find_panel(p->parent)) w = window_of(p->handle);
  if (!mb || !w || !w->shown) return 0;
  auto m = mb->menus.find(shown.menu);
  if (m == mb->menus.end()) return 0;
  PopupMenuRun run;
  GtkWidget *pop = gtk_popover_new();
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  for (int id : m->second.items) {
    auto it = mb->items.find(id);
    if (it == mb->items.end()) continue;
    if (it->second.separator) {
      gtk_box_append(GTK_BOX(box), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
      continue;
    }
    std::string label = (it->second.checked ? "\u2713 " : "") + utf8(it->second.name);
    GtkWidget *b = gtk_button_new_with_label(label.c_str());
    gtk_button_set_has_frame(GTK_BUTTON(b), FALSE);
    gtk_widget_set_sensitive(b, reachable(*mb, it->second));
    g_object_set_data(G_OBJECT(b), "pq-item", GINT_TO_POINTER(id));
    g_signal_connect(b, "clicked", G_CALLBACK(on_popup_item), &run);
    gtk_box_append(GTK_BOX(box), b);
  }
  gtk_popover_set_child(GTK_POPOVER(pop), box);
  gtk_widget_set_parent(pop, w->area);
  int top = 0, left = 0;
  std::sscanf(shown.message.c_str(), "%d,%d", &top, &left);
  GdkRectangle at{left, top, 1, 1};
  gtk_popover_set_pointing_to(GTK_POPOVER(pop), &at);
  g_signal_connect(pop, "closed", G_CALLBACK(+[](GtkPopover *, gpointer data) { static_cast<PopupMenuRun *>(data)->done = true; }), &run);
  gtk_popover_popup(GTK_POPOVER(pop));
  wait_until(&run.done);
  gtk_widget_unparent(pop);
  return run.chosen;
}

// ---- Menus as a person finds them on the screen --------------------------------------------


bool menu_open(void) {
  for (GtkWidget *bar : shown_bars())
    if (open_menu_owner(bar)) return true;
  return false;
}

namespace {
// The innermost popover shown under the widget (a sub-menu opens as a
// popover inside its menu's), null when none is.
GtkWidget *innermost_popover(GtkWidget *under) {
  GtkWidget *found = nullptr;
  for (GtkWidget *c = gtk_widget_get_first_child(under); c && !found; c = gtk_widget_get_next_sibling(c)) {
    if (!gtk_widget_get_mapped(c)) continue;
    if (GtkWidget *inner = innermost_popover(c)) found = inner;
    else if (GTK_IS_POPOVER(c)) found = c;
  }
  return found;
}

// The labels shown inside a menu, top to bottom, not those of a popover
// inside it (a sub-menu of its own).
void entries_of(GtkWidget *under, std::vector<std::pair<double, CviShownMenuEntry>> *out, GtkWidget *menu) {
  for (GtkWidget *c = gtk_widget_get_first_child(under); c; c = gtk_widget_get_next_sibling(c)) {
    if (!gtk_widget_get_mapped(c) || GTK_IS_POPOVER(c)) continue;
    if (GTK_IS_LABEL(c) && *gtk_label_get_text(GTK_LABEL(c))) {
      graphene_point_t at = GRAPHENE_POINT_INIT(0, 0), in;
      if (!gtk_widget_compute_point(c, menu, &at, &in)) in = at;
      CviShownMenuEntry entry{gtk_label_get_text(GTK_LABEL(c)), !gtk_widget_is_sensitive(c)};
      int left = 0, width = 0;
      widget_box_on_screen(c, &entry.top, &left, &entry.height, &width);
      out->push_back({in.y, entry});
    }
    entries_of(c, out, menu);
  }
}
}  // namespace

GtkWidget *open_menu(int panel) {
  if (const DisplayHooks *d = display(); d && d->sync_now) d->sync_now();
  BarView *v = bar_view(panel);
  return v && v->menuBar ? innermost_popover(v->menuBar) : nullptr;
}

std::vector<CviShownMenuEntry> open_menu_entries(int panel) {
  std::vector<CviShownMenuEntry> entries;
  GtkWidget *menu = open_menu(panel);
  if (!menu) return entries;
  std::vector<std::pair<double, CviShownMenuEntry>> found;
  entries_of(menu, &found, menu);
  std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  for (auto &f : found) entries.push_back(f.second);
  return entries;
}

std::string menu_opened_by_itself(void) {
  std::string said;
  for (const std::string &name : g_menusOpenedByThemselves) said += (said.empty() ? "" : ", ") + name;
  g_menusOpenedByThemselves.clear();
  return said;
}

int menu_entry_on_screen(int panel, const std::string &label, size_t depth, int *screenY, int *screenX,
                         std::string *why, CviScreenAct *scroll) {
  if (const DisplayHooks *d = display(); d && d->sync_now) d->sync_now();
  BarView *v = bar_view(panel);
  PanelWindow *w = window_of(panel);
  if (w && !w->shown) v = nullptr;
  // A child panel's bar scrolled out of its area with the panel's left or
  // top edge (the bar cannot show in part): a person scrolls the area back
  // to it first, as to a control.
  const Panel *p = find_panel(panel);
  const Panel *parent = p ? find_panel(p->parent) : nullptr;
  if (!w && depth == 0 && parent && scroll && v && v->menuBar && !gtk_widget_get_visible(v->menuBar)) {
    const int scrolls = scroll_toward(*parent, panel_int(*p, ATTR_TOP), panel_int(*p, ATTR_LEFT),
                                      panel_int(*p, ATTR_MENU_HEIGHT), panel_int(*p, ATTR_WIDTH), scroll, why);
    if (scrolls != 0) return scrolls;
  }
  if (!v || !v->menuBar || !gtk_widget_get_visible(v->menuBar)) return *why = "has no menu bar on the screen", -1;
  // A child panel's bar shows where it belongs once the window has laid it
  // out there (a bar just made or moved still stands where it was).
  graphene_rect_t at;
  if (!w && (!gtk_widget_get_mapped(v->menuBar) || !gtk_widget_compute_bounds(v->menuBar, gtk_widget_get_parent(v->menuBar), &at) ||
             static_cast<int>(at.origin.y) != gtk_widget_get_margin_top(v->menuBar) ||
             static_cast<int>(at.origin.x) != gtk_widget_get_margin_start(v->menuBar) || at.size.width < 1))
    return 1;
  GtkWidget *found = find_label(v->menuBar, utf8(label), depth > 0);
  if (!found) {
    std::string shown;
    if (depth > 0) shown_menu_labels(v->menuBar, false, &shown);
    *why = depth == 0 ? "does not show on the bar"
           : shown.empty() ? "does not show (no menu of the bar is open)"
                           : "does not show (the open menu shows " + shown + ")";
    return 1;
  }
  // A click sent to a title not yet laid out lands on the window's corner.
  if (!widget_laid_out(found)) return *why = "does not show yet (its bar is being laid out)", 1;
  if (!widget_on_screen(found, screenY, screenX)) return *why = "does not lie on the screen", -1;
  // A title on the bar is clicked once its window stands where the program
  // put it and nothing lies over it there (a dialog still closing): a click
  // sent before would land beside the title or on that dialog.
  if (depth == 0) {
    PanelWindow *top = w;
    for (const Panel *q = p; !top && q && q->parent; q = find_panel(q->parent)) top = window_of(q->parent);
    if (top && still_placing(*top)) return *why = "does not show yet (its window is on its way to its place)", 1;
    std::string under;
    if (!widget_on_top_at(found, *screenY, *screenX, &under)) return *why = "does not show: " + under, 1;
  } else if (std::string under; !widget_on_top_at(found, *screenY, *screenX, &under)) {
    // Its menu is mapped on the screen, drawn and in front once it shows.
    return *why = "does not show: " + under, 1;
  }
  return 0;
}

}  // namespace cvi::gtk

unsigned long cvi_gtk_menu_picks_taken(void) { return cvi::gtk::g_menuPicksTaken; }
std::string cvi_gtk_last_menu_pick(void) { return cvi::gtk::g_lastPick; }
