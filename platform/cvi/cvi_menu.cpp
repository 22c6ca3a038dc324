// Menu bars: menus, items, sub-menus and separators share one id space per
// bar; the dimmer callback runs whenever the user opens the bar.
#include <algorithm>
#include <cstring>

#include "cvi_display.h"
#include "cvi_model.h"

using namespace cvi;

// Keeps menu bars in the shared state and lets callers build, change, query and run them by
// number. A bar maps ids to menu and item records; a menu lists its items' ids in display order,
// and topMenus lists the pull-down menus. Sub-menus are absent from topMenus and are tied to their
// item from both sides, through subMenu and parentItem. Removal has to undo all these links, so
// remove_item and remove_menu call each other down the tree. RunPopupMenu obtains a choice, checks
// and logs it, then calls the item's callback.
static int bar(int menuBar, MenuBar **mb) {
  *mb = find_menu_bar(menuBar);
  if (!*mb) return fail(UIEInvalidMenuBar, "menu bar %d does not exist", menuBar);
  return 0;
}

// Panel 0 makes a bar that belongs to no panel yet; SetPanelMenuBar can attach it later. A panel
// that already has a bar loses it, and that bar is discarded.
int NewMenuBar(int panel) {
  if (panel && !find_panel(panel)) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  State &st = state();
  auto mb = std::make_unique<MenuBar>();
  mb->handle = st.nextMenuBar++;
  mb->panel = panel;
  int h = mb->handle;
  st.menuBars[h] = std::move(mb);
  if (panel) {
    Panel *p = find_panel(panel);
    // The old bar must go before menuBar is overwritten, since the panel's field is where its
    // handle is read from.
    if (p->menuBar) DiscardMenuBar(p->menuBar);
    p->menuBar = h;
  }
  return h;
}

int DiscardMenuBar(int menuBar) {
  MenuBar *mb;
  int rc = bar(menuBar, &mb);
  if (rc < 0) return rc;
  if (Panel *p = find_panel(mb->panel))
    if (p->menuBar == menuBar) p->menuBar = 0;
  state().menuBars.erase(menuBar);
  return 0;
}

// Menu bar 0 takes the bar off the panel. The bar shown before is merely unlinked and keeps
// existing, whereas NewMenuBar discards it.
int SetPanelMenuBar(int panel, int menuBar) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  if (menuBar) {
    MenuBar *mb;
    int rc = bar(menuBar, &mb);
    if (rc < 0) return rc;
    mb->panel = panel;
  }
  p->menuBar = menuBar;
  return 0;
}

int GetPanelMenuBar(int panel) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  return p->menuBar;
}

// Puts the new menu before beforeMenu, or last for -1. An id not found among the pull-down menus
// also puts it last, since the search then ends at end(); insert_item refuses such an id instead.
int NewMenu(int menuBar, const char *name, int beforeMenu) {
  MenuBar *mb;
  int rc = bar(menuBar, &mb);
  if (rc < 0) return rc;
  Menu m;
  m.id = mb->nextId++;
  m.name = name ? name : "";
  mb->menus[m.id] = m;
  auto pos = std::find(mb->topMenus.begin(), mb->topMenus.end(), beforeMenu);
  mb->topMenus.insert(beforeMenu == -1 ? mb->topMenus.end() : pos, m.id);
  return m.id;
}

// Stores a prepared item in the menu and returns its new id. The item is taken by value because
// its id and menu are filled in here. The place is checked before either container changes, so a
// refused call adds no item.
static int insert_item(MenuBar *mb, int menu, int beforeItem, MenuItem item) {
  auto m = mb->menus.find(menu);
  if (m == mb->menus.end()) return fail(UIEInvalidMenuItem, "menu %d does not exist in bar %d", menu, mb->handle);
  item.id = mb->nextId++;
  item.menu = menu;
  auto &items = m->second.items;
  auto pos = beforeItem == -1 ? items.end() : std::find(items.begin(), items.end(), beforeItem);
  // The search covers this menu's own items, so an item of another menu in the same bar is refused
  // too.
  if (beforeItem != -1 && pos == items.end())
    return fail(UIEInvalidMenuItem, "item %d is not in menu %d", beforeItem, menu);
  items.insert(pos, item.id);
  mb->items[item.id] = item;
  return item.id;
}

