// Registry of callbacks by name, and where panel files are found.
#include "cvi_callbacks.h"

#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>

#include "cvi_ini_doc.h"
#include "cvi_model.h"
#include "cvi_utility.h"

namespace {
// Maps callback names to function pointers and works out where a panel file lies. Modules add
// their tables to one shared registry, and lookups by name then return the pointer of one kind, or
// null if it is not registered by that time. The registry also holds the panel folder, which
// clearing the callbacks leaves in place.
struct Registry {
  std::map<std::string, CviCallbackEntry> entries;
  std::string panelDir;
};
Registry &registry() {
  static Registry r;
  return r;
}
const CviCallbackEntry *lookup(const std::string &name) {
  auto &m = registry().entries;
  auto it = m.find(name);
  return it == m.end() ? nullptr : &it->second;
}
}  // namespace

int cvi_register_callbacks(const CviCallbackEntry *table, int count) {
  if (!table || count < 0) return UIEInvalidArgument;
  for (int k = 0; k < count; k++) {
    // Entries ahead of a nameless one stay registered although the call reports an error.
    if (!table[k].name) return UIEInvalidArgument;
    CviCallbackEntry e = table[k];
    auto &slot = registry().entries[e.name];
    // One name may carry several kinds; a later table fills in the others.
    if (e.ctrl) slot.ctrl = e.ctrl;
    if (e.panel) slot.panel = e.panel;
    if (e.menu) slot.menu = e.menu;
    if (e.dimmer) slot.dimmer = e.dimmer;
    // The map key is its own copy of the name, so the entry need not hold on to the caller's
    // string.
    slot.name = nullptr;
  }
  return 0;
}

void cvi_clear_callbacks(void) { registry().entries.clear(); }

void cvi_set_panel_file_dir(const char *dir) { registry().panelDir = dir ? dir : ""; }

namespace cvi {

// Null means either an unknown name or one registered only for other kinds of callback.
CtrlCallbackPtr find_ctrl_callback(const std::string &name) {
  const CviCallbackEntry *e = lookup(name);
  return e ? e->ctrl : nullptr;
}
PanelCallbackPtr find_panel_callback(const std::string &name) {
  const CviCallbackEntry *e = lookup(name);
  return e ? e->panel : nullptr;
}
MenuCallbackPtr find_menu_callback(const std::string &name) {
  const CviCallbackEntry *e = lookup(name);
  return e ? e->menu : nullptr;
}
MenuDimmerCallbackPtr find_menu_dimmer(const std::string &name) {
  const CviCallbackEntry *e = lookup(name);
  return e ? e->dimmer : nullptr;
}

// Only regular files count, so a folder of the same name is not taken for a panel file.
static bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string resolve_panel_file(const char *fileName) {
  std::string given = native_path(fileName);
  if (exists(given)) return given;
  // Drops the folders of the given path: "a/b/main.uir" becomes "main.uir", and a name without a
  // slash stays whole.
  std::string base = given.substr(given.find_last_of('/') == std::string::npos ? 0 : given.find_last_of('/') + 1);
  // Works on a copy, so a folder taken from the environment or the project is not remembered but
  // looked up again at the next call.
  std::string dir = registry().panelDir;
  if (dir.empty()) {
    const char *env = std::getenv("PQ_UIR_DIR");
    if (env && *env) dir = env;
  }
  if (dir.empty()) {
    char project[1024];
    if (GetProjectDir(project) == 0) dir = std::string(project) + "/uir";
  }
  return dir + "/" + base;
}

}  // namespace cvi
