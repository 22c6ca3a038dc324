// Panel resource files: our own ini-shaped text. Sections "[Panel <id>]",
// "[Panel <id> Control <id>]", "[MenuBar <id>]", "[MenuBar <id> Menu <id>]"
// and "[MenuBar <id> Item <id>]"; controls take their tab order from the file
// and lie in front of those before them. Callbacks and menu dimmers are named.
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>

#include "cvi_ini_doc.h"
#include "cvi_model.h"

namespace cvi {

// Builds panels and menu bars from the sections of an ini document. LoadPanel fills a Panel that
// is still private, applies its control sections in file order, and enters it into the shared
// state only when all of that has succeeded; the menu bar follows, as it needs the registered
// panel. load_menu_bar_from likewise collects menus and items first, links them by id and
// registers the bar last. An error on the way therefore drops the unfinished object, and a failed
// menu bar takes its new panel down again.
struct SectionName {
  std::string kind;  // "Panel" or "MenuBar"
  int id = 0;
  std::string subKind;  // "", "Control", "Menu", "Item"
  int subId = 0;
};

// "Panel 3 Control 7" gives Panel, 3, Control and 7, and "Panel 3" leaves subKind empty. "Panel 3
// Control" is refused because a sub-kind needs its id.
static bool parse_section_name(const std::string &name, SectionName *out) {
  std::istringstream in(name);
  if (!(in >> out->kind >> out->id)) return false;
  if (in >> out->subKind) {
    if (!(in >> out->subId)) return false;
  }
  return true;
}

// Both leave *v alone unless the whole text is a number.
static bool parse_int(const std::string &text, long long *v) {
  // Without this test an empty text would pass as 0, since strtoll stops at its end without
  // complaint.
  if (text.empty()) return false;
  char *end = nullptr;
  // Base 0 lets the prefix choose the notation: "0x10" is 16, and "010" is octal 8.
  long long x = std::strtoll(text.c_str(), &end, 0);
  if (!end || *end != '\0') return false;
  *v = x;
  return true;
}

static bool parse_double(const std::string &text, double *v) {
  if (text.empty()) return false;
  char *end = nullptr;
  double x = std::strtod(text.c_str(), &end);
  if (!end || *end != '\0') return false;
  *v = x;
  return true;
}

static std::string text_of(const std::string &raw) {
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  // Unquoted text is taken literally, without unescaping.
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') return ini_unescape(raw.substr(1, raw.size() - 2));
  return raw;
}

// A value written in a panel file, typed by what it is set on.
static bool parse_value(const std::string &raw, Value::Kind kind, Value *out) {
  long long i;
  double d;
  switch (kind) {
    case Value::Int:
      if (!parse_int(raw, &i)) return false;
      *out = Value::ofInt(i);
      return true;
    case Value::Double:
      if (!parse_double(raw, &d)) return false;
      *out = Value::ofDouble(d);
      return true;
    case Value::Text: *out = Value::ofText(text_of(raw)); return true;
    default:
      // With no fixed kind the text decides: 12 becomes an integer, 1.5 a double, and "12" in
      // quotes a text, because the quote stops both number parsers.
      if (parse_int(raw, &i)) *out = Value::ofInt(i);
      else if (parse_double(raw, &d)) *out = Value::ofDouble(d);
      else *out = Value::ofText(text_of(raw));
      return true;
  }
}

static Value::Kind kind_of_data_type(int dataType) {
  if (dataType == VAL_STRING) return Value::Text;
  if (dataType == VAL_DOUBLE || dataType == VAL_FLOAT) return Value::Double;
  // Every other data type, characters included, is held as an integer.
  return Value::Int;
}

// Returns the first match or null. The pointer leads into the section, so it holds only as long as
// the document does.
static const std::string *item(const IniSection &s, const char *key) {
  for (const auto &it : s.items)
    if (ini_name_equal(it.key, key)) return &it.value;
  return nullptr;
}

static int load_doc(const char *fileName, IniDoc *doc, std::string *path) {
  if (!fileName || !*fileName) return fail(UIEFileNotFound, "no panel file named");
  *path = resolve_panel_file(fileName);
  // Set before reading, so that it is in force while the file is parsed.
  doc->duplicateChecking = true;
  if (doc->readFile(*path) < 0) return fail(UIEFileNotFound, "panel file \"%s\" not found (%s)", fileName, path->c_str());
  return 0;
}

static int attribute_of_key(const std::string &key, const AttrInfo **info) {
  // "Attr.ATTR_TEXT_COLOR" or "Attr.840"
  std::string name = key.substr(5);
  long long n;
  *info = parse_int(name, &n) ? attr_info(static_cast<int>(n)) : attr_by_name(name);
  return *info ? 0 : UIEInvalidAttribute;
}

static int apply_ctrl_section(Panel &p, const IniSection &sec, int id, const std::string &file) {
  const std::string *type = item(sec, "Type");
  long long n;
  // The type may be a number or a style name. 0 stands for none, and style_name then weeds out
  // numbers that are no known style.
  int style = type ? (parse_int(*type, &n) ? static_cast<int>(n) : style_by_name(*type)) : 0;
  if (!style || !style_name(style))
    return fail(UIEBadFileFormat, "%s: control %d of panel %d has no known type", file.c_str(), id, p.resourceId);
  // A missing key and an unreadable number both give the default.
  auto num = [&](const char *key, int dflt) {
    const std::string *v = item(sec, key);
    long long x;
    return v && parse_int(*v, &x) ? static_cast<int>(x) : dflt;
  };
  const std::string *label = item(sec, "Label");
  // The control has to exist before anything else in the section can be applied; new_ctrl enters
  // it in p.ctrls under its id, where it is fetched below.
  int rc = new_ctrl(p, style, id, label ? text_of(*label).c_str() : "", num("Top", 0), num("Left", 0));
  if (rc < 0) return rc;
  Ctrl &c = *p.ctrls[id];
  if (const std::string *v = item(sec, "ConstantName")) c.constantName = *v;
  // Written only when the key is present, so a control without it keeps the height that new_ctrl
  // gave it.
  if (item(sec, "Height")) c.attrs[ATTR_HEIGHT] = Value::ofInt(num("Height", 0));
  if (item(sec, "Width")) c.attrs[ATTR_WIDTH] = Value::ofInt(num("Width", 0));
  if (item(sec, "DataType")) {
    const std::string &dt = *item(sec, "DataType");
    static const char *names[] = {"VAL_CHAR", "VAL_INTEGER", "VAL_SHORT_INTEGER", "VAL_FLOAT", "VAL_DOUBLE",
                                  "VAL_STRING", "VAL_UNSIGNED_SHORT_INTEGER", "VAL_UNSIGNED_INTEGER",
                                  "VAL_UNSIGNED_CHAR"};
    // -1 means not recognised. A name counts as its index in the table, so "VAL_DOUBLE" gives 4,
    // and the table must keep the order of the VAL_ constants.
    long long t = -1;
    if (!parse_int(dt, &t))
      for (int k = 0; k < 9; k++)
        if (dt == names[k]) t = k;
    if (t < 0 || t > 8) return fail(UIEBadFileFormat, "%s: control %d has data type \"%s\"", file.c_str(), id, dt.c_str());
    c.attrs[ATTR_DATA_TYPE] = Value::ofInt(t);
    // The start value must have the kind of the new data type, so it is replaced by a zero of that
    // kind.
    if (is_numeric_style(style))
      c.value = kind_of_data_type(static_cast<int>(t)) == Value::Double ? Value::ofDouble(0) : Value::ofInt(0);
  }
  // Read back after the DataType key was applied, so a control without that key uses the type it
  // already has. This kind governs the item values and the Value key below.
  Value dtv;
  attr_get(c, ATTR_DATA_TYPE, &dtv);
  Value::Kind valueKind = kind_of_data_type(static_cast<int>(dtv.asInt()));
  for (const auto &it : sec.items) {
    if (it.key.size() > 5 && strncasecmp(it.key.c_str(), "Item.", 5) == 0) {
      // "label|value"; a value-less item takes its position as value
      size_t bar = it.value.rfind('|');
      ListItem li;
      li.label = text_of(bar == std::string::npos ? it.value : it.value.substr(0, bar));
      // Positions count from 0, so a third item without a value gets 2.
      if (bar == std::string::npos) li.value = Value::ofInt(static_cast<long long>(c.items.size()));
      else if (!parse_value(it.value.substr(bar + 1), valueKind, &li.value))
        return fail(UIEBadFileFormat, "%s: item \"%s\" of control %d has a bad value", file.c_str(), it.value.c_str(), id);
      c.items.push_back(li);
      // The first item becomes the selected one, unless an index is already set.
      if (c.index < 0) c.index = 0;
    } else if (it.key.size() > 5 && strncasecmp(it.key.c_str(), "Attr.", 5) == 0) {
      const AttrInfo *info = nullptr;
      if (attribute_of_key(it.key, &info) < 0)
        return fail(UIEBadFileFormat, "%s: control %d names unknown attribute \"%s\"", file.c_str(), id, it.key.c_str());
      Value v;
      if (!parse_value(it.value, info->kind, &v) || attr_set(c, info->id, v) < 0)
        return fail(UIEBadFileFormat, "%s: control %d: bad value \"%s\" for %s", file.c_str(), id, it.value.c_str(), info->name);
    }
  }
  // Handled after the loop, whatever its place in the section, so the items and attributes are in
  // place when the value is set.
  if (const std::string *v = item(sec, "Value")) {
    Value val;
    if (!parse_value(*v, is_text_value_style(style) ? Value::Text : valueKind, &val) || set_ctrl_value(c, val) < 0)
      return fail(UIEBadFileFormat, "%s: control %d: bad value \"%s\"", file.c_str(), id, v->c_str());
    c.defaultValue = c.value;
    // A list's default is the value written in the file rather than what set_ctrl_value left in
    // c.value.
    if (is_list_style(style)) c.defaultValue = val;
  }
  if (const std::string *cb = item(sec, "Callback")) {
    // An empty name means no callback. Any other must be registered before the file is loaded, or
    // the whole load fails.
    if (!cb->empty()) {
      c.callback = find_ctrl_callback(*cb);
      if (!c.callback)
        return fail(UIECallbackNotFound, "%s: callback \"%s\" of control %d is not registered", file.c_str(), cb->c_str(), id);
      c.callbackName = *cb;
    }
  }
  // Comes last, so that the first due time is reckoned with the interval read from this section.
  if (style == CTRL_TIMER) timer_restart(c);
  return 0;
}

int load_menu_bar_from(int panel, const IniDoc &doc, const std::string &file, int menuBarId);

}  // namespace cvi