int NewMenuItem(int menuBar, int menu, const char *name, int beforeItem, int shortcutKey, MenuCallbackPtr callback,
                void *callbackData) {
  MenuBar *mb;
  int rc = bar(menuBar, &mb);
  if (rc < 0) return rc;
  MenuItem it;
  it.name = name ? name : "";
  it.shortcut = shortcutKey;
  it.callback = callback;
  it.callbackData = callbackData;
  return insert_item(mb, menu, beforeItem, it);
}

// A separator is an ordinary item record with an id of its own, so it can be named as beforeItem
// and removed like other items; RunPopupMenu never accepts it as a choice.
int InsertSeparator(int menuBar, int menu, int beforeItem) {
  MenuBar *mb;
  int rc = bar(menuBar, &mb);
  if (rc < 0) return rc;
  MenuItem it;
  it.separator = true;
  return insert_item(mb, menu, beforeItem, it);
}

int NewSubMenu(int menuBar, int menuItem) {
  MenuBar *mb;
  int rc = bar(menuBar, &mb);
  if (rc < 0) return rc;
  auto it = mb->items.find(menuItem);
  if (it == mb->items.end()) return fail(UIEInvalidMenuItem, "item %d does not exist in bar %d", menuItem, menuBar);
  // An item has at most one sub-menu, so asking again returns the id of the one it has.
  if (it->second.subMenu) return it->second.subMenu;
  Menu m;
  m.id = mb->nextId++;
  m.parentItem = menuItem;
  mb->menus[m.id] = m;
  // The item's link and parentItem must be set together, as removal follows the first downwards
  // and the second upwards.
  it->second.subMenu = m.id;
  return m.id;
}

static void remove_menu(MenuBar *mb, int menu);

// Removes the item's sub-menu first, then its id from the owning menu's list, then the record. An
// unknown id is ignored.
static void remove_item(MenuBar *mb, int item) {
  auto it = mb->items.find(item);
  if (it == mb->items.end()) return;
  if (it->second.subMenu) remove_menu(mb, it->second.subMenu);
  auto m = mb->menus.find(it->second.menu);
  if (m != mb->menus.end()) {
    auto &v = m->second.items;
    v.erase(std::remove(v.begin(), v.end(), item), v.end());
  }
  mb->items.erase(item);
}

// Removes a menu with everything below it. If menu 1 holds item 2 whose sub-menu 3 holds item 4,
// the records go in the order 4, 3, 2, 1.
static void remove_menu(MenuBar *mb, int menu) {
  auto m = mb->menus.find(menu);
  if (m == mb->menus.end()) return;
  // Works on a copy because remove_item erases ids from the menu's own list during the loop.
  std::vector<int> items = m->second.items;
  for (int i : items) remove_item(mb, i);
  if (m->second.parentItem) {
    auto owner = mb->items.find(m->second.parentItem);
    // The owning item may outlive its sub-menu; with the link at 0, NewSubMenu can give it a new
    // one.
    if (owner != mb->items.end()) owner->second.subMenu = 0;
  }
  // Changes nothing for a sub-menu, which is not in this list.
  mb->topMenus.erase(std::remove(mb->topMenus.begin(), mb->topMenus.end(), menu), mb->topMenus.end());
  mb->menus.erase(menu);
}

// Accepts the id of a pull-down menu as well, which is why DiscardMenu can pass its call on. The
// item that owned a sub-menu stays.
int DiscardSubMenu(int menuBar, int subMenu) {
  MenuBar *mb;
  int rc = bar(menuBar, &mb);
  if (rc < 0) return rc;
  if (!mb->menus.count(subMenu)) return fail(UIEInvalidMenuItem, "sub-menu %d does not exist", subMenu);
  remove_menu(mb, subMenu);
  return 0;
}

int DiscardMenu(int menuBar, int menu) { return DiscardSubMenu(menuBar, menu); }

