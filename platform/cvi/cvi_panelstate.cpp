// Panel states: the values of a panel's controls kept under a state number in
// one file, an ini of our own ("[State <n>]"): values, list choices, and the
// contents of tables and graphs as their style saves them. A state remembers
// which panel kind wrote it, so recalling it into another kind fails and
// changes nothing.
#include <cstdlib>
#include <map>
#include <memory>

#include "cvi_ini_doc.h"
#include "cvi_model.h"

using namespace cvi;

// Writes the controls of a panel into one section of an ini file and puts them back later.
// SavePanelState and RecallPanelState share the key forms Panel, Ctrl.<id>, Index.<id>,
// Checked.<id> and Ext.<id>.<name>, and encode and decode share the type letters, so each pair
// must change together. Recall runs in two passes over the section: the first parses what can be
// refused and builds new extensions on the side, the second applies it all to the panel.
static std::string panel_kind(const Panel &p) {
  std::string file = native_path(p.fileName.c_str());
  // The folder is dropped, so a state still matches when the same file is loaded from elsewhere:
  // /ui/main.uir with resource 2 and constant MAIN gives main.uir|2|MAIN.
  size_t slash = file.find_last_of('/');
  if (slash != std::string::npos) file = file.substr(slash + 1);
  return file + "|" + std::to_string(p.resourceId) + "|" + p.constantName;
}

static std::string encode(const Value &v) {
  switch (v.kind) {
    case Value::Int: return "i:" + std::to_string(v.i);
    case Value::Double: {
      char buf[40];
      // Seventeen significant digits are enough to read back the same double; 0.1 is written as
      // d:0.10000000000000001.
      snprintf(buf, sizeof buf, "d:%.17g", v.d);
      return buf;
    }
    case Value::Text: return "t:\"" + ini_escape(v.s) + "\"";
    default: return "";
  }
}

// Expects a type letter, a colon and the body, so i:42 gives the integer 42. Only a missing colon,
// an unknown letter or missing quotes fail it; digits are not checked.
static bool decode(const std::string &text, Value *v) {
  if (text.size() < 2 || text[1] != ':') return false;
  std::string body = text.substr(2);
  switch (text[0]) {
    case 'i': *v = Value::ofInt(std::strtoll(body.c_str(), nullptr, 10)); return true;
    case 'd': *v = Value::ofDouble(std::strtod(body.c_str(), nullptr)); return true;
    case 't':
      // The size test keeps a single quote mark from counting as both the opening and the closing
      // one.
      if (body.size() < 2 || body.front() != '"' || body.back() != '"') return false;
      *v = Value::ofText(ini_unescape(body.substr(1, body.size() - 2)));
      return true;
    default: return false;
  }
}

int SavePanelState(int panel, const char *fileName, int stateNumber) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  if (!fileName || !*fileName) return fail(UIEInvalidArgument, "no panel-state file named");
  std::string path = native_path(fileName);
  IniDoc doc;
  int rc = doc.readFile(path);
  // A missing file is fine, as the first save creates it. Other read errors stop here, before the
  // file would be written over without its old states.
  if (rc < 0 && rc != UIEFileNotFound) return fail(rc, "cannot read panel-state file \"%s\"", path.c_str());
  std::string sec = "State " + std::to_string(stateNumber);
  // Dropped whole, so no key of an earlier save lingers, for instance of a control since removed.
  // Other states stay in doc and are written back with it.
  doc.removeSection(sec);
  doc.addSection(sec);
  doc.put(sec, "Panel", panel_kind(*p));
  for (auto &kv : p->ctrls) {
    const Ctrl &c = *kv.second;
    std::string id = std::to_string(kv.first);
    if (is_list_style(c.style)) {
      doc.put(sec, "Index." + id, std::to_string(c.index));
      std::string checks;
      // One digit for each item in list order: three items with the first and last checked give
      // 101.
      for (const auto &li : c.items) checks += li.checked ? '1' : '0';
      if (c.style == CTRL_CHECK_LIST) doc.put(sec, "Checked." + id, checks);
    } else if (c.value.kind != Value::None) {
      doc.put(sec, "Ctrl." + id, encode(c.value));
    }
    const StyleHooks *h = style_hooks(c.style);
    if (h && h->saveState && c.extension) {
      StateRecords records;
      h->saveState(c, &records);
      for (const auto &rec : records) doc.put(sec, "Ext." + id + "." + rec.first, rec.second);
    }
  }
  rc = doc.writeFile(path);
  if (rc < 0) return fail(rc, "cannot write panel-state file \"%s\"", path.c_str());
  return 0;
}