using namespace cvi;

int LoadPanel(int parentPanel, const char *fileName, int resourceId) {
  if (parentPanel != 0 && !find_panel(parentPanel)) return fail(UIEInvalidPanel, "parent panel %d does not exist", parentPanel);
  // head and ctrlSections point into this document, so it must stay alive and unchanged until the
  // function returns.
  IniDoc doc;
  std::string path;
  int rc = load_doc(fileName, &doc, &path);
  if (rc < 0) return rc;
  const IniSection *head = nullptr;
  std::vector<std::pair<int, const IniSection *>> ctrlSections;
  for (const auto &s : doc.sections()) {
    SectionName sn;
    // Sections with unreadable names, other kinds and other ids are skipped without an error, so
    // one file can hold many panels and menu bars.
    if (!parse_section_name(s.name, &sn) || !ini_name_equal(sn.kind, "Panel") || sn.id != resourceId) continue;
    if (sn.subKind.empty()) head = &s;
    else if (ini_name_equal(sn.subKind, "Control")) ctrlSections.push_back({sn.subId, &s});
  }
  if (!head) return fail(UIEResourceNotFound, "panel file \"%s\" has no panel %d", fileName, resourceId);

  State &st = state();
  auto p = std::make_unique<Panel>();
  // The number is only looked at here. The counter moves on after the last control has loaded, so
  // a load that fails before then uses up no handle.
  p->handle = st.nextPanel;
  p->parent = parentPanel;
  p->fileName = fileName;
  p->resourceId = resourceId;
  if (const std::string *v = item(*head, "ConstantName")) p->constantName = *v;
  static const struct { const char *key; int attr; } geometry[] = {
      {"Top", ATTR_TOP}, {"Left", ATTR_LEFT}, {"Height", ATTR_HEIGHT}, {"Width", ATTR_WIDTH}};
  // A missing key leaves the panel's default, whereas a number that cannot be read fails the load.
  for (const auto &g : geometry)
    if (const std::string *v = item(*head, g.key)) {
      long long x;
      if (!parse_int(*v, &x)) return fail(UIEBadFileFormat, "%s: panel %d: bad %s", fileName, resourceId, g.key);
      p->attrs[g.attr] = Value::ofInt(x);
    }
  if (const std::string *v = item(*head, "Title")) p->attrs[ATTR_TITLE] = Value::ofText(text_of(*v));
  for (const auto &it : head->items) {
    if (it.key.size() > 5 && strncasecmp(it.key.c_str(), "Attr.", 5) == 0) {
      const AttrInfo *info = nullptr;
      Value v;
      // ATTR_CLOSE_CTRL bypasses panel_attr_set and is stored directly below, as the panel has no
      // controls yet at this point.
      if (attribute_of_key(it.key, &info) < 0 || !parse_value(it.value, info->kind, &v) ||
          (info->id != ATTR_CLOSE_CTRL && panel_attr_set(*p, info->id, v) < 0))
        return fail(UIEBadFileFormat, "%s: panel %d: bad attribute line \"%s\"", fileName, resourceId, it.key.c_str());
      if (info->id == ATTR_CLOSE_CTRL) p->attrs[ATTR_CLOSE_CTRL] = v;
    }
  }
  if (const std::string *cb = item(*head, "Callback")) {
    if (!cb->empty()) {
      p->callback = find_panel_callback(*cb);
      if (!p->callback)
        return fail(UIECallbackNotFound, "%s: panel callback \"%s\" is not registered", fileName, cb->c_str());
      p->callbackName = *cb;
    }
  }
  // The file's order is kept, because the order in which controls are created gives their tab
  // order.
  for (const auto &cs : ctrlSections) {
    rc = apply_ctrl_section(*p, *cs.second, cs.first, fileName);
    if (rc < 0) return rc;
  }
  int handle = p->handle;
  st.nextPanel++;
  p->zOrder = ++st.zCounter;
  // Taken before the move, which leaves p empty.
  Panel *raw = p.get();
  st.panels[handle] = std::move(p);
  if (parentPanel) find_panel(parentPanel)->children.push_back(handle);
  // The first operable control in tab order starts out active; with none, activeCtrl keeps its
  // initial value.
  for (int id : raw->tabOrder)
    if (is_operable(*raw->ctrls[id])) {
      raw->activeCtrl = id;
      break;
    }
  if (const std::string *mb = item(*head, "MenuBar")) {
    long long id;
    // A MenuBar entry that is not a number is passed over, and the panel loads without a bar.
    if (parse_int(*mb, &id)) {
      rc = load_menu_bar_from(handle, doc, fileName, static_cast<int>(id));
      if (rc < 0) {
        // The panel is registered and linked to its parent by now, so it has to be discarded
        // explicitly; returning alone would leave it in the state.
        discard_panel_tree(handle);
        return rc;
      }
    }
  }
  return handle;
}