int DiscardMenuItem(int menuBar, int menuItem) {
  MenuBar *mb;
  int rc = bar(menuBar, &mb);
  if (rc < 0) return rc;
  if (!mb->items.count(menuItem)) return fail(UIEInvalidMenuItem, "item %d does not exist in bar %d", menuItem, menuBar);
  remove_item(mb, menuItem);
  return 0;
}

// Removes the items and their sub-menus but keeps the menu itself with its id, name and place.
int EmptyMenu(int menuBar, int menu) {
  MenuBar *mb;
  int rc = bar(menuBar, &mb);
  if (rc < 0) return rc;
  auto m = mb->menus.find(menu);
  if (m == mb->menus.end()) return fail(UIEInvalidMenuItem, "menu %d does not exist in bar %d", menu, menuBar);
  // Copied for the same reason as in remove_menu: the list shrinks while it is walked.
  std::vector<int> items = m->second.items;
  for (int i : items) remove_item(mb, i);
  return 0;
}

// Replaces function and data together; a null callback leaves the item without one, and
// RunPopupMenu then just returns its id.
int InstallMenuCallback(int menuBar, int menuItem, MenuCallbackPtr callback, void *callbackData) {
  MenuBar *mb;
  int rc = bar(menuBar, &mb);
  if (rc < 0) return rc;
  auto it = mb->items.find(menuItem);
  if (it == mb->items.end()) return fail(UIEInvalidMenuItem, "item %d does not exist in bar %d", menuItem, menuBar);
  it->second.callback = callback;
  it->second.callbackData = callbackData;
  return 0;
}

int InstallMenuDimmerCallback(int menuBar, MenuDimmerCallbackPtr dimmer) {
  MenuBar *mb;
  int rc = bar(menuBar, &mb);
  if (rc < 0) return rc;
  mb->dimmer = dimmer;
  return 0;
}

// Returns the id of the chosen item, or 0 when nothing valid was chosen. The last four parameters
// are ignored, and the position goes into the record's message, such as "40,120" for top 40 and
// left 120.
int RunPopupMenu(int menuBar, int menu, int panel, int top, int left, int, int, int, int) {
  MenuBar *mb;
  int rc = bar(menuBar, &mb);
  if (rc < 0) return rc;
  if (!mb->menus.count(menu)) return fail(UIEInvalidMenuItem, "menu %d does not exist in bar %d", menu, menuBar);
  // Runs before a choice is sought, so items it dims are refused by the check further down.
  if (mb->dimmer) mb->dimmer(menuBar, panel);
  State &s = state();
  PopupRecord rec;
  rec.kind = "menu";
  rec.title = mb->menus[menu].name;
  rec.message = std::to_string(top) + "," + std::to_string(left);
  rec.menuBar = menuBar;
  rec.menu = menu;
  rec.panel = panel;
  int chosen = 0;
  PopupAnswer a;
  // Sources are tried in order: a queued answer, the responder, then the display's popup hook.
  // Here the answer's button is a menu item id. If none answers, chosen stays 0.
  if (!s.popupAnswers.empty()) {
    chosen = s.popupAnswers.front().button;
    s.popupAnswers.pop_front();
    rec.fromQueue = true;
  } else if (s.popupResponder && s.popupResponder(rec, &a)) {
    chosen = a.button;
    rec.fromQueue = true;
  } else if (const DisplayHooks *d = display(); d && d->popup && d->popup(rec, &a)) {
    chosen = a.button;  // the person picked it at the mouse
  }
  // The responder or the popup hook may have discarded the bar, so it is looked up again; if it is
  // gone, the call returns 0 and logs nothing.
  mb = find_menu_bar(menuBar);
  if (!mb) return 0;
  auto it = mb->items.find(chosen);
  // The id may belong to any menu of this bar, so a pick from a sub-menu counts. Unknown, dimmed
  // and separator items turn into 0, which is also what the log then shows.
  if (chosen && (it == mb->items.end() || it->second.dimmed || it->second.separator)) chosen = 0;
  rec.answer = chosen;
  // Logged before the callback runs, so popups the callback opens come after this one in the log.
  s.popupLog.push_back(rec);
  if (chosen && it->second.callback) {
    MenuCallbackPtr cb = it->second.callback;
    // The function and its data are read before the call, and the bar is not touched afterwards,
    // so the callback may discard its own item or bar.
    cb(menuBar, chosen, it->second.callbackData, panel);
  }
  return chosen;
}

