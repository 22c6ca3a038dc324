// The player's steps on the run-time's model: panels and controls by their
// constant names, menus and items by their shown names, and the test
// driver's entry points as the person's hands.
#include "play_steps.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "cvi_model.h"
#include "cvi_render.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"

// Names carry "__" (panel files) or "&" (message texts) before the
// underlined letter; "&&" is a shown "&".
std::string PlaySteps_ShownName(const std::string &name) {
  std::string out;
  for (size_t i = 0; i < name.size(); i++) {
    if (name[i] == '_' && i + 1 < name.size() && name[i + 1] == '_') {
      i++;
      continue;
    }
    if (name[i] == '&') {
      if (i + 1 < name.size() && name[i + 1] == '&') out += name[++i];
      continue;
    }
    out += name[i];
  }
  return out;
}

namespace {

PlayHands g_hands;
bool hands() { return static_cast<bool>(g_hands.click); }

std::string at_line(const PlayStep &step, const std::string &why) {
  return "line " + std::to_string(step.line) + ": " + PlayFile_ActionName(step.action) + ": " + why;
}


// Why the user's input may be refused: a modal panel is up.
std::string modal_note() {
  const auto &stack = cvi::state().popupStack;
  if (stack.empty()) return "";
  const cvi::Panel *p = cvi::find_panel(stack.back());
  return std::string(" (panel \"") + (p ? p->constantName : "?") + "\" is up)";
}

bool names(const std::string &wanted, const std::string &name, const std::string &constant) {
  return wanted == PlaySteps_ShownName(name) || (!constant.empty() && wanted == constant);
}

// Shown: the panel and every panel around it are visible.
bool shown(const cvi::Panel &panel) {
  for (const cvi::Panel *p = &panel; p; p = p->parent ? cvi::find_panel(p->parent) : nullptr)
    if (!p->visible) return false;
  return true;
}

// By its constant name; a panel whose file gives it none is known by its
// controls' prefix ("INITVLM" for "INITVLM_OK"). One panel of a file may be
// loaded for several uses (the harmonics and interharmonics sets both load
// "EVALSET_10"): the person means the one they see, so a shown panel wins
// over a hidden one, and among equals the newest.
int find_panel(const PlayStep &step, const std::string &name, std::string *error) {
  auto named = [&name](const cvi::Panel &p) {
    if (!p.constantName.empty()) return p.constantName == name;
    for (auto &c : p.ctrls)
      if (c.second->constantName.rfind(name + "_", 0) == 0) return true;
    return false;
  };
  // Panels with a constant name first, as before: only when none has it do
  // the controls' prefixes name a panel.
  int panel = 0, shownPanel = 0;
  for (bool byPrefix : {false, true}) {
    for (auto &kv : cvi::state().panels) {
      const cvi::Panel &p = *kv.second;
      if (p.constantName.empty() != byPrefix || !named(p)) continue;
      panel = kv.first;
      if (shown(p)) shownPanel = kv.first;
    }
    if (panel > 0) break;
  }
  if (shownPanel > 0) panel = shownPanel;
  if (panel <= 0) *error = at_line(step, "no panel \"" + name + "\" is loaded");
  return panel;
}

cvi::Ctrl *find_control(const PlayStep &step, int panel, const std::string &panelName, const std::string &name,
                        std::string *error) {
  cvi::Panel *p = cvi::find_panel(panel);
  if (p)
    for (auto &kv : p->ctrls)
      if (kv.second->constantName == name || kv.second->constantName == panelName + "_" + name)
        return kv.second.get();
  // Controls a program makes by copying one share its constant name (the
  // file-type buttons): such a control is named by the text it shows.
  if (p)
    for (auto &kv : p->ctrls)
      for (int attribute : {ATTR_LABEL_TEXT, ATTR_ON_TEXT, ATTR_OFF_TEXT}) {
        cvi::Value text;
        if (cvi::attr_get(*kv.second, attribute, &text) && !text.asText().empty() &&
            PlaySteps_ShownName(text.asText()) == name)
          return kv.second.get();
      }
  *error = at_line(step, "panel \"" + panelName + "\" has no control \"" + name + "\"");
  return nullptr;
}

// The person opens the bar: its dimmer sets what can be picked now.
void open_bar(int menuBar) {
  cvi::MenuBar *bar = cvi::find_menu_bar(menuBar);
  if (bar && bar->dimmer) bar->dimmer(menuBar, bar->panel);
}

// The item a menu step names, and the labels a person reads on the way to
// it (the menu's, then each item's as shown): null with the error when the
// bar has no such item or it is dimmed.
const cvi::MenuItem *find_menu_item(const PlayStep &step, int menuBar, std::vector<std::string> *labels,
                                    std::string *error) {
  open_bar(menuBar);
  cvi::MenuBar *bar = cvi::find_menu_bar(menuBar);
  if (!bar) {
    *error = at_line(step, "no menu bar is shown");
    return nullptr;
  }
  const cvi::Menu *menu = nullptr;
  for (int id : bar->topMenus) {
    auto m = bar->menus.find(id);
    if (m != bar->menus.end() && names(step.words[0], m->second.name, m->second.constantName)) menu = &m->second;
  }
  if (!menu) {
    *error = at_line(step, "the menu bar has no menu \"" + step.words[0] + "\"");
    return nullptr;
  }
  labels->push_back(PlaySteps_ShownName(menu->name));
  const cvi::MenuItem *item = nullptr;
  for (size_t w = 1; w < step.words.size(); w++) {
    item = nullptr;
    for (int id : menu->items) {
      auto i = bar->items.find(id);
      if (i != bar->items.end() && !i->second.separator && names(step.words[w], i->second.name, i->second.constantName))
        item = &i->second;
    }
    if (!item) {
      *error = at_line(step, "menu \"" + PlaySteps_ShownName(menu->name) + "\" has no item \"" + step.words[w] + "\"");
      return nullptr;
    }
    labels->push_back(PlaySteps_ShownName(item->name));
    if (w + 1 < step.words.size()) {
      auto sub = bar->menus.find(item->subMenu);
      if (!item->subMenu || sub == bar->menus.end()) {
        *error = at_line(step, "item \"" + step.words[w] + "\" opens no menu");
        return nullptr;
      }
      menu = &sub->second;
    }
  }
  if (item->dimmed) {
    *error = at_line(step, "item \"" + step.words.back() + "\" is dimmed");
    return nullptr;
  }
  return item;
}

// Picks the item; with the person's hands, only finds the labels to click.
int pick_menu(const PlayStep &step, int menuBar, std::vector<std::string> *labels, std::string *error) {
  const cvi::MenuItem *item = find_menu_item(step, menuBar, labels, error);
  if (!item) return -1;
  if (hands()) return 0;
  if (cvi_test_menu_pick(menuBar, item->id) < 0) {
    *error = at_line(step, "the pick of \"" + step.words.back() + "\" was refused" + modal_note());
    return -1;
  }
  return 0;
}

int set_value(const PlayStep &step, int panel, cvi::Ctrl *c, std::string *error) {
  const std::string &text = step.words[2];
  int result;
  if (c->value.kind == cvi::Value::Text || (c->value.kind == cvi::Value::None && cvi::is_text_value_style(c->style))) {
    result = cvi_test_set_and_commit(panel, c->id, text.c_str());
  } else {
    char *rest = nullptr;
    const double number = std::strtod(text.c_str(), &rest);
    if (text.empty() || *rest != '\0') {
      *error = at_line(step, "control \"" + step.words[1] + "\" takes a number, not \"" + text + "\"");
      return -1;
    }
    result = c->value.kind == cvi::Value::Double ? cvi_test_set_and_commit(panel, c->id, number)
                                                 : cvi_test_set_and_commit(panel, c->id, static_cast<int>(number));
  }
  if (result < 0) *error = at_line(step, "control \"" + step.words[1] + "\" refused the value \"" + text + "\"");
  return result < 0 ? -1 : 0;
}

int select_label(const PlayStep &step, int panel, cvi::Ctrl *c, std::string *error) {
  for (size_t i = 0; i < c->items.size(); i++)
    if (c->items[i].label == step.words[2]) {
      if (cvi_test_select_index(panel, c->id, static_cast<int>(i)) < 0) break;
      return 0;
    }
  *error = at_line(step, "control \"" + step.words[1] + "\" has no item \"" + step.words[2] + "\"");
  return -1;
}

// What a play file can name: the bar's menus and items as shown, then each
// loaded panel with its controls' constant names and labels.
void list(int menuBar) {
  open_bar(menuBar);
  if (cvi::MenuBar *bar = cvi::find_menu_bar(menuBar)) {
    std::function<void(const cvi::Menu &, const std::string &)> items = [&](const cvi::Menu &m,
                                                                           const std::string &indent) {
      for (int id : m.items) {
        auto i = bar->items.find(id);
        if (i == bar->items.end() || i->second.separator) continue;
        std::printf("%s\"%s\"%s\n", indent.c_str(), PlaySteps_ShownName(i->second.name).c_str(), i->second.dimmed ? " (dimmed)" : "");
        auto sub = bar->menus.find(i->second.subMenu);
        if (i->second.subMenu && sub != bar->menus.end()) items(sub->second, indent + "  ");
      }
    };
    for (int id : bar->topMenus) {
      auto m = bar->menus.find(id);
      if (m == bar->menus.end()) continue;
      std::printf("menu \"%s\"\n", PlaySteps_ShownName(m->second.name).c_str());
      items(m->second, "  ");
    }
  }
  for (auto &kv : cvi::state().panels) {
    const cvi::Panel &p = *kv.second;
    std::printf("panel %s%s\n", p.constantName.c_str(), p.visible ? "" : " (hidden)");
    for (auto &c : p.ctrls) {
      cvi::Value label, dimmed;
      cvi::attr_get(*c.second, ATTR_LABEL_TEXT, &label);
      cvi::attr_get(*c.second, ATTR_DIMMED, &dimmed);
      std::string value = c.second->value.kind == cvi::Value::None ? "" : " = " + c.second->value.asText();
      if (value.size() > 60) value = value.substr(0, 60) + "...";
      cvi::Value on, off;
      std::string texts;
      if (cvi::attr_get(*c.second, ATTR_ON_TEXT, &on) && !on.asText().empty())
        texts += " on \"" + on.asText() + "\"";
      if (cvi::attr_get(*c.second, ATTR_OFF_TEXT, &off) && !off.asText().empty())
        texts += " off \"" + off.asText() + "\"";
      std::printf("  %s \"%s\"%s%s%s\n", c.second->constantName.c_str(), label.asText().c_str(), texts.c_str(),
                  value.c_str(), dimmed.asInt() ? " (dimmed)" : "");
    }
  }
  std::fflush(stdout);
}

// "${NAME}" in a word is the environment's NAME (empty when unset), so a
// play file can name the folders its caller chose.
std::string expanded(const std::string &word) {
  std::string out;
  for (size_t i = 0; i < word.size(); i++) {
    const size_t close = word.compare(i, 2, "${") == 0 ? word.find('}', i + 2) : std::string::npos;
    if (close == std::string::npos) {
      out += word[i];
      continue;
    }
    const char *value = std::getenv(word.substr(i + 2, close - i - 2).c_str());
    out += value ? value : "";
    i = close;
  }
  return out;
}

// A step the hands could not take names its control and why.
int by_hand(const PlayStep &step, int result, std::string *error) {
  if (result < 0) *error = at_line(step, *error);
  return result;
}

std::string control_name(const PlayStep &step) {
  return "panel \"" + step.words[0] + "\" control \"" + step.words[1] + "\"";
}

// The mouse on the control, as a person clicks it.
int press_by_hand(const PlayStep &step, int panel, const cvi::Ctrl *c, std::string *error) {
  std::string why;
  if (g_hands.click(panel, c->id, &why) < 0) {
    *error = at_line(step, control_name(step) + " " + why);
    return -1;
  }
  return 0;
}

// A field takes typed keys once clicked, as a person makes sure of it; a
// key for another control goes where the focus is (a click would press it).
int focus_by_hand(const PlayStep &step, int panel, const cvi::Ctrl *c, std::string *error) {
  const bool field = c->style == CTRL_STRING || c->style == CTRL_TEXT_BOX || c->style == CTRL_NUMERIC;
  return field ? press_by_hand(step, panel, c, error) : 0;
}

// A value typed over the field's text and taken with Enter.
int set_by_hand(const PlayStep &step, int panel, const cvi::Ctrl *c, std::string *error) {
  if (focus_by_hand(step, panel, c, error) < 0) return -1;
  const size_t old = c->value.kind == cvi::Value::Text ? c->value.s.size() : 0;
  int result = g_hands.key("End", error);
  for (size_t k = 0; k < old && result == 0; k++) result = g_hands.key("BackSpace", error);
  if (result == 0) result = g_hands.type(step.words[2], error);
  if (result == 0) result = g_hands.key("Return", error);
  return by_hand(step, result, error);
}

}  // namespace

