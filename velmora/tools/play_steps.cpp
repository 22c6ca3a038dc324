// The player's steps on the run-time's model: panels and controls by their
// constant names, menus and items by their shown names, played by the
// person's hands through the X server when the windows show, else through
// the run-time's input, as its test driver plays the user.
#include "play_steps.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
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

// The popups the play names, in the order they are to come.
std::deque<PlayPopup> g_named;
bool g_everyPopupByDefault = false;
// Headless: what went wrong with a popup the test driver showed.
std::string g_popupTrouble;

// What went wrong since it was last asked: on the screen the hands say,
// headless the popups' check.
std::string trouble_since() {
  if (hands()) return g_hands.trouble();
  std::string said;
  said.swap(g_popupTrouble);
  return said;
}

// Headless, a popup is answered as the play names it, in the run-time's
// test driver; one the play does not name takes its default answer, and
// fails the step.
int answer_headless(const CviPopupShown &shown, std::string *text) {
  PlayPopup named;
  std::string why;
  if (PlaySteps_TakeNamedPopup(shown.title, &named, &why)) {
    *text = named.text;
    return named.button;
  }
  if (!PlaySteps_EveryPopupByDefault() && g_popupTrouble.empty())
    g_popupTrouble = "popup \"" + shown.title + "\" " + why + " (it shows: " + shown.message + ")";
  return shown.answer;
}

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

// The entry a menu step's words name at `depth` (the bar's menu, then
// each item on the way), read on the bar as it stands now: its label as a
// person reads it, with its item (0 for the bar's menu). The last one must
// be reachable: neither it nor a menu or item above it dimmed. 0, or -1
// with why.
int menu_entry(int menuBar, const std::vector<std::string> &words, size_t depth, std::string *label, int *itemId,
               std::string *why) {
  cvi::MenuBar *bar = cvi::find_menu_bar(menuBar);
  if (!bar) return *why = "no menu bar is shown", -1;
  const cvi::Menu *menu = nullptr;
  for (int id : bar->topMenus) {
    auto m = bar->menus.find(id);
    if (m != bar->menus.end() && names(words[0], m->second.name, m->second.constantName)) menu = &m->second;
  }
  if (!menu) return *why = "the menu bar has no menu \"" + words[0] + "\"", -1;
  *label = PlaySteps_ShownName(menu->name);
  *itemId = 0;
  bool dimmed = menu->dimmed;
  for (size_t w = 1; w <= depth; w++) {
    const cvi::MenuItem *item = nullptr;
    for (int id : menu->items) {
      auto i = bar->items.find(id);
      if (i != bar->items.end() && !i->second.separator && names(words[w], i->second.name, i->second.constantName))
        item = &i->second;
    }
    if (!item) return *why = "menu \"" + PlaySteps_ShownName(menu->name) + "\" has no item \"" + words[w] + "\"", -1;
    *label = PlaySteps_ShownName(item->name);
    *itemId = item->id;
    dimmed = dimmed || item->dimmed;
    if (w == depth) break;
    auto sub = bar->menus.find(item->subMenu);
    if (!item->subMenu || sub == bar->menus.end()) return *why = "item \"" + words[w] + "\" opens no menu", -1;
    menu = &sub->second;
    dimmed = dimmed || menu->dimmed;
  }
  if (depth + 1 == words.size() && dimmed) return *why = "item \"" + words.back() + "\" is dimmed", -1;
  return 0;
}

// Picks the item as a person does: the bar opened (its dimmer runs then),
// the entries read on the menus as they show and clicked, each once. By
// the person's hands on the bar of its panel's window, or through the test
// driver.
int pick_menu(const PlayStep &step, int menuBar, const std::vector<std::string> &words, std::string *error) {
  std::string label, why;
  int item = 0;
  if (hands()) {
    const cvi::MenuBar *bar = cvi::find_menu_bar(menuBar);
    const int panel = bar ? bar->panel : 0;
    const auto entry = [&](size_t depth, std::string *shown, std::string *w) {
      int id = 0;
      return menu_entry(menuBar, words, depth, shown, &id, w);
    };
    if (g_hands.menu(panel, words.size(), entry, &why) < 0) return *error = at_line(step, why), -1;
    return 0;
  }
  if (cvi_input_menu_open(menuBar) < 0) return *error = at_line(step, "the menu bar cannot be opened" + modal_note()), -1;
  if (menu_entry(menuBar, words, words.size() - 1, &label, &item, &why) < 0) return *error = at_line(step, why), -1;
  if (cvi_input_menu_choose(menuBar, item) < 0) {
    *error = at_line(step, "the pick of \"" + words.back() + "\" was refused" + modal_note());
    return -1;
  }
  return 0;
}