// Finds the id among menus first, then items; the shared id counter keeps the two apart. In both
// switches a value of the wrong kind breaks out to the UIEInvalidType return, while an attribute
// without a case gives UIEInvalidAttribute.
static int menu_attr_set(int menuBar, int id, int attribute, const Value &v) {
  MenuBar *mb;
  int rc = bar(menuBar, &mb);
  if (rc < 0) return rc;
  auto it = mb->items.find(id);
  auto m = mb->menus.find(id);
  if (it == mb->items.end() && m == mb->menus.end())
    return fail(UIEInvalidMenuItem, "item or menu %d does not exist in bar %d", id, menuBar);
  bool isText = v.kind == Value::Text, isPtr = v.kind == Value::Ptr;
  if (m != mb->menus.end()) {
    switch (attribute) {
      case ATTR_MENU_NAME: if (!isText) break; m->second.name = v.s; return 0;
      case ATTR_DIMMED: if (isText || isPtr) break; m->second.dimmed = v.i != 0; return 0;
      default: return fail(UIEInvalidAttribute, "menu attribute %d is unknown for menu %d", attribute, id);
    }
    return fail(UIEInvalidType, "menu attribute %d has another type", attribute);
  }
  MenuItem &item = it->second;
  switch (attribute) {
    case ATTR_ITEM_NAME: if (!isText) break; item.name = v.s; return 0;
    case ATTR_DIMMED: if (isText || isPtr) break; item.dimmed = v.i != 0; return 0;
    case ATTR_CHECKED: if (isText || isPtr) break; item.checked = v.i != 0; return 0;
    case ATTR_SHORTCUT_KEY: if (isText || isPtr) break; item.shortcut = static_cast<int>(v.i); return 0;
    case ATTR_CALLBACK_DATA:
      if (isText) break;
      // A number clears the pointer whatever its value, so a plain 0 passed through the int
      // overload works like a null pointer.
      item.callbackData = isPtr ? v.p : nullptr;
      return 0;
    case ATTR_CALLBACK_FUNCTION_POINTER:
      if (isText) break;
      item.callback = isPtr ? reinterpret_cast<MenuCallbackPtr>(v.p) : nullptr;
      return 0;
    // Accepted for any kind of value, but nothing is stored.
    case ATTR_BOLD: return 0;
    default: return fail(UIEInvalidAttribute, "menu item attribute %d is unknown", attribute);
  }
  return fail(UIEInvalidType, "menu item attribute %d has another type", attribute);
}

int SetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, int value) {
  return menu_attr_set(menuBar, itemOrMenu, attribute, Value::ofInt(value));
}
int SetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, const char *value) {
  return menu_attr_set(menuBar, itemOrMenu, attribute, Value::ofText(value ? value : ""));
}
int SetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, void *value) {
  return menu_attr_set(menuBar, itemOrMenu, attribute, Value::ofPtr(value));
}
// A literal nullptr would fit the text, data and function pointer overloads equally well, so it
// needs this one. It clears callback or callback data and is refused as a wrong type for names and
// numbers.
int SetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, std::nullptr_t) {
  return menu_attr_set(menuBar, itemOrMenu, attribute, Value::ofPtr(nullptr));
}
int SetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, MenuCallbackPtr value) {
  // Checked here because the function travels on as a plain pointer, which menu_attr_set would
  // also take for ATTR_CALLBACK_DATA.
  if (attribute != ATTR_CALLBACK_FUNCTION_POINTER) return fail(UIEInvalidType, "attribute %d takes no function", attribute);
  return menu_attr_set(menuBar, itemOrMenu, attribute, Value::ofPtr(reinterpret_cast<void *>(value)));
}

