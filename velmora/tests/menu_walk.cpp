// The menu walk: starts the program in the current folder (its program
// folder) with its arguments (a definition file opens its evaluation),
// closes the start-up dialogs, plays the steps of the play file
// MENU_WALK_PREPARE when it is set (to open a window with a menu bar of its
// own, such as the report's text view), and picks every item of every menu
// bar the program shows as a person would, each after the bar was opened
// (the bar's dimmer runs as it opens, never called by the walk itself):
// the bars of the other windows first, each with its close item last, then
// the main window's bar. With a display (DISPLAY set, PQ_HEADLESS not) the
// windows show and everything is done through the X server as the player
// does it (its hands, play_input.h): each item picked by a click on the
// bar's menu and one on each entry on the way, once; what a pick opened
// closed by its cancel button or its title bar's close button, popups
// answered by their default button. Headless it goes through the
// run-time's test driver. The first line says which.
// An item must be dimmed (it, or a menu above it) or act: open a panel or a
// popup, change a check mark, a menu text, the clipboard or a file of the
// program folder. What a pick opens is closed again before the next one.
// An entry named by a word and a number ("RMS 132": an id where its text
// belongs) is a fault wherever it stands, dimmed or under a dimmed entry.
// File > Exit comes last and must end the program. Prints one line per item
// ("acts", "dimmed", "by design", "DOES NOTHING" or "PLACEHOLDER TEXT"; on the screen also
// "NOT REACHABLE ON THE SCREEN" and "STAYS OPEN", with why) and exits 1 when
// an item does nothing and is not in the table of items that do nothing on
// purpose, or a person could not do what the walk does.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cvi_gtk.h"
#include "cvi_model.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "program_callbacks.h"
#include "shell/velmora_main.h"
#include "shell/main_window.h"
#include "shell/vlm695.h"
#include "tools/play_file.h"
#include "tools/play_input.h"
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


// An entry of a bar as the walk prints it: a top menu, a menu on the way or
// a leaf item (which opens no sub-menu).
struct Entry {
  std::string path, shown;
  int id;  // 0 for a top menu
  bool leaf;
};

// Every entry of the bar, in the order the menus show them, menus on the way
// and items under a dimmed entry too (the next state shows them).
std::vector<Entry> entries(int bar) {
  std::vector<Entry> out;
  cvi::MenuBar *mb = cvi::find_menu_bar(bar);
  if (!mb) return out;
  std::function<void(const cvi::Menu &, const std::string &)> walk = [&](const cvi::Menu &m, const std::string &at) {
    for (int id : m.items) {
      auto it = mb->items.find(id);
      if (it == mb->items.end() || it->second.separator) continue;
      const std::string shown = PlaySteps_ShownName(it->second.name);
      const std::string path = at + " > " + shown;
      auto sub = mb->menus.find(it->second.subMenu);
      const bool opens = it->second.subMenu && sub != mb->menus.end();
      out.push_back({path, shown, id, !opens});
      if (opens) walk(sub->second, path);
    }
  };
  for (int id : mb->topMenus) {
    auto m = mb->menus.find(id);
    if (m == mb->menus.end()) continue;
    const std::string shown = PlaySteps_ShownName(m->second.name);
    out.push_back({shown, shown, 0, false});
    walk(m->second, shown);
  }
  return out;
}

// Every leaf item of the bar: (path, id), in the order the menus show them.
std::vector<std::pair<std::string, int>> leaves(int bar) {
  std::vector<std::pair<std::string, int>> out;
  for (const Entry &e : entries(bar))
    if (e.leaf) out.push_back({e.path, e.id});
  return out;
}

// An entry named by a word and a number of two digits or more ("RMS 132",
// "405"): a menu resource's id left where the entry's text belongs, never
// what a person should read. Numbered window titles and recent files start
// with their number and are no such name.
bool placeholder_name(const std::string &shown) {
  const size_t space = shown.find_last_of(' ');
  const std::string number = space == std::string::npos ? shown : shown.substr(space + 1);
  if (number.size() < 2) return false;
  for (char c : number)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  if (space == std::string::npos) return true;
  const std::string words = shown.substr(0, space);
  if (words.empty() || !std::isalpha(static_cast<unsigned char>(words[0]))) return false;
  for (char c : words)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ') return false;
  return true;
}

