// The menu walk: starts the program in the current folder (its program
// folder) headless, with its arguments (a definition file opens its
// evaluation), closes the start-up dialogs and picks every item of the
// main window's menu bar as a person would, each after the bar was opened.
// An item must be dimmed (it, or a menu above it) or act: open a panel or a
// popup, change a check mark, a menu text, the clipboard or a file of the
// program folder. What a pick opens is closed again before the next one.
// File > Exit comes last and must end the program. Prints one line per item
// ("acts", "dimmed", "by design", or "DOES NOTHING") and exits 1 when an
// item does nothing and is not in the table of items that do nothing on
// purpose.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cvi_model.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "program_callbacks.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "tools/play_steps.h"

namespace fs = std::filesystem;

namespace {

// Items that do nothing on purpose in the walk's state, by the path the
// walk prints, with the reason.
struct ByDesign {
  const char *path, *why;
};
const ByDesign kByDesign[] = {
    {"Options > Evaluation options > Plt averaging > Plt two-hour blocks",
     "the stored mode: choosing it again changes nothing"},
    {"Evaluation > Evaluation set", "the tool bar's twin: enabled and dimmed with the evaluation, no action of its own"},
    {"Evaluation > Evaluation list", "the tool bar's twin: enabled and dimmed with the evaluation, no action of its own"},
};

const char *by_design(const std::string &path) {
  for (const ByDesign &b : kByDesign)
    if (path == b.path) return b.why;
  return nullptr;
}


// What a pick can change, as a person or the program folder would notice it.
struct Snapshot {
  std::set<int> panels;
  std::map<int, bool> visible;
  size_t popups = 0;
  std::map<std::string, std::string> marks;  // item path -> checked, name
  std::string clipboard;
  std::map<std::string, std::string> files;  // path -> size and time
};

void open_bar(int bar) {
  cvi::MenuBar *mb = cvi::find_menu_bar(bar);
  if (mb && mb->dimmer) mb->dimmer(bar, mb->panel);
}

// Every leaf item of the bar: (path, id), in the order the menus show them.
std::vector<std::pair<std::string, int>> leaves(int bar) {
  std::vector<std::pair<std::string, int>> out;
  cvi::MenuBar *mb = cvi::find_menu_bar(bar);
  if (!mb) return out;
  std::function<void(const cvi::Menu &, const std::string &)> walk = [&](const cvi::Menu &m, const std::string &at) {
    for (int id : m.items) {
      auto it = mb->items.find(id);
      if (it == mb->items.end() || it->second.separator) continue;
      std::string path = at + " > " + PlaySteps_ShownName(it->second.name);
      auto sub = mb->menus.find(it->second.subMenu);
      if (it->second.subMenu && sub != mb->menus.end())
        walk(sub->second, path);
      else
        out.push_back({path, id});
    }
  };
  for (int id : mb->topMenus) {
    auto m = mb->menus.find(id);
    if (m != mb->menus.end()) walk(m->second, PlaySteps_ShownName(m->second.name));
  }
  return out;
}

// The item of that path now (the dimmer may have made the sub-menus anew), 0 when gone.
int item_at(int bar, const std::string &path) {
  for (const auto &leaf : leaves(bar))
    if (leaf.first == path) return leaf.second;
  return 0;
}

Snapshot take(int bar) {
  Snapshot s;
  for (auto &kv : cvi::state().panels) {
    s.panels.insert(kv.first);
    s.visible[kv.first] = kv.second->visible;
  }
  s.popups = cvi_test_popups().size();
  if (cvi::MenuBar *mb = cvi::find_menu_bar(bar))
    for (auto &kv : mb->items)
      s.marks[std::to_string(kv.first)] = std::string(kv.second.checked ? "1 " : "0 ") + kv.second.name;
  s.clipboard = cvi_test_clipboard_text();
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(".", ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat st;
    if (!it->is_regular_file(ec) || stat(it->path().c_str(), &st) != 0) continue;
    s.files[it->path().string()] = std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                                   std::to_string(st.st_mtim.tv_nsec);
  }
  return s;
}

// What changed, in a few words; empty when nothing did.
std::string changes(const Snapshot &a, const Snapshot &b) {
  for (int p : b.panels)
    if (!a.panels.count(p)) return "opens panel \"" + cvi::find_panel(p)->constantName + "\"";
  for (auto &kv : b.visible)
    if (a.visible.count(kv.first) && a.visible.at(kv.first) != kv.second)
      return std::string(kv.second ? "shows" : "hides") + " panel \"" + cvi::find_panel(kv.first)->constantName + "\"";
  for (int p : a.panels)
    if (!b.panels.count(p)) return "closes a panel";
  if (b.popups != a.popups) {
    const std::vector<CviPopupShown> shown = cvi_test_popups();
    return "shows popup \"" + shown.back().title + "\"";
  }
  for (auto &kv : b.marks) {
    auto was = a.marks.find(kv.first);
    if (was == a.marks.end() || was->second != kv.second) return "changes menu item " + kv.first;
  }
  if (a.clipboard != b.clipboard) return "fills the clipboard";
  for (auto &kv : b.files) {
    auto was = a.files.find(kv.first);
    if (was == a.files.end() || was->second != kv.second) return "writes " + kv.first;
  }
  for (auto &kv : a.files)
    if (!b.files.count(kv.first)) return "removes " + kv.first;
  return "";
}

bool idle() { return cvi_test_queue_length() == 0 && cvi_test_dispatch_depth() == 0; }

// A button that closes its dialog without doing anything.
int cancel_button(int panel) {
  cvi::Panel *p = cvi::find_panel(panel);
  if (!p) return 0;
  static const char *const kWords[] = {"CANCEL", "QUIT", "CLOSE", "ABBRUCH", "ABBR", "SHUT", "ESC", "EXIT", "OK"};
  for (const char *word : kWords)
    for (auto &kv : p->ctrls) {
      std::string name = kv.second->constantName;
      for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (name.find(word) != std::string::npos) return kv.first;
    }
  return 0;
}

enum { kItemExit = 11 };  // File > Exit

int g_faults = 0;

struct Walk {
  int bar = 0;
  std::vector<std::pair<std::string, int>> items;
  size_t next = 0;
  std::string exitPath;
};

void walk_from(std::shared_ptr<Walk> w);

// Closes what the pick opened, newest first: its close box, then its cancel
// button, then the run-time discards it; then the next item. A modal
// dialog's callback waits until its panel goes, so only the queue must be
// empty before the person acts on it.
void tidy(std::shared_ptr<Walk> w, std::set<int> before, int attempt) {
  if (cvi_test_queue_length() > 0) {
    cvi_test_at(0.02, [w, before, attempt] { tidy(w, before, attempt); });
    return;
  }
  int newest = 0;
  for (auto &kv : cvi::state().panels)
    if (!before.count(kv.first) && kv.first > newest && !kv.second->parent) newest = kv.first;
  if (!newest) {
    walk_from(w);
    return;
  }
  if (attempt == 0) {
    cvi_test_close(newest);
  } else if (attempt == 1 && cancel_button(newest)) {
    cvi_test_commit(newest, cancel_button(newest));
  } else {
    auto &stack = cvi::state().popupStack;
    if (!stack.empty() && stack.back() == newest) RemovePopup(0);
    if (cvi::find_panel(newest)) DiscardPanel(newest);
    attempt = -1;
  }
  cvi_test_at(0.02, [w, before, attempt] { tidy(w, before, attempt + 1); });
}

void report(std::shared_ptr<Walk>, const std::string &path, const std::string &what, bool fault) {
  std::printf("%-70s %s\n", path.c_str(), what.c_str());
  std::fflush(stdout);
  if (fault) g_faults++;
}

// A callback that waits on a panel it opened (a modal dialog) keeps the
// dispatch busy: the panel is its act, and the person closes it.
void after_pick(std::shared_ptr<Walk> w, std::string path, Snapshot before, int waited) {
  if (!idle()) {
    Snapshot now = take(w->bar);
    std::string what = changes(before, now);
    if (!what.empty() && waited > 25) {
      report(w, path, "acts: " + what + " (and waits on it)", false);
      tidy(w, before.panels, 0);
      return;
    }
    if (waited > 3000) {
      report(w, path, "DOES NOT RETURN", true);
      std::exit(1);
    }
    cvi_test_at(0.02, [w, path, before, waited] { after_pick(w, path, before, waited + 1); });
    return;
  }
  std::string what = changes(before, take(w->bar));
  if (!what.empty())
    report(w, path, "acts: " + what, false);
  else if (const char *why = by_design(path))
    report(w, path, std::string("by design: ") + why, false);
  else
    report(w, path, "DOES NOTHING", true);
  tidy(w, before.panels, 0);
}

void walk_from(std::shared_ptr<Walk> w) {
  if (!idle()) {
    cvi_test_at(0.02, [w] { walk_from(w); });
    return;
  }
  if (w->next == w->items.size()) {
    // Last the exit: it must end the program (main says whether it did).
    open_bar(w->bar);
    int item = item_at(w->bar, w->exitPath);
    report(w, w->exitPath, item ? "ends the program" : "GONE", item == 0);
    if (item) cvi_test_menu_pick(w->bar, item);
    return;
  }
  const std::string path = w->items[w->next++].first;
  open_bar(w->bar);
  int item = item_at(w->bar, path);
  if (!item) {
    // The window menu's entries follow the open windows.
    report(w, path, "gone since the walk began", false);
    walk_from(w);
    return;
  }
  Snapshot before = take(w->bar);
  // The pick is refused when the item, or a menu or item above it, is dimmed.
  int rc = cvi_test_menu_pick(w->bar, item);
  if (rc == UIEItemDimmed) {
    report(w, path, "dimmed", false);
    walk_from(w);
    return;
  }
  if (rc < 0) {
    report(w, path, "REFUSED: " + cvi_test_last_log(), true);
    walk_from(w);
    return;
  }
  cvi_test_at(0.02, [w, path, before] { after_pick(w, path, before, 0); });
}

bool started() { return g_MainPanelHandle > 0 && GetSplashScreenPanel() <= 0 && cvi::state().runDepth > 0; }

// The start-up dialogs (default definition, start screen) go as a person
// cancels them; then the walk begins.
void begin(int waited) {
  if (!started() || !idle()) {
    cvi_test_at(0.05, [waited] { begin(waited + 1); });
    return;
  }
  auto &stack = cvi::state().popupStack;
  if (!stack.empty()) {
    int panel = stack.back();
    if (int button = cancel_button(panel))
      cvi_test_commit(panel, button);
    else
      cvi_test_close(panel);
    if (waited > 200) {
      RemovePopup(0);
      DiscardPanel(panel);
    }
    cvi_test_at(0.05, [waited] { begin(waited + 1); });
    return;
  }
  auto w = std::make_shared<Walk>();
  w->bar = g_MenuHandle;
  open_bar(w->bar);
  for (const auto &leaf : leaves(w->bar)) {
    if (leaf.second == kItemExit)
      w->exitPath = leaf.first;
    else
      w->items.push_back(leaf);
  }
  std::printf("walking %zu items of the main menu bar\n", w->items.size() + 1);
  walk_from(w);
}

}  // namespace

int main(int argc, char **argv) {
  Velmora_RegisterProgram();
  cvi_test_at(0.0, [] { begin(0); });
  std::vector<const char *> args = {"velmora"};
  for (int i = 1; i < argc; i++) args.push_back(argv[i]);
  const int status = VelmoraMain(static_cast<int>(args.size()), args.data());
  std::printf("the program ended with status %d; %d item(s) neither dimmed nor acting\n", status, g_faults);
  return status != 0 || g_faults > 0 ? 1 : 0;
}