static int menu_attr_get(int menuBar, int id, int attribute, Value *v) {
  MenuBar *mb;
  int rc = bar(menuBar, &mb);
  if (rc < 0) return rc;
  // Id 0 stands for the bar itself and gives the number of pull-down menus, without sub-menus.
  if (id == 0 && attribute == ATTR_NUM_MENU_ITEMS) {
    *v = Value::ofInt(static_cast<long long>(mb->topMenus.size()));
    return 0;
  }
  auto m = mb->menus.find(id);
  if (m != mb->menus.end()) {
    switch (attribute) {
      case ATTR_MENU_NAME: *v = Value::ofText(m->second.name); return 0;
      case ATTR_DIMMED: *v = Value::ofInt(m->second.dimmed); return 0;
      // Counts the menu's direct entries, separators included, but not those of sub-menus.
      case ATTR_NUM_MENU_ITEMS: *v = Value::ofInt(static_cast<long long>(m->second.items.size())); return 0;
      case ATTR_CONSTANT_NAME: *v = Value::ofText(m->second.constantName); return 0;
      default: return fail(UIEInvalidAttribute, "menu attribute %d is unknown", attribute);
    }
  }
  auto it = mb->items.find(id);
  if (it == mb->items.end()) return fail(UIEInvalidMenuItem, "item or menu %d does not exist in bar %d", id, menuBar);
  const MenuItem &item = it->second;
  switch (attribute) {
    case ATTR_ITEM_NAME: *v = Value::ofText(item.name); return 0;
    case ATTR_CONSTANT_NAME: case ATTR_ITEM_CONSTANT_NAME: *v = Value::ofText(item.constantName); return 0;
    case ATTR_DIMMED: *v = Value::ofInt(item.dimmed); return 0;
    case ATTR_CHECKED: *v = Value::ofInt(item.checked); return 0;
    case ATTR_SHORTCUT_KEY: *v = Value::ofInt(item.shortcut); return 0;
    // 0 when the item has no sub-menu.
    case ATTR_SUBMENU_ID: *v = Value::ofInt(item.subMenu); return 0;
    case ATTR_IS_SEPARATOR: *v = Value::ofInt(item.separator); return 0;
    case ATTR_CALLBACK_DATA: *v = Value::ofPtr(item.callbackData); return 0;
    case ATTR_CALLBACK_FUNCTION_POINTER: *v = Value::ofPtr(reinterpret_cast<void *>(item.callback)); return 0;
    default: return fail(UIEInvalidAttribute, "menu item attribute %d is unknown", attribute);
  }
}

int GetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, int *value) {
  Value v;
  int rc = menu_attr_get(menuBar, itemOrMenu, attribute, &v);
  if (rc < 0) return rc;
  // The kind is checked before writing, so asking for a name or pointer as a number fails and
  // leaves *value alone.
  if (v.kind != Value::Int) return fail(UIEInvalidType, "menu attribute %d is not a number", attribute);
  *value = static_cast<int>(v.i);
  return 0;
}
int GetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, char *value) {
  Value v;
  int rc = menu_attr_get(menuBar, itemOrMenu, attribute, &v);
  if (rc < 0) return rc;
  if (v.kind != Value::Text) return fail(UIEInvalidType, "menu attribute %d is not a text", attribute);
  // Copies the text with its terminating zero; the buffer must hold the text's length plus one, as
  // no size is passed.
  std::memcpy(value, v.s.c_str(), v.s.size() + 1);
  return 0;
}
// Serves callback data and also the callback function, which menu_attr_get hands out as a plain
// pointer.
int GetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, void **value) {
  Value v;
  int rc = menu_attr_get(menuBar, itemOrMenu, attribute, &v);
  if (rc < 0) return rc;
  if (v.kind != Value::Ptr) return fail(UIEInvalidType, "menu attribute %d is not a pointer", attribute);
  *value = v.p;
  return 0;
}
int GetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, MenuCallbackPtr *value) {
  Value v;
  if (attribute != ATTR_CALLBACK_FUNCTION_POINTER) return fail(UIEInvalidType, "attribute %d is no function", attribute);
  int rc = menu_attr_get(menuBar, itemOrMenu, attribute, &v);
  if (rc < 0) return rc;
  *value = reinterpret_cast<MenuCallbackPtr>(v.p);
  return 0;
}