// Panel 0 loads the bar without attaching it to a panel.
int LoadMenuBar(int panel, const char *fileName, int menuBarId) {
  if (panel != 0 && !find_panel(panel)) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  IniDoc doc;
  std::string path;
  int rc = load_doc(fileName, &doc, &path);
  if (rc < 0) return rc;
  return load_menu_bar_from(panel, doc, fileName, menuBarId);
}

namespace cvi {

int load_menu_bar_from(int panel, const IniDoc &doc, const std::string &file, int menuBarId) {
  auto mb = std::make_unique<MenuBar>();
  bool found = false;
  for (const auto &s : doc.sections()) {
    SectionName sn;
    if (!parse_section_name(s.name, &sn) || !ini_name_equal(sn.kind, "MenuBar") || sn.id != menuBarId) continue;
    if (sn.subKind.empty()) {
      // The bar's plain section must be present; its menus and items alone do not make a bar.
      found = true;
      if (const std::string *d = item(s, "Dimmer")) {
        if (!d->empty()) {
          mb->dimmer = find_menu_dimmer(*d);
          if (!mb->dimmer)
            return fail(UIECallbackNotFound, "%s: menu dimmer \"%s\" is not registered", file.c_str(), d->c_str());
        }
      }
      continue;
    }
    long long x;
    const std::string *name = item(s, "Name");
    const std::string *cname = item(s, "ConstantName");
    if (ini_name_equal(sn.subKind, "Menu")) {
      Menu m;
      m.id = sn.subId;
      m.name = name ? text_of(*name) : "";
      m.constantName = cname ? *cname : "";
      const std::string *parentItem = item(s, "Parent");
      // Parent is the id of the item that opens this menu. Missing or unreadable it becomes 0,
      // which makes the menu a top-level one.
      m.parentItem = parentItem && parse_int(*parentItem, &x) ? static_cast<int>(x) : 0;
      // Menus and items share one range of ids, so each new id is checked against both.
      if (mb->menus.count(m.id) || mb->items.count(m.id))
        return fail(UIEBadFileFormat, "%s: menu bar %d uses id %d twice", file.c_str(), menuBarId, m.id);
      mb->menus[m.id] = m;
      if (!m.parentItem) mb->topMenus.push_back(m.id);
    } else if (ini_name_equal(sn.subKind, "Item")) {
      MenuItem it;
      it.id = sn.subId;
      it.name = name ? text_of(*name) : "";
      it.constantName = cname ? *cname : "";
      const std::string *menu = item(s, "Menu");
      if (!menu || !parse_int(*menu, &x))
        return fail(UIEBadFileFormat, "%s: item %d of menu bar %d names no menu", file.c_str(), it.id, menuBarId);
      it.menu = static_cast<int>(x);
      // atoi gives 0 for text that is no number, so such a flag counts as off.
      if (const std::string *v = item(s, "Dimmed")) it.dimmed = std::atoi(v->c_str()) != 0;
      if (const std::string *v = item(s, "Checked")) it.checked = std::atoi(v->c_str()) != 0;
      if (const std::string *v = item(s, "Separator")) it.separator = std::atoi(v->c_str()) != 0;
      if (const std::string *v = item(s, "Shortcut")) it.shortcut = static_cast<int>(std::strtol(v->c_str(), nullptr, 0));
      if (const std::string *cb = item(s, "Callback")) {
        if (!cb->empty()) {
          it.callback = find_menu_callback(*cb);
          if (!it.callback)
            return fail(UIECallbackNotFound, "%s: menu callback \"%s\" is not registered", file.c_str(), cb->c_str());
        }
      }
      if (mb->menus.count(it.id) || mb->items.count(it.id))
        return fail(UIEBadFileFormat, "%s: menu bar %d uses id %d twice", file.c_str(), menuBarId, it.id);
      mb->items[it.id] = it;
    }
  }
  if (!found) return fail(UIEResourceNotFound, "panel file \"%s\" has no menu bar %d", file.c_str(), menuBarId);
  // Linking waits until all sections are read, so an item may stand before its menu in the file.
  for (auto &kv : mb->items) {
    auto m = mb->menus.find(kv.second.menu);
    if (m == mb->menus.end())
      return fail(UIEBadFileFormat, "%s: item %d lies in missing menu %d", file.c_str(), kv.first, kv.second.menu);
    m->second.items.push_back(kv.first);
  }
  // Each sub-menu knows its parent item from the file; here the item learns its sub-menu, so the
  // link can be followed both ways.
  for (auto &kv : mb->menus)
    if (kv.second.parentItem) {
      auto it = mb->items.find(kv.second.parentItem);
      if (it == mb->items.end())
        return fail(UIEBadFileFormat, "%s: sub-menu %d hangs on missing item %d", file.c_str(), kv.first, kv.second.parentItem);
      it->second.subMenu = kv.first;
    }
  // Later ids start above the highest one in use: menus 1 and 2 with items 10 and 11 give 12, and
  // an empty bar gives 2.
  int maxId = 1;
  for (auto &kv : mb->menus) maxId = std::max(maxId, kv.first);
  for (auto &kv : mb->items) maxId = std::max(maxId, kv.first);
  mb->nextId = maxId + 1;
  State &st = state();
  // The handle is drawn only after the last check, so failed loads leave the counter alone.
  mb->handle = st.nextMenuBar++;
  mb->panel = panel;
  mb->fileName = file;
  mb->resourceId = menuBarId;
  int handle = mb->handle;
  st.menuBars[handle] = std::move(mb);
  if (panel) {
    // Not tested for null: LoadPanel has registered the panel before calling, and LoadMenuBar has
    // looked it up.
    Panel *p = find_panel(panel);
    // The panel's previous bar is discarded while its handle is still known; the next line
    // overwrites it.
    if (p->menuBar) DiscardMenuBar(p->menuBar);
    p->menuBar = handle;
  }
  return handle;
}

}  // namespace cvi