// Every entry of the bar named so now, by the path the walk prints.
std::vector<std::string> placeholder_entries(int bar) {
  std::vector<std::string> out;
  for (const Entry &e : entries(bar))
    if (placeholder_name(e.shown)) out.push_back(e.path);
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

std::string upper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A button that closes its dialog without doing anything.
int cancel_button(int panel) {
  cvi::Panel *p = cvi::find_panel(panel);
  if (!p) return 0;
  static const char *const kWords[] = {"CANCEL", "QUIT", "CLOSE", "ABBRUCH", "ABBR", "SHUT", "ESC", "EXIT", "OK"};
  for (const char *word : kWords)
    for (auto &kv : p->ctrls) {
      if (upper(kv.second->constantName).find(word) != std::string::npos) return kv.first;
    }
  return 0;
}

enum { kItemExit = 11 };  // File > Exit

int g_faults = 0;
// The person's hands on the screen, when the windows show.
PlayHands g_hands;
int g_picks = 0;  // the items they picked
bool by_hand() { return static_cast<bool>(g_hands.menu); }

// Headless the walk opens a bar as the user does, through the test
// driver's input: its dimmer runs. On the screen the person's click on the
// bar opens it.
void open_bar(int bar) {
  if (!by_hand()) cvi_input_menu_open(bar);
}

// The bar as a person finds it before walking it: headless opened as
// above; on the screen its first menu looked into (a click opens the bar,
// its dimmer runs, Escape closes it). False with why when a person cannot.
bool look_at_bar(int bar, std::string *why) {
  if (!by_hand()) return open_bar(bar), true;
  const cvi::MenuBar *mb = cvi::find_menu_bar(bar);
  if (!mb || mb->topMenus.empty()) return *why = "the bar has no menu", false;
  const auto first = mb->menus.find(mb->topMenus.front());
  if (first == mb->menus.end()) return *why = "the bar has no menu", false;
  return g_hands.lookIntoMenu(mb->panel, PlaySteps_ShownName(first->second.name), why) == 0;
}

// Whether a person can reach the item now: neither it nor a menu or item
// above it dimmed (a click on a dimmed entry does nothing on the screen).
bool reachable(int bar, int id) {
  const cvi::MenuBar *mb = cvi::find_menu_bar(bar);
  if (!mb) return false;
  auto it = mb->items.find(id);
  if (it == mb->items.end() || it->second.dimmed) return false;
  for (int menu = it->second.menu; menu;) {
    auto m = mb->menus.find(menu);
    if (m == mb->menus.end()) break;
    if (m->second.dimmed) return false;
    auto owner = mb->items.find(m->second.parentItem);
    if (owner == mb->items.end()) break;
    if (owner->second.dimmed) return false;
    menu = owner->second.menu;
  }
  return true;
}

// One menu bar walked: its leaves, then `lastPath` (File > Exit on the main
// bar, the item that closes the window on another).
struct Walk {
  int bar = 0;
  std::vector<std::pair<std::string, int>> items;
  size_t next = 0;
  std::string lastPath;
  bool lastDone = false;
  std::vector<int> barsLeft;  // walked after this one
};

void walk_from(std::shared_ptr<Walk> w);
void after_pick(std::shared_ptr<Walk> w, std::string path, Snapshot before, int waited);

// The newest window not there before: a top-level panel, and on the bar
// of another window also a child window in the main window's area (left
// open, it may lie over the bar the walk goes on with, as at a maximised
// main window over the report window's own bar). The main window's bar
// leaves its child windows open: the evaluation a pick opened is what its
// later items work on.
int newest_panel(const std::set<int> &before, bool childWindowsToo) {
  const int area = childWindowsToo ? GetChildPanelAttribute(-1, nullptr) : 0;
  int newest = 0;
  for (auto &kv : cvi::state().panels) {
    const int parent = kv.second->parent;
    if (!before.count(kv.first) && kv.first > newest && (!parent || (area > 0 && parent == area))) newest = kv.first;
  }
  return newest;
}

// Whether the walk is on the bar of a window other than the main window.
bool on_another_windows_bar(const Walk &w) {
  const cvi::MenuBar *mb = cvi::find_menu_bar(w.bar);
  return mb && mb->panel != g_MainPanelHandle;
}

// A panel a person closes: by its cancel button, else (or when that left it
// open) by its title bar's close button. Headless the same through the test
// driver. False when neither is there to use.
bool close_by_person(int panel, int attempt, std::string *how) {
  const int cancel = cancel_button(panel);
  const bool byButton = attempt == 0 && cancel;
  if (attempt > 1 || (attempt == 1 && !cancel)) return false;
  std::string why;
  if (byButton) {
    *how = "its button " + cvi::find_ctrl(panel, cancel)->constantName;
    if (!by_hand()) return cvi_input_commit(panel, cancel), true;
    if (g_hands.click(panel, cancel, &why) == 0) return true;
  } else {
    *how = "its title bar's close button";
    if (!by_hand()) return cvi_input_close(panel), true;
    if (g_hands.close(panel, &why) == 0) return true;
  }
  *how += " (" + why + ")";
  return true;
}

// Closes what the pick opened, newest first, as a person does; a panel that
// stays open is a fault, and the run-time discards it so the walk goes on.
// A modal dialog's callback waits until its panel goes, so only the queue
// must be empty before the person acts on it.
void tidy(std::shared_ptr<Walk> w, std::set<int> before, int attempt, std::string tried) {
  if (cvi_test_queue_length() > 0 || (g_hands.pending && g_hands.pending())) {
    cvi_test_at(0.02, [w, before, attempt, tried] { tidy(w, before, attempt, tried); });
    return;
  }
  const int newest = newest_panel(before, on_another_windows_bar(*w));
  if (!newest) {
    walk_from(w);
    return;
  }
  std::string how;
  // A cancel button that left its panel open is what a person meets: a
  // fault, then the title bar's close button.
  if (attempt == 1 && cancel_button(newest)) {
    std::printf("%-70s STAYS OPEN: panel \"%s\" after %s\n", "", cvi::find_panel(newest)->constantName.c_str(),
                tried.c_str());
    g_faults++;
  }
  if (!close_by_person(newest, attempt, &how)) {
    std::printf("%-70s STAYS OPEN: panel \"%s\" after %s\n", "", cvi::find_panel(newest)->constantName.c_str(),
                tried.c_str());
    g_faults++;
    auto &stack = cvi::state().popupStack;
    if (!stack.empty() && stack.back() == newest) RemovePopup(0);
    if (cvi::find_panel(newest)) DiscardPanel(newest);
    attempt = -1;
  }
  tried += (tried.empty() ? "" : ", then ") + how;
  cvi_test_at(0.02, [w, before, attempt, tried] { tidy(w, before, attempt + 1, tried); });
}

void report(std::shared_ptr<Walk>, const std::string &path, const std::string &what, bool fault) {
  std::printf("%-70s %s\n", path.c_str(), what.c_str());
  std::fflush(stdout);
  if (fault) g_faults++;
}

// The bar's entries as they are named now, each placeholder said once: at
// the bar's first look and again before each pick (a pick may name them).
void check_names(std::shared_ptr<Walk> w) {
  static std::set<std::string> said;
  for (const std::string &path : placeholder_entries(w->bar))
    if (said.insert(std::to_string(w->bar) + " " + path).second)
      report(w, path, "PLACEHOLDER TEXT: a word and a number where the entry's text belongs", true);
}

// A callback that waits on a panel it opened (a modal dialog) keeps the
// dispatch busy: the panel is its act, and the person closes it.
void after_pick(std::shared_ptr<Walk> w, std::string path, Snapshot before, int waited) {
  if (!idle()) {
    Snapshot now = take(w->bar);
    std::string what = changes(before, now);
    if (!what.empty() && waited > 25) {
      report(w, path, "acts: " + what + " (and waits on it)", false);
      tidy(w, before.panels, 0, "");
      return;
    }
    if (waited > 3000) {
      report(w, path, "DOES NOT RETURN", true);
      std::exit(1);
    }
    cvi_test_at(0.02, [w, path, before, waited] { after_pick(w, path, before, waited + 1); });
    return;
  }
  // What a person saw go wrong on the screen (a menu that opened by itself,
  // a popup that could not be answered).
  const std::string trouble = by_hand() ? g_hands.trouble() : "";
  if (!trouble.empty()) report(w, path, "ON THE SCREEN: " + trouble, true);
  std::string what = changes(before, take(w->bar));
  if (!what.empty())
    report(w, path, "acts: " + what, false);
  else if (const char *why = by_design(path))
    report(w, path, std::string("by design: ") + why, false);
  else
    report(w, path, "DOES NOTHING", true);
  tidy(w, before.panels, 0, "");
}

// The labels a person clicks on the way to the item: the bar's menu, then
// each entry, as the walk prints its path.
std::vector<std::string> labels_of(const std::string &path) {
  std::vector<std::string> labels;
  for (size_t from = 0;;) {
    const size_t at = path.find(" > ", from);
    labels.push_back(path.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return labels;
    from = at + 3;
  }
}

// On the screen: the item of that path picked by the person's hands, once,
// each entry read on the menus as they stand once the bar's menu opened
// (its dimmer ran then). 0 when picked; else -1 with why, `*gone` or
// `*dimmed` when the open menus showed the item gone or dimmed (no fault);
// the menus left open are closed as a person does, by Escape.
int pick_by_hand(const Walk &w, const std::string &path, bool *gone, bool *dimmed, std::string *why) {
  const std::vector<std::string> labels = labels_of(path);
  const auto entry = [&](size_t depth, std::string *label, std::string *whyNot) {
    if (depth == 1) {
      const int item = item_at(w.bar, path);
      if (!item) return *gone = true, *whyNot = "gone", -1;
      if (!reachable(w.bar, item)) return *dimmed = true, *whyNot = "dimmed", -1;
    }
    *label = labels[depth];
    return 0;
  };
  const cvi::MenuBar *mb = cvi::find_menu_bar(w.bar);
  g_picks++;
  if (g_hands.menu(mb ? mb->panel : 0, labels.size(), entry, why) == 0) return 0;
  std::string ignored;
  if (cvi_gtk_menu_open()) g_hands.key("Escape", &ignored);
  return -1;
}

// Picks the item of that path as a person does; `after` runs once the pick
// has reached the program (not for a dimmed item or one that is gone). On
// the screen the player's hands pick it, once: a pick they cannot make is
// a fault.
void pick(std::shared_ptr<Walk> w, const std::string &path, std::function<void(Snapshot)> after) {
  Snapshot before = take(w->bar);
  if (by_hand()) {
    std::string why;
    bool gone = false, dimmed = false;
    if (pick_by_hand(*w, path, &gone, &dimmed, &why) < 0) {
      // The window menu's entries follow the open windows.
      if (gone) report(w, path, "gone since the walk began", false);
      else if (dimmed) report(w, path, "dimmed", false);
      else report(w, path, "NOT REACHABLE ON THE SCREEN: " + why, true);
      cvi_test_at(0.02, [w] { walk_from(w); });
      return;
    }
    after(before);
    return;
  }
  open_bar(w->bar);
  int item = item_at(w->bar, path);
  if (!item) {
    report(w, path, "gone since the walk began", false);
    walk_from(w);
    return;
  }
  // The pick is refused when the item, or a menu or item above it, is dimmed.
  int rc = cvi_input_menu_choose(w->bar, item);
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
  after(before);
}

// The item that closes a window of its own, walked last on its bar: named
// so, or named as the window's close button reads.
bool closes_window(const cvi::MenuBar &mb, int id) {
  auto it = mb.items.find(id);
  if (it == mb.items.end()) return false;
  const std::string name = upper(it->second.constantName);
  if (name.find("CLOSE") != std::string::npos || name.find("SHUT") != std::string::npos) return true;
  const cvi::Panel *p = cvi::find_panel(mb.panel);
  if (!p) return false;
  for (const auto &kv : p->ctrls) {
    const std::string control = upper(kv.second->constantName);
    if (control.find("CLOSE") == std::string::npos && control.find("SHUT") == std::string::npos) continue;
    char label[256] = "";
    if (GetCtrlAttribute(mb.panel, kv.first, ATTR_LABEL_TEXT, label) >= 0 &&
        PlaySteps_ShownName(label) == PlaySteps_ShownName(it->second.name))
      return true;
  }
  return false;
}

std::shared_ptr<Walk> walk_of(int bar, std::vector<int> barsLeft) {
  auto w = std::make_shared<Walk>();
  w->bar = bar;
  w->barsLeft = std::move(barsLeft);
  // Its items as the bar shows them once opened (each pick's open may
  // show them anew: an item gone by then is said so).
  std::string why;
  if (!look_at_bar(bar, &why)) {
    std::printf("the menu bar cannot be looked at: NOT REACHABLE ON THE SCREEN: %s\n", why.c_str());
    g_faults++;
  }
  const cvi::MenuBar *mb = cvi::find_menu_bar(bar);
  for (const auto &leaf : leaves(bar)) {
    const bool last = bar == g_MenuHandle ? leaf.second == kItemExit : mb && closes_window(*mb, leaf.second);
    if (last && w->lastPath.empty())
      w->lastPath = leaf.first;
    else
      w->items.push_back(leaf);
  }
  const cvi::Panel *p = mb ? cvi::find_panel(mb->panel) : nullptr;
  std::printf("walking %zu items of the menu bar of panel \"%s\"%s\n", w->items.size() + !w->lastPath.empty(),
              p ? p->constantName.c_str() : "?", by_hand() ? ", by hand on the screen" : "");
  return w;
}

void walk_from(std::shared_ptr<Walk> w) {
  if (!idle()) {
    cvi_test_at(0.02, [w] { walk_from(w); });
    return;
  }
  check_names(w);
  if (w->next < w->items.size()) {
    const std::string path = w->items[w->next++].first;
    pick(w, path, [w, path](Snapshot before) {
      cvi_test_at(0.02, [w, path, before] { after_pick(w, path, before, 0); });
    });
    return;
  }
  if (!w->lastPath.empty() && !w->lastDone && w->bar != g_MenuHandle) {
    // The window's own close item: it acts as any other.
    w->lastDone = true;
    const std::string path = w->lastPath;
    pick(w, path, [w, path](Snapshot before) {
      cvi_test_at(0.02, [w, path, before] { after_pick(w, path, before, 0); });
    });
    return;
  }
  if (w->bar != g_MenuHandle || w->lastPath.empty()) {
    // The next bar, the main window's last.
    std::vector<int> left = w->barsLeft;
    if (left.empty()) {
      std::printf("no File > Exit on the main menu bar\n");
      std::exit(1);
    }
    const int bar = left.front();
    left.erase(left.begin());
    walk_from(walk_of(bar, left));
    return;
  }
  // Last the exit: it must end the program (main says whether it did).
  if (by_hand()) {
    std::string why;
    bool gone = false, dimmed = false;
    const bool picked = pick_by_hand(*w, w->lastPath, &gone, &dimmed, &why) == 0;
    report(w, w->lastPath, picked ? "ends the program" : gone ? "GONE" : "NOT REACHABLE ON THE SCREEN: " + why, !picked);
    if (!picked) std::exit(1);
    return;
  }
  open_bar(w->bar);
  const int item = item_at(w->bar, w->lastPath);
  report(w, w->lastPath, item ? "ends the program" : "GONE", item == 0);
  if (item) cvi_input_menu_choose(w->bar, item);
}

// Every bar the program shows: the other windows' first, the main window's
// last (its File > Exit ends the walk).
void walk_bars() {
  // Each pick may show popups: the walk looks at what it shows and answers
  // each by its default button.
  PlaySteps_AnswerEveryPopupByDefault(true);
  std::vector<int> bars;
  for (const auto &kv : cvi::state().menuBars) {
    const cvi::Panel *p = cvi::find_panel(kv.second->panel);
    if (kv.first != g_MenuHandle && p && p->visible) bars.push_back(kv.first);
  }
  bars.push_back(g_MenuHandle);
  const int first = bars.front();
  bars.erase(bars.begin());
  walk_from(walk_of(first, bars));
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
    static int panel = 0, attempt = 0;
    if (panel != stack.back()) panel = stack.back(), attempt = 0;
    std::string how;
    if (!close_by_person(panel, attempt++, &how)) {
      std::printf("STAYS OPEN: the start-up dialog \"%s\"\n", cvi::find_panel(panel)->constantName.c_str());
      std::exit(1);
    }
    cvi_test_at(0.05, [waited] { begin(waited + 1); });
    return;
  }
  const char *prepare = std::getenv("MENU_WALK_PREPARE");
  if (prepare && *prepare) {
    std::ifstream in(prepare, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), error;
    std::vector<PlayStep> steps;
    if (!in || !PlayFile_Parse(text, &steps, &error)) {
      std::printf("%s: %s\n", prepare, in ? error.c_str() : "cannot be read");
      std::exit(1);
    }
    PlaySteps_Start(
        steps, 0, [] { return g_MenuHandle; },
        [prepare](const std::string &why) {
          if (!why.empty()) {
            std::printf("%s: %s\n", prepare, why.c_str());
            std::exit(1);
          }
          walk_bars();
        });
    return;
  }
  walk_bars();
}

}  // namespace

int main(int argc, char **argv) {
  if (cvi_gtk_display_wanted()) {
    std::string why;
    if (cvi_gtk_start() < 0) why = "no window system can be opened";
    else if (!PlayInput_Open(&why)) cvi_gtk_stop();
    if (!why.empty()) {
      std::printf("the windows cannot be played: %s\n", why.c_str());
      return 1;
    }
    g_hands = PlayInput_Hands();
    PlaySteps_UseHands(g_hands);
  }
  std::printf("the menu walk plays %s\n", PlaySteps_How().c_str());
  std::fflush(stdout);
  Velmora_RegisterProgram();
  cvi_test_at(0.0, [] { begin(0); });
  std::vector<const char *> args = {"velmora"};
  for (int i = 1; i < argc; i++) args.push_back(argv[i]);
  const int status = VelmoraMain(static_cast<int>(args.size()), args.data());
  std::printf("the program ended with status %d; %d fault(s): items neither dimmed nor acting, entries named by a "
              "word and a number\n",
              status, g_faults);
  if (by_hand()) std::printf("the walk picked %d items with %s\n", g_picks, g_hands.counts().c_str());
  return status != 0 || g_faults > 0 ? 1 : 0;
}