int RecallPanelState(int panel, const char *fileName, int stateNumber) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  if (!fileName || !*fileName) return fail(UIEInvalidArgument, "no panel-state file named");
  std::string path = native_path(fileName);
  IniDoc doc;
  if (doc.readFile(path) < 0) return fail(UIEFileNotFound, "panel-state file \"%s\" not found", path.c_str());
  std::string sec = "State " + std::to_string(stateNumber);
  const IniSection *s = doc.section(sec);
  if (!s) return fail(UIEStateNotFound, "panel-state file \"%s\" has no state %d", path.c_str(), stateNumber);
  const std::string *kind = doc.get(sec, "Panel");
  if (!kind || *kind != panel_kind(*p))
    return fail(UIEStateMismatch, "state %d was saved by panel \"%s\", not by \"%s\"", stateNumber,
                kind ? kind->c_str() : "?", panel_kind(*p).c_str());
  // Checked before anything changes, so a damaged state leaves the panel alone.
  std::map<int, StateRecords> extRecords;
  for (const auto &it : s->items) {
    Value v;
    // rfind at position 0 is a prefix test. The decoded value is thrown away here; the second pass
    // decodes it again.
    if (it.key.rfind("Ctrl.", 0) == 0 && !decode(it.value, &v))
      return fail(UIEBadFileFormat, "state %d: bad value \"%s\"", stateNumber, it.value.c_str());
    if (it.key.rfind("Ext.", 0) == 0) {
      // The search starts behind "Ext." and finds the dot after the id: in Ext.12.cells it is at
      // position 6, giving control 12 and record name cells.
      size_t dot = it.key.find('.', 4);
      if (dot == std::string::npos) return fail(UIEBadFileFormat, "state %d: bad key \"%s\"", stateNumber, it.key.c_str());
      extRecords[std::atoi(it.key.c_str() + 4)].push_back({it.key.substr(dot + 1), it.value});
    }
  }
  // Owns the rebuilt extensions until all have succeeded; an early return frees them and the panel
  // keeps its old ones.
  std::map<int, std::unique_ptr<CtrlExtension>> restored;
  for (const auto &kv : extRecords) {
    Ctrl *c = find_ctrl(panel, kv.first);
    const StyleHooks *h = c ? style_hooks(c->style) : nullptr;
    // A control that is gone, or whose style restores nothing, is skipped and does not fail the
    // recall.
    if (!h || !h->restoreState || !c->extension) continue;
    restored[kv.first] = h->restoreState(*c, kv.second);
    if (!restored[kv.first])
      return fail(UIEBadFileFormat, "state %d: the contents of control %d are damaged", stateNumber, kv.first);
  }
  // No error return follows from here on, so the panel is not left half recalled by one.
  for (auto &kv : restored) find_ctrl(panel, kv.first)->extension = std::move(kv.second);
  for (const auto &it : s->items) {
    size_t dot = it.key.find('.');
    // Keys without a dot, such as Panel, belong to no control.
    if (dot == std::string::npos) continue;
    int id = std::atoi(it.key.c_str() + dot + 1);
    Ctrl *c = find_ctrl(panel, id);
    if (!c) continue;
    std::string what = it.key.substr(0, dot);
    if (what == "Ctrl") {
      Value v;
      decode(it.value, &v);
      if (c->style == CTRL_TEXT_BOX) c->value = v;
      else set_ctrl_value(*c, v);
    } else if (what == "Index" && is_list_style(c->style)) {
      int idx = std::atoi(it.value.c_str());
      // -1 is accepted as well as each valid position: with three items, -1 to 2. An index beyond
      // a list that has since become shorter is ignored, and the current choice stays.
      if (idx >= -1 && idx < static_cast<int>(c->items.size())) c->index = idx;
    } else if (what == "Checked") {
      // Stops at the shorter of list and saved digits; items past the saved ones keep their marks.
      for (size_t k = 0; k < c->items.size() && k < it.value.size(); k++) c->items[k].checked = it.value[k] == '1';
    }
  }
  return 0;
}