void PlaySteps_UseHands(const PlayHands &hands) { g_hands = hands; }

// The menu step of the person's hands: the window whose bar is clicked and
// the labels clicked one after the other.
struct MenuByHand {
  int panel = 0;
  std::vector<std::string> labels;
  unsigned long picksBefore = 0;  // the windows' menu picks before the first click
  bool triedAgain = false;
  bool reopened = false;  // the menu opened a second time: an entry did not come up
};
MenuByHand g_menuByHand;

int PlaySteps_PlayOne(const PlayStep &played, int menuBar, std::string *error) {
  PlayStep step = played;
  for (std::string &word : step.words) word = expanded(word);
  switch (step.action) {
    case PlayAction::Menu: {
      // A window with a menu bar of its own (the report's text view): its
      // constant name first, then the menu and the item on its bar.
      const int panel = step.words.size() >= 3 ? cvi_test_find_panel(step.words[0].c_str()) : 0;
      const int own = panel > 0 ? GetPanelMenuBar(panel) : 0;
      PlayStep onBar = step;
      if (own > 0) onBar.words.erase(onBar.words.begin());
      const int bar = own > 0 ? own : menuBar;
      std::vector<std::string> labels;
      if (pick_menu(onBar, bar, &labels, error) < 0) return -1;
      if (const cvi::MenuBar *mb = hands() ? cvi::find_menu_bar(bar) : nullptr)
        g_menuByHand = MenuByHand{mb->panel, labels, g_hands.picksTaken ? g_hands.picksTaken() : 0, false};
      return 0;
    }
    case PlayAction::Set:
    case PlayAction::Type:
    case PlayAction::Key:
    case PlayAction::Select:
    case PlayAction::Click: {
      const int panel = find_panel(step, step.words[0], error);
      if (panel <= 0) return -1;
      cvi::Ctrl *c = find_control(step, panel, step.words[0], step.words[1], error);
      if (!c) return -1;
      if (step.action == PlayAction::Set && hands()) return set_by_hand(step, panel, c, error);
      if (step.action == PlayAction::Set) return set_value(step, panel, c, error);
      if (step.action == PlayAction::Key) {
        const struct {
          const char *name, *keyName;
          int code;
        } keys[] = {{"Enter", "Return", VAL_ENTER_VKEY}, {"Tab", "Tab", VAL_TAB_VKEY}, {"Escape", "Escape", VAL_ESC_VKEY}};
        for (const auto &k : keys)
          if (step.words[2] == k.name) {
            if (hands()) return focus_by_hand(step, panel, c, error) < 0 ? -1 : by_hand(step, g_hands.key(k.keyName, error), error);
            SetActiveCtrl(panel, c->id);
            cvi_test_key(panel, k.code);
            return 0;
          }
        *error = at_line(step, "no key \"" + step.words[2] + "\" (Enter, Tab, Escape)");
        return -1;
      }
      if (step.action == PlayAction::Type && hands()) {
        if (focus_by_hand(step, panel, c, error) < 0) return -1;
        return by_hand(step, g_hands.type(step.words[2], error), error);
      }
      if (step.action == PlayAction::Type) {
        SetActiveCtrl(panel, c->id);
        for (unsigned char key : step.words[2]) cvi_test_key(panel, key);
        return 0;
      }
      if (step.action == PlayAction::Select) return select_label(step, panel, c, error);
      if (hands()) return press_by_hand(step, panel, c, error);
      // A press with the mouse: its click first (what "Whole view" answers),
      // then the commit; a toggle button or check box changes its state
      // before it commits, as under the mouse.
      int pressed = cvi_test_post(panel, c->id, EVENT_LEFT_CLICK, 0, 0);
      if (pressed >= 0 && cvi::is_binary_style(c->style)) {
        int on = 0;
        GetCtrlVal(panel, c->id, &on);
        pressed = cvi_test_set_and_commit(panel, c->id, on ? 0 : 1);
      } else if (pressed >= 0) {
        pressed = cvi_test_commit(panel, c->id);
      }
      if (pressed < 0) {
        *error = at_line(step, "control \"" + step.words[1] + "\" cannot be pressed now" + modal_note());
        return -1;
      }
      return 0;
    }
    case PlayAction::Answer:
      cvi_test_queue_popup_answer(std::atoi(step.words[0].c_str()),
                                  step.words.size() > 1 ? step.words[1].c_str() : "");
      return 0;
    case PlayAction::Wait:
      return 0;
    case PlayAction::List:
      list(menuBar);
      return 0;
    case PlayAction::Close: {
      const int panel = find_panel(step, step.words[0], error);
      if (panel <= 0) return -1;
      cvi_test_close(panel);
      return 0;
    }
    case PlayAction::Read: {
      // What the window holds, not what a file beside it says: the caller
      // checks the program's own model of the control.
      const int panel = find_panel(step, step.words[0], error);
      if (panel <= 0) return -1;
      const cvi::Ctrl *c = find_control(step, panel, step.words[0], step.words[1], error);
      if (!c) return -1;
      std::ofstream out(step.words[2], std::ios::binary);
      out << c->value.asText();
      if (!out.flush()) {
        *error = at_line(step, "cannot write \"" + step.words[2] + "\"");
        return -1;
      }
      return 0;
    }
    case PlayAction::Shot: {
      const int panel = find_panel(step, step.words[0], error);
      if (panel <= 0) return -1;
      if (cvi_render_panel_png(panel, step.words[1].c_str()) < 0) {
        *error = at_line(step, "cannot write \"" + step.words[1] + "\"");
        return -1;
      }
      return 0;
    }
  }
  return 0;
}