int set_value(const PlayStep &step, int panel, cvi::Ctrl *c, std::string *error) {
  const std::string &text = step.words[2];
  int result;
  if (c->value.kind == cvi::Value::Text || (c->value.kind == cvi::Value::None && cvi::is_text_value_style(c->style))) {
    result = cvi_input_set_and_commit(panel, c->id, text.c_str());
  } else {
    char *rest = nullptr;
    const double number = std::strtod(text.c_str(), &rest);
    if (text.empty() || *rest != '\0') {
      *error = at_line(step, "control \"" + step.words[1] + "\" takes a number, not \"" + text + "\"");
      return -1;
    }
    result = c->value.kind == cvi::Value::Double ? cvi_input_set_and_commit(panel, c->id, number)
                                                 : cvi_input_set_and_commit(panel, c->id, static_cast<int>(number));
  }
  if (result < 0) *error = at_line(step, "control \"" + step.words[1] + "\" refused the value \"" + text + "\"");
  return result < 0 ? -1 : 0;
}

// A list's or ring's item by its label: by the person's hands, or through
// the test driver.
int select_label(const PlayStep &step, int panel, cvi::Ctrl *c, std::string *error) {
  for (size_t i = 0; i < c->items.size(); i++) {
    if (c->items[i].label != step.words[2]) continue;
    std::string why;
    if (hands() && g_hands.select(panel, c->id, static_cast<int>(i), &why) < 0) {
      *error = at_line(step, "panel \"" + step.words[0] + "\" control \"" + step.words[1] + "\" " + why);
      return -1;
    }
    if (!hands() && cvi_input_select_index(panel, c->id, static_cast<int>(i)) < 0) break;
    return 0;
  }
  *error = at_line(step, "control \"" + step.words[1] + "\" has no item \"" + step.words[2] + "\"");
  return -1;
}

// What a play file can name: the bar's menus and items as shown, then each
// loaded panel with its controls' constant names and labels.
void list(int menuBar) {
  // The bar opened first, as the user opens it (its dimmer runs): on the
  // screen its first menu looked into, headless through the run-time's
  // input.
  cvi::MenuBar *shown = cvi::find_menu_bar(menuBar);
  if (shown && hands() && !shown->topMenus.empty()) {
    auto first = shown->menus.find(shown->topMenus.front());
    std::string why;
    if (first != shown->menus.end() && g_hands.lookIntoMenu(shown->panel, PlaySteps_ShownName(first->second.name), &why) < 0)
      std::printf("the menu bar cannot be looked into: %s\n", why.c_str());
  } else if (shown) {
    cvi_input_menu_open(menuBar);
  }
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

// A value typed over the field's text and taken with Enter: a text field's
// text selected by Ctrl+A, as a person does, so the keys replace it (an
// empty value deletes it); a number's digits typed after what it shows.
int set_by_hand(const PlayStep &step, int panel, const cvi::Ctrl *c, std::string *error) {
  if (focus_by_hand(step, panel, c, error) < 0) return -1;
  const bool text = c->style == CTRL_STRING || c->style == CTRL_TEXT_BOX;
  int result = g_hands.key(text ? "Control_L+a" : "End", error);
  if (result == 0 && text && step.words[2].empty()) result = g_hands.key("BackSpace", error);
  if (result == 0) result = g_hands.type(step.words[2], error);
  if (result == 0) result = g_hands.key("Return", error);
  return by_hand(step, result, error);
}

int write_picture(const PlayStep &step, int panel, bool asShown, std::string *error) {
  std::string why = "cannot write \"" + step.words[1] + "\"";
  const int result = asShown && hands() ? g_hands.shot(panel, step.words[1], &why)
                                        : cvi_render_panel_png(panel, step.words[1].c_str());
  if (result < 0) *error = at_line(step, (asShown && hands() ? "panel \"" + step.words[0] + "\" " : "") + why);
  return result < 0 ? -1 : 0;
}

}  // namespace

