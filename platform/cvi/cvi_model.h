// The in-memory model of the user-interface run-time: panels with their
// controls, menu bars, the event queue and the popup stack. One instance for
// the program's single user-interface thread; nothing here draws, so a
// renderer or a live display reads the same objects.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cvi_userint.h"

namespace cvi {

struct Value {
  enum Kind { None, Int, Double, Text, Ptr } kind = None;
  long long i = 0;
  double d = 0.0;
  std::string s;
  void *p = nullptr;

  static Value ofInt(long long v) { Value x; x.kind = Int; x.i = v; return x; }
  static Value ofDouble(double v) { Value x; x.kind = Double; x.d = v; return x; }
  static Value ofText(const std::string &v) { Value x; x.kind = Text; x.s = v; return x; }
  static Value ofPtr(void *v) { Value x; x.kind = Ptr; x.p = v; return x; }
  long long asInt() const;
  double asDouble() const;
  std::string asText() const;
  bool operator==(const Value &o) const;
};

struct ListItem {
  std::string label;
  Value value;
  bool checked = false;
};

struct ChainedCallback {
  std::string typeName;
  CtrlCallbackPtr ctrlCallback = nullptr;
  PanelCallbackPtr panelCallback = nullptr;
  void *data = nullptr;
};

// Controls that keep more than attributes and a value (graphs, tables) hang
// their own state here; the layer that brings them supplies its rules
// through StyleHooks.
struct CtrlExtension {
  virtual ~CtrlExtension() = default;
  virtual std::unique_ptr<CtrlExtension> clone() const = 0;
};

struct Ctrl {
  int id = 0;
  int panel = 0;
  int style = 0;
  std::string constantName;
  std::map<int, Value> attrs;  // attributes set away from their defaults
  Value value;
  Value defaultValue;
  std::vector<ListItem> items;  // rings, list boxes, check lists
  int index = -1;               // selected item, -1 when the list is empty
  std::vector<std::string> lines;  // text boxes
  CtrlCallbackPtr callback = nullptr;
  std::string callbackName;
  void *callbackData = nullptr;
  std::vector<ChainedCallback> chain;
  // timers
  double timerNextDue = 0.0;
  double timerLastTick = -1.0;
  // extended mouse events
  bool extMouse = false;
  double extPeriod = 0.0;
  double extLast = -1e300;
  std::string numericEdit;  // what the user has typed into a numeric control, not yet taken
  std::unique_ptr<CtrlExtension> extension;
};

struct Panel {
  int handle = 0;
  int parent = 0;
  std::string fileName;
  int resourceId = 0;
  std::string constantName;
  std::map<int, Value> attrs;
  std::map<int, std::unique_ptr<Ctrl>> ctrls;
  std::vector<int> tabOrder;  // control ids in tab order
  std::vector<int> ctrlZOrder;  // control ids, front first; a new control comes to the front
  int nextCtrlId = 2;
  PanelCallbackPtr callback = nullptr;
  std::string callbackName;
  void *callbackData = nullptr;
  std::vector<ChainedCallback> chain;
  std::vector<int> children;
  int menuBar = 0;
  int activeCtrl = 0;
  bool visible = false;
  bool discarding = false;
  long long zOrder = 0;
};

struct MenuItem {
  int id = 0;
  int menu = 0;  // owning menu id
  std::string name;
  std::string constantName;
  bool dimmed = false, checked = false, separator = false;
  int shortcut = 0;
  int subMenu = 0;
  MenuCallbackPtr callback = nullptr;
  void *callbackData = nullptr;
};

struct Menu {
  int id = 0;
  int parentItem = 0;  // 0 for a menu of the bar itself
  std::string name;
  std::string constantName;
  bool dimmed = false;
  std::vector<int> items;
};

struct MenuBar {
  int handle = 0;
  int panel = 0;
  std::string fileName;
  int resourceId = 0;
  std::map<int, Menu> menus;
  std::map<int, MenuItem> items;
  std::vector<int> topMenus;
  int nextId = 2;
  MenuDimmerCallbackPtr dimmer = nullptr;
};

struct Event {
  // Focus: a click moves the focus to control, in turn with the keys
  // queued before it.
  enum Kind { Control, PanelEv, MenuPick, Key, Focus } kind = Control;
  int panel = 0, control = 0, event = 0, data1 = 0, data2 = 0;
  bool fromUser = false;  // posted as user input: refused outside the modal popup
};

struct PopupRecord {
  std::string kind, title, message;
  std::vector<std::string> buttons;
  int answer = 0;
  std::string response;
  bool fromQueue = false;
  // File selection: the call's file types ("*.def;*.vdf"), its button kind
  // (VAL_SELECT_BUTTON ...), what it restricts and allows, and the files its
  // first filter lists in the start folder.
  std::string fileTypes;
  int buttonKind = 0;
  bool restrictFolder = false, restrictExtension = false, newFolders = false;
  std::vector<std::string> listed;
  // Popup menu: which menu of which bar, over which panel.
  int menuBar = 0, menu = 0, panel = 0;
};

struct PopupAnswer {
  int button = 0;
  std::string text;
};

struct State {
  std::map<int, std::unique_ptr<Panel>> panels;
  std::map<int, std::unique_ptr<MenuBar>> menuBars;
  int nextPanel = 1;
  int nextMenuBar = 1;
  std::deque<Event> queue;
  std::vector<int> popupStack;
  int activePanel = 0;
  MainCallbackPtr mainCallback = nullptr;
  void *mainCallbackData = nullptr;
  bool mainCallbackEnabled = false;
  bool quit = false;
  int quitCode = 0;
  int runDepth = 0;
  int dispatchDepth = 0;  // callbacks running now (one that pumps events nests)
  int sleepPolicy = VAL_SLEEP_SOME;
  int breakOnErrors = 1;
  int waitCursor = 0;
  int mouseCursor = VAL_DEFAULT_CURSOR;
  int timersSuspended = 0;
  // mouse as the user's input last put it
  int mousePanel = 0, mouseX = 0, mouseY = 0, mouseLeft = 0, mouseRight = 0, mouseKeys = 0;
  // Replaceable keys of the key-press events in progress; a deque keeps a
  // slot's address while nested events push more.
  std::deque<int> keySlots;
  // Panels whose key is with its callbacks now: the person's later input to
  // them waits, so a callback that pumps events cannot apply a later key (or
  // the Enter that commits) before the key it is looking at.
  std::vector<int> keyPanels;
  std::deque<PopupAnswer> popupAnswers;
  std::vector<PopupRecord> popupLog;
  std::vector<std::string> log;
  std::string clipboardText;
  int beeps = 0;
  long long zCounter = 0;
  // What a test lets the user do later, at a clock time: run by the first
  // pump at or after it, also a pump inside a callback that waits for the user.
  std::vector<std::pair<double, std::function<void()>>> scripted;
  // Answers popups when no answer is queued (see the test driver).
  std::function<bool(const PopupRecord &shown, PopupAnswer *answer)> popupResponder;
};

State &state();
void reset_state();

// Logs a run-time error and returns its code, so failures read
// `return fail(UIEInvalidPanel, "...")`.
int fail(int code, const char *format, ...) __attribute__((format(printf, 2, 3)));
void log_line(const char *format, ...) __attribute__((format(printf, 1, 2)));

Panel *find_panel(int handle);
Ctrl *find_ctrl(int panel, int control);
MenuBar *find_menu_bar(int handle);
// Looks a control up or logs why it cannot: result 0 or a negative code.
int lookup_ctrl(int panel, int control, Panel **p, Ctrl **c);

// Copies a value out to the caller's int, double or text buffer. A text read
// as a number, or a number read as a text, is refused with UIEInvalidType,
// `what` naming the value in the log ("item 3 holds a text").
int value_out(const Value &v, int *out, const std::string &what);
int value_out(const Value &v, double *out, const std::string &what);
int value_out(const Value &v, char *out, const std::string &what);

bool is_list_style(int style);
bool is_text_value_style(int style);
bool is_binary_style(int style);
// Numerics, colour numerics, meters and slides: a number as value.
bool is_numeric_style(int style);
bool is_operable(const Ctrl &c);
// The attribute's value (its default when never set); false for an unknown one.
bool attr_get(const Ctrl &c, int attribute, Value *out);
int attr_set(Ctrl &c, int attribute, const Value &v);
bool panel_attr_get(const Panel &p, int attribute, Value *out);
int panel_attr_set(Panel &p, int attribute, const Value &v);
int set_ctrl_value(Ctrl &c, const Value &v);
int new_ctrl(Panel &p, int style, int id, const char *label, int top, int left);
void timer_restart(Ctrl &c);

// The event machinery
void post(const Event &e);
void dispatch(const Event &e);
int dispatch_ctrl_event(int panel, int control, int event, int data1, int data2);
int dispatch_panel_event(int panel, int event, int data1, int data2);
// The stages of a dispatch, without the main callback for the later two.
int call_main(int panel, int control, int event, int d1, int d2);
int call_ctrl(int panel, int control, int event, int d1, int d2);
int call_panel(int panel, int event, int d1, int d2);
void dispatch_key(const Event &e);
// The focus leaves a field: typed digits and a table cell's edit are taken.
void take_typed_edit(int panel, int control);
bool panel_accepts_user_input(int panel);
int topmost_popup();
bool waits_for_a_key(const Event &e);  // held while a key of its panel is with its callbacks
// The queue's next event that may run now (first in, held ones skipped).
bool has_runnable_event();
bool take_next_event(Event *e);
void check_timers();
// Runs the scripted user actions that are due; true when any ran.
bool run_scripted();
double next_timer_due();
void discard_panel_tree(int handle);
// Brings a panel to the front of its siblings, and each panel it lies in.
void raise_panel(int handle);

struct AttrInfo {
  int id;
  const char *name;
  Value::Kind kind;
};
const AttrInfo *attr_info(int id);
// Adds attributes that a later layer defines (names for panel files, kinds
// for type checks).
void register_attributes(const AttrInfo *table, int count);

// Rules of one control style beyond the common ones: get returns true when it
// answered; set returns 1 when the attribute is not its own, else 0 or a
// negative code; created runs when a control of the style is made.
// saveState gives what the control holds beyond its value (cells, plots) as
// panel-state records under key suffixes; restoreState checks such records
// and builds the contents they give without touching the control (null when
// they are damaged), so a recall changes all controls or none.
using StateRecords = std::vector<std::pair<std::string, std::string>>;
struct StyleHooks {
  bool (*get)(const Ctrl &c, int attribute, Value *out) = nullptr;
  int (*set)(Ctrl &c, int attribute, const Value &v) = nullptr;
  void (*created)(Ctrl &c) = nullptr;
  void (*saveState)(const Ctrl &c, StateRecords *records) = nullptr;
  std::unique_ptr<CtrlExtension> (*restoreState)(const Ctrl &c, const StateRecords &records) = nullptr;
};
void register_style_hooks(int style, const StyleHooks &hooks);
const StyleHooks *style_hooks(int style);

const AttrInfo *attr_by_name(const std::string &name);
int style_by_name(const std::string &name);
const char *style_name(int style);

// The print dialog of an interactive print job, answered like every popup:
// false when the user cancels; a text answer names the printer to use.
bool print_dialog(const char *what, const std::string &printer, int copies, std::string *chosenPrinter);

// Looks up callbacks that modules registered by name.
CtrlCallbackPtr find_ctrl_callback(const std::string &name);
PanelCallbackPtr find_panel_callback(const std::string &name);
MenuCallbackPtr find_menu_callback(const std::string &name);
MenuDimmerCallbackPtr find_menu_dimmer(const std::string &name);
// Resolves a panel-file name to a path (as given, else in the panel-file folder).
std::string resolve_panel_file(const char *fileName);

}  // namespace cvi