namespace {

// How long the player waits for its input to arrive: 30 s of 0.02-s ticks.
const int kInputPatienceTicks = 1500;
// How long a picked menu may take to close by itself: 1 s.
const int kMenuCloseTicks = 50;
// How long an entry may take to show before the menu is opened again: 10 s.
const int kMenuShowTicks = 500;

struct Run;
void click_menu_from(std::shared_ptr<Run> run, size_t step, size_t label, int tries);

struct Run {
  int inputWaits = 0;
  std::vector<PlayStep> steps;
  double pace = 0;
  std::function<int()> menuBar;
  std::function<void(const std::string &)> done;
};

// Step `next` once nothing waits in the queue and no callback runs: a
// step's events (and what they post in turn) are played before the person
// acts again, also when a callback pumps events while it works (a copy
// under its progress dialog), as a person waits for the dialog to go.
void play_from(std::shared_ptr<Run> run, size_t next) {
  // Input sent through the window system reaches the windows a moment later.
  // A menu bar that opens a menu by itself after a pick (the window its
  // command showed took the focus) is closed, as a person does.
  const bool menuLeftOpen = g_hands.menuOpen && g_hands.menuOpen();
  if (menuLeftOpen && run->inputWaits % kMenuCloseTicks == kMenuCloseTicks - 1) g_hands.closeMenu();
  const bool inputOnItsWay = menuLeftOpen || (g_hands.pending && g_hands.pending());
  if (inputOnItsWay && ++run->inputWaits > kInputPatienceTicks) {
    run->done(at_line(run->steps[next - 1], "the input did not reach the program's windows" +
                                                std::string(g_hands.menuOpen() ? " (a menu stays open)" : "")));
    return;
  }
  if (inputOnItsWay || cvi_test_queue_length() > 0 || cvi_test_dispatch_depth() > 0) {
    cvi_test_at(0.02, [run, next] { play_from(run, next); });
    return;
  }
  run->inputWaits = 0;
  if (next == run->steps.size()) {
    run->done("");
    return;
  }
  std::string error;
  if (PlaySteps_PlayOne(run->steps[next], run->menuBar(), &error) < 0) {
    run->done(error);
    return;
  }
  if (!g_menuByHand.labels.empty()) {
    click_menu_from(run, next, 0, 0);
    return;
  }
  cvi_test_at(run->pace, [run, next] { play_from(run, next + 1); });
}

// A menu pick by hand: the bar's menu, then each item, clicked once it shows.
void click_menu_from(std::shared_ptr<Run> run, size_t step, size_t label, int tries) {
  if (label == g_menuByHand.labels.size()) {
    // The last click took once the windows read it and the menu closed. A
    // click that left no pick missed its item (the menu still settling under
    // the pointer): a person sees nothing happen and picks again, once.
    if (g_hands.picksTaken && !g_menuByHand.triedAgain && g_hands.picksTaken() == g_menuByHand.picksBefore) {
      if ((g_hands.pending && g_hands.pending()) || (g_hands.menuOpen() && tries < kMenuCloseTicks)) {
        cvi_test_at(0.02, [run, step, label, tries] { click_menu_from(run, step, label, tries + 1); });
        return;
      }
      g_menuByHand.triedAgain = true;
      std::fprintf(stderr, "player: %s\n",
                   at_line(run->steps[step], "the last click picked no item of \"" + g_menuByHand.labels.back() +
                                                 "\"'s menu; picked again").c_str());
      if (g_hands.menuOpen()) g_hands.closeMenu();
      cvi_test_at(0.1, [run, step] { click_menu_from(run, step, 0, 0); });
      return;
    }
    g_menuByHand = MenuByHand{};
    cvi_test_at(run->pace, [run, step] { play_from(run, step + 1); });
    return;
  }
  // A menu the bar opened by itself is closed before the person's own.
  if (label == 0 && g_hands.menuOpen()) {
    if (tries % kMenuCloseTicks == 0) g_hands.closeMenu();
    cvi_test_at(0.02, [run, step, label, tries] { click_menu_from(run, step, label, tries + 1); });
    return;
  }
  std::string why = "does not show";
  const int result = g_hands.menu(g_menuByHand.panel, g_menuByHand.labels[label], label, &why);
  if (label > 0 && result > 0 && tries > kMenuShowTicks && !g_menuByHand.reopened) {
    // An entry that does not come up (the click that was to open its menu
    // lost, or the menu closed as it opened): a person closes what is open
    // and opens the menu again, once.
    g_menuByHand.reopened = true;
    std::fprintf(stderr, "player: %s\n",
                 at_line(run->steps[step], "\"" + g_menuByHand.labels[label] + "\" " + why + "; the menu opened again")
                     .c_str());
    if (g_hands.menuOpen()) g_hands.closeMenu();
    cvi_test_at(0.1, [run, step] { click_menu_from(run, step, 0, 0); });
    return;
  }
  if (result < 0 || (result > 0 && tries > kInputPatienceTicks)) {
    const std::string entry = label == 0 ? "menu" : "item";
    run->done(at_line(run->steps[step], entry + " \"" + g_menuByHand.labels[label] + "\" " + why));
    g_menuByHand = MenuByHand{};
    return;
  }
  if (result > 0) {
    cvi_test_at(0.02, [run, step, label, tries] { click_menu_from(run, step, label, tries + 1); });
    return;
  }
  cvi_test_at(0.02, [run, step, label] { click_menu_from(run, step, label + 1, 0); });
}

}  // namespace

void PlaySteps_Start(const std::vector<PlayStep> &steps, double pace, std::function<int()> menuBar,
                     std::function<void(const std::string &error)> done) {
  auto run = std::make_shared<Run>();
  run->steps = steps;
  run->pace = pace;
  run->menuBar = std::move(menuBar);
  run->done = std::move(done);
  cvi_test_at(0.0, [run] { play_from(run, 0); });
}

void PlaySteps_AnswerPopupsByDefault(void) {
  cvi::state().popupResponder = [](const cvi::PopupRecord &shown, cvi::PopupAnswer *answer) {
    answer->button = shown.answer;
    answer->text = shown.response;
    return true;
  };
}