void PlaySteps_UseHands(const PlayHands &hands) { g_hands = hands; }

bool PlaySteps_TakeNamedPopup(const std::string &title, PlayPopup *answer, std::string *why) {
  // A title as a person reads it: blanks around it show nothing.
  const auto read = [](const std::string &text) {
    const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  };
  // Those that may not show and are not this one did not.
  for (auto named = g_named.begin(); named != g_named.end(); ++named) {
    if (read(named->title) == read(title)) {
      *answer = *named;
      g_named.erase(g_named.begin(), named + 1);
      return true;
    }
    if (!named->optional) break;
  }
  while (!g_named.empty() && g_named.front().optional) g_named.pop_front();
  *why = g_named.empty() ? "showed, which the play does not name"
                         : "showed where the play names popup \"" + g_named.front().title + "\" (line " +
                               std::to_string(g_named.front().line) + ") next";
  return false;
}

void PlaySteps_AnswerEveryPopupByDefault(bool byDefault) { g_everyPopupByDefault = byDefault; }
bool PlaySteps_EveryPopupByDefault(void) { return g_everyPopupByDefault; }

std::string PlaySteps_How(void) { return hands() ? g_hands.how : "headless, through the run-time's test driver"; }

int PlaySteps_PlayOne(const PlayStep &played, int menuBar, std::string *error) {
  PlayStep step = played;
  for (std::string &word : step.words) word = expanded(word);
  switch (step.action) {
    case PlayAction::Menu: {
      // A window with a menu bar of its own (the report's text view): its
      // constant name first, then the menu and the item on its bar.
      const int panel = step.words.size() >= 3 ? cvi_test_find_panel(step.words[0].c_str()) : 0;
      const int own = panel > 0 ? GetPanelMenuBar(panel) : 0;
      std::vector<std::string> words = step.words;
      if (own > 0) words.erase(words.begin());
      return pick_menu(step, own > 0 ? own : menuBar, words, error);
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
        } keys[] = {{"Enter", "Return", VAL_ENTER_VKEY},
                    {"Tab", "Tab", VAL_TAB_VKEY},
                    {"Escape", "Escape", VAL_ESC_VKEY},
                    {"Up", "Up", VAL_UP_ARROW_VKEY},
                    {"Down", "Down", VAL_DOWN_ARROW_VKEY},
                    {"PageUp", "Prior", VAL_PAGE_UP_VKEY},
                    {"PageDown", "Next", VAL_PAGE_DOWN_VKEY},
                    {"Ctrl+Home", "Control_L+Home", VAL_MENUKEY_MODIFIER | VAL_HOME_VKEY},
                    {"Ctrl+End", "Control_L+End", VAL_MENUKEY_MODIFIER | VAL_END_VKEY}};
        for (const auto &k : keys)
          if (step.words[2] == k.name) {
            if (hands()) return focus_by_hand(step, panel, c, error) < 0 ? -1 : by_hand(step, g_hands.key(k.keyName, error), error);
            SetActiveCtrl(panel, c->id);
            cvi_input_key(panel, k.code);
            return 0;
          }
        *error = at_line(step, "no key \"" + step.words[2] + "\" (Enter, Tab, Escape, Up, Down, PageUp, PageDown, Ctrl+Home, Ctrl+End)");
        return -1;
      }
      if (step.action == PlayAction::Type && hands()) {
        if (focus_by_hand(step, panel, c, error) < 0) return -1;
        return by_hand(step, g_hands.type(step.words[2], error), error);
      }
      if (step.action == PlayAction::Type) {
        SetActiveCtrl(panel, c->id);
        for (unsigned char key : step.words[2]) cvi_input_key(panel, key);
        return 0;
      }
      if (step.action == PlayAction::Select) return select_label(step, panel, c, error);
      if (hands()) return press_by_hand(step, panel, c, error);
      // A press with the mouse: its click first (what "Whole view" answers),
      // then the commit; a toggle button or check box changes its state
      // before it commits, as under the mouse.
      int pressed = cvi_input_post(panel, c->id, EVENT_LEFT_CLICK, 0, 0);
      if (pressed >= 0 && cvi::is_binary_style(c->style)) {
        int on = 0;
        GetCtrlVal(panel, c->id, &on);
        pressed = cvi_input_set_and_commit(panel, c->id, on ? 0 : 1);
      } else if (pressed >= 0) {
        pressed = cvi_input_commit(panel, c->id);
      }
      if (pressed < 0) {
        *error = at_line(step, "control \"" + step.words[1] + "\" cannot be pressed now" + modal_note());
        return -1;
      }
      return 0;
    }
    case PlayAction::Answer:
    case PlayAction::Maybe:
      g_named.push_back({step.words[0], std::atoi(step.words[1].c_str()), step.words.size() > 2 ? step.words[2] : "",
                         step.line, step.action == PlayAction::Maybe});
      return 0;
    case PlayAction::Wait:
      return 0;
    case PlayAction::List:
      list(menuBar);
      return 0;
    case PlayAction::Close: {
      const int panel = find_panel(step, step.words[0], error);
      if (panel <= 0) return -1;
      std::string why;
      if (!hands()) cvi_input_close(panel);
      else if (g_hands.close(panel, &why) < 0) {
        *error = at_line(step, "panel \"" + step.words[0] + "\" " + why);
        return -1;
      }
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
    case PlayAction::Scroll:
    case PlayAction::Last: {
      const int panel = find_panel(step, step.words[0], error);
      if (panel <= 0) return -1;
      const cvi::Ctrl *c = find_control(step, panel, step.words[0], step.words[1], error);
      if (!c) return -1;
      if (!hands()) return *error = at_line(step, "is played on the screen only"), -1;
      const int result = step.action == PlayAction::Scroll
                             ? g_hands.scrollToEnd(panel, c->id, step.words[2] == "wheel", error)
                             : g_hands.seeLastLine(panel, c->id, step.words[2], error);
      if (result < 0) *error = at_line(step, control_name(step) + " " + *error);
      return result < 0 ? -1 : 0;
    }
    case PlayAction::Title: {
      const int panel = find_panel(step, step.words[0], error);
      if (panel <= 0) return -1;
      if (!hands()) return *error = at_line(step, "is played on the screen only"), -1;
      std::string why;
      if (g_hands.dragTitle(panel, std::atoi(step.words[1].c_str()), std::atoi(step.words[2].c_str()), &why) < 0)
        return *error = at_line(step, "panel \"" + step.words[0] + "\" " + why), -1;
      return 0;
    }
    case PlayAction::Check: {
      if (!hands()) return *error = at_line(step, "is played on the screen only"), -1;
      std::string why;
      if (g_hands.checkScreen(step.words[0], &why) < 0) return *error = at_line(step, why), -1;
      return 0;
    }
    case PlayAction::Look: {
      // The main window's menu read on the screen, as a person reads it.
      if (!hands()) return *error = at_line(step, "is played on the screen only"), -1;
      std::vector<std::string> words(step.words.begin(), step.words.end() - 1);
      const cvi::MenuBar *bar = cvi::find_menu_bar(menuBar);
      std::string why;
      const auto entry = [&](size_t depth, std::string *shown, std::string *w) {
        int id = 0;
        if (menu_entry(menuBar, words, depth, shown, &id, w) < 0) return -1;
        if (depth + 1 < words.size() || depth == 0) return 0;
        const cvi::MenuBar *now = cvi::find_menu_bar(menuBar);
        const auto item = now ? now->items.find(id) : std::map<int, cvi::MenuItem>::const_iterator();
        if (!now || item == now->items.end() || !item->second.subMenu)
          return *w = "item \"" + words.back() + "\" opens no menu", -1;
        return 0;
      };
      PlayShownMenu shown;
      if (g_hands.readMenu(bar ? bar->panel : 0, words.size(), entry, step.words.back(), &shown, &why) < 0)
        return *error = at_line(step, why), -1;
      std::string path, said;
      for (const std::string &w : words) path += (path.empty() ? "" : " > ") + w;
      for (const PlayShownEntry &e : shown.entries)
        said += (said.empty() ? "\"" : ", \"") + e.text + "\"" + (e.dimmed ? " (dimmed)" : "");
      std::printf("player: look \"%s\": %s\n", path.c_str(), said.c_str());
      std::printf("player: look \"%s\" took rows %d to %d of the screen's %d\n", path.c_str(), shown.top, shown.bottom,
                  shown.screenHeight);
      std::fflush(stdout);
      return 0;
    }
    case PlayAction::Shot:
    case PlayAction::Render: {
      const int panel = find_panel(step, step.words[0], error);
      if (panel <= 0) return -1;
      return write_picture(step, panel, step.action == PlayAction::Shot, error);
    }
  }
  return 0;
}

namespace {

// How many steps of the run have begun (the program may end itself in
// one), and the last of them.
size_t g_begun = 0;
PlayStep g_lastBegun;

struct Run {
  std::vector<PlayStep> steps;
  double pace = 0;
  std::function<int()> menuBar;
  std::function<void(const std::string &)> done;
};

// What the run ends with after `step` (null before the first): the error
// given, else what went wrong since (a menu that opened by itself after the
// last step), else a popup the play names that never showed (the play did
// not go as written); empty when nothing did. The popups' answers end here.
std::string run_end(const PlayStep *step, std::string error) {
  const std::string trouble = error.empty() ? trouble_since() : "";
  if (!trouble.empty()) error = step ? at_line(*step, trouble) : "before the first step: " + trouble;
  while (!g_named.empty() && g_named.front().optional) g_named.pop_front();
  if (error.empty() && !g_named.empty())
    error = "line " + std::to_string(g_named.front().line) + ": answer: popup \"" + g_named.front().title +
            "\" did not show by the end of the play";
  g_named.clear();
  if (!hands()) cvi_test_set_popup_responder(nullptr);
  return error;
}

// The end of the run: a step that failed on the screen keeps the screen.
void finish(const std::shared_ptr<Run> &run, const PlayStep *step, std::string error) {
  error = run_end(step, error);
  if (!error.empty() && hands()) {
    const std::string kept = g_hands.keepScreen(step ? "line" + std::to_string(step->line) : "start");
    if (!kept.empty()) error += " (the screen then: " + kept + ")";
  }
  run->done(error);
}

// Step `next` once nothing waits in the queue and no callback runs: a
// step's events (and what they post in turn) are played before the person
// acts again, also when a callback pumps events while it works (a copy
// under its progress dialog), as a person waits for the dialog to go.
void play_from(std::shared_ptr<Run> run, size_t next) {
  const PlayStep *last = next > 0 ? &run->steps[next - 1] : nullptr;
  // Input sent through the window system reaches the windows a moment
  // later (input that does not, within the person's patience, is trouble).
  if (hands() && g_hands.pending()) {
    cvi_test_at(0.02, [run, next] { play_from(run, next); });
    return;
  }
  // What went wrong since (a popup, a menu that opened by itself, input
  // that went astray) belongs to the step played last.
  const std::string trouble = trouble_since();
  if (!trouble.empty()) {
    finish(run, last, last ? at_line(*last, trouble) : "before the first step: " + trouble);
    return;
  }
  if (cvi_test_queue_length() > 0 || cvi_test_dispatch_depth() > 0) {
    cvi_test_at(0.02, [run, next] { play_from(run, next); });
    return;
  }
  if (next == run->steps.size()) {
    finish(run, last, "");
    return;
  }
  std::string error;
  g_begun = next + 1;
  g_lastBegun = run->steps[next];
  if (PlaySteps_PlayOne(run->steps[next], run->menuBar(), &error) < 0) {
    finish(run, &run->steps[next], error);
    return;
  }
  cvi_test_at(run->pace, [run, next] { play_from(run, next + 1); });
}

}  // namespace

size_t PlaySteps_Begun(void) { return g_begun; }

std::string PlaySteps_EndedByProgram(void) { return run_end(g_begun > 0 ? &g_lastBegun : nullptr, ""); }

void PlaySteps_Start(const std::vector<PlayStep> &steps, double pace, std::function<int()> menuBar,
                     std::function<void(const std::string &error)> done) {
  g_begun = 0;
  g_named.clear();
  g_popupTrouble.clear();
  if (!hands()) cvi_test_set_popup_responder(answer_headless);
  auto run = std::make_shared<Run>();
  run->steps = steps;
  run->pace = pace;
  run->menuBar = std::move(menuBar);
  run->done = std::move(done);
  cvi_test_at(0.0, [run] { play_from(run, 0); });
}
