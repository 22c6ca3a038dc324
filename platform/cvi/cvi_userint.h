// User-interface run-time of the PC program: panels, controls, menus,
// callbacks, the event queue and popups, with the call shapes the program's
// modules use. Everything is a model in memory; nothing here draws.
// Handles are ints; errors are negative codes (cvi_errors.h), never thrown.
// Values go through overloads by type; a null pointer is passed as nullptr
// or 0 (NULL would read as a number).
#pragma once

#include <cstddef>

#include "cvi_errors.h"

// ---- Callback shapes -------------------------------------------------------
typedef int (*CtrlCallbackPtr)(int panel, int control, int event, void *callbackData, int eventData1,
                               int eventData2);
// It lacks the control parameter of CtrlCallbackPtr, so the two are distinct types. A panel
// handler cannot be installed on a control, or a control handler on a panel, without a cast; the
// compiler refuses the call.
typedef int (*PanelCallbackPtr)(int panel, int event, void *callbackData, int eventData1, int eventData2);
// The order differs from the other two shapes: callbackData comes before the panel, and nothing is
// returned, so a menu handler has no way to report that it swallowed the event.
typedef void (*MenuCallbackPtr)(int menuBar, int menuItem, void *callbackData, int panel);
typedef void (*MenuDimmerCallbackPtr)(int menuBar, int panel);
// The main callback has the control form; control is 0 for panel events.
typedef CtrlCallbackPtr MainCallbackPtr;

// ---- Events ----------------------------------------------------------------
enum {
  // The basic events count up from 0 to 19, and the extended mouse events start at 14000, far
  // enough away that adding a basic event does not run into them.
  EVENT_NONE = 0,
  EVENT_COMMIT = 1,
  EVENT_VAL_CHANGED = 2,
  EVENT_LEFT_CLICK = 3,
  EVENT_LEFT_DOUBLE_CLICK = 4,
  EVENT_RIGHT_CLICK = 5,
  EVENT_RIGHT_DOUBLE_CLICK = 6,
  EVENT_KEYPRESS = 7,
  EVENT_GOT_FOCUS = 8,
  EVENT_LOST_FOCUS = 9,
  EVENT_IDLE = 10,
  EVENT_CLOSE = 11,
  EVENT_PANEL_SIZE = 12,
  EVENT_PANEL_MOVE = 13,
  EVENT_END_TASK = 14,
  EVENT_TIMER_TICK = 15,
  EVENT_DISCARD = 16,
  EVENT_MOUSE_POINTER_MOVE = 17,
  EVENT_LEFT_CLICK_UP = 18,
  EVENT_MENU_ITEM = 19,
  // Extended mouse events of the toolbox: data1 = y, data2 = x.
  EVENT_MOUSE_MOVE = 14000,
  // The value has to be written out: counting on from EVENT_MOUSE_MOVE would give 14001.
  EVENT_LEFT_MOUSE_UP = 14002,
};

// ---- Keys: virtual keys sit in the second byte, modifiers above. ------------
enum {
  // A key code has three parts: a character in the low byte, a virtual key in the second byte, and
  // modifier bits above. Ctrl+Shift+F5 is 0x1300 | 0x40000 | 0x10000 = 0x51300. Masking it with
  // VAL_VKEY_MASK gives back 0x1300, with VAL_MODIFIER_MASK 0x50000, and with VAL_ASCII_KEY_MASK
  // 0. Virtual keys are counts, not bits, so they must be compared after masking and never tested
  // with a bare &: VAL_BACKSPACE_VKEY | VAL_FWD_DELETE_VKEY is 0x0300, which is VAL_ESC_VKEY.
  VAL_BACKSPACE_VKEY = 0x0100,
  VAL_FWD_DELETE_VKEY = 0x0200,
  VAL_ESC_VKEY = 0x0300,
  VAL_TAB_VKEY = 0x0400,
  VAL_ENTER_VKEY = 0x0500,
  VAL_UP_ARROW_VKEY = 0x0600,
  VAL_DOWN_ARROW_VKEY = 0x0700,
  VAL_LEFT_ARROW_VKEY = 0x0800,
  VAL_RIGHT_ARROW_VKEY = 0x0900,
  VAL_INSERT_VKEY = 0x0A00,
  VAL_HOME_VKEY = 0x0B00,
  VAL_END_VKEY = 0x0C00,
  VAL_PAGE_UP_VKEY = 0x0D00,
  VAL_PAGE_DOWN_VKEY = 0x0E00,
  VAL_F1_VKEY = 0x0F00,  // F2 .. F12 follow in steps of 0x100
  VAL_F2_VKEY = 0x1000,
  VAL_F3_VKEY = 0x1100,
  VAL_F4_VKEY = 0x1200,
  VAL_F5_VKEY = 0x1300,
  VAL_F6_VKEY = 0x1400,
  VAL_F7_VKEY = 0x1500,
  VAL_F8_VKEY = 0x1600,
  VAL_F9_VKEY = 0x1700,
  VAL_F10_VKEY = 0x1800,
  VAL_F11_VKEY = 0x1900,
  // Function key n is VAL_F1_VKEY + (n - 1) * 0x100, here 0x0F00 + 0x0B00 = 0x1A00. Code that
  // computes a function key relies on this run having no gaps.
  VAL_F12_VKEY = 0x1A00,
  // Each modifier is one bit, so modifiers can be combined with | and tested one by one.
  VAL_SHIFT_MODIFIER = 0x10000,
  VAL_UNDERLINE_MODIFIER = 0x20000,  // the Alt key
  VAL_MENUKEY_MODIFIER = 0x40000,    // the Ctrl key
  // The two bits 0x10000 and 0x40000 together. A nonzero result of & with this value means that at
  // least one of them is held; to require both, compare the masked result with the value itself.
  VAL_SHIFT_AND_MENUKEY = 0x50000,
  VAL_ASCII_KEY_MASK = 0x00FF,
  VAL_VKEY_MASK = 0xFF00,
  // Covers the three modifier bits 0x10000, 0x20000 and 0x40000. A new modifier bit above them
  // needs this mask widened too, or it would be dropped when a code is split.
  VAL_MODIFIER_MASK = 0x70000,
};

// ---- Mouse pointer shapes ----------------------------------------------------
enum {
  VAL_DEFAULT_CURSOR = 0,
  VAL_CHECK_CURSOR = 1,
  VAL_CROSS_HAIR_CURSOR = 2,
  VAL_BOX_CURSOR = 3,
  VAL_POINTING_FINGER_CURSOR = 4,
  VAL_OPEN_HAND_CURSOR = 5,
  VAL_QUESTION_MARK_CURSOR = 6,
  VAL_HOUR_GLASS_CURSOR = 7,
  VAL_HIDDEN_CURSOR = 8,
  VAL_SIZE_NS_CURSOR = 9,
  VAL_SIZE_EW_CURSOR = 10,
  VAL_SIZE_NW_SE_CURSOR = 11,
  VAL_SIZE_NE_SW_CURSOR = 12,
  VAL_ZOOM_CURSOR = 13,
  VAL_MOVE_CURSOR = 14,
  VAL_PAN_CURSOR = 15,
  VAL_HELP_CURSOR = 16,
  VAL_BUSY_CURSOR = 17,
};

// ---- Control styles (types) --------------------------------------------------
enum {
  // Styles start at 1, so 0 names no style. The numbers 20 to 29 are free between these and the
  // drawn controls, which start at 30.
  CTRL_NUMERIC = 1,
  CTRL_STRING = 2,
  CTRL_TEXT_MSG = 3,
  CTRL_TEXT_BOX = 4,
  CTRL_COMMAND_BUTTON = 5,
  CTRL_TOGGLE_BUTTON = 6,
  CTRL_CHECK_BOX = 7,
  CTRL_BINARY_SWITCH = 8,
  CTRL_RING = 9,
  CTRL_LIST_BOX = 10,
  CTRL_CHECK_LIST = 11,
  CTRL_LED = 12,
  CTRL_METER = 13,
  CTRL_PICTURE = 14,
  CTRL_DECORATION = 15,
  CTRL_TIMER = 16,
  CTRL_SLIDE = 17,        // progress indicator
  CTRL_PICTURE_BUTTON = 18,
  CTRL_COLOR_NUMERIC = 19,  // a numeric holding a colour 0xRRGGBB, shown as a swatch
  // Drawn controls of the graph layer; the model reserves their numbers.
  CTRL_GRAPH = 30,
  CTRL_STRIP_CHART = 31,
  CTRL_TABLE = 32,
  CTRL_CANVAS = 33,
};

// ---- Data types of values (also the plot data types) -------------------------
enum {
  // Zero is a real type here: a variable that was merely cleared reads as VAL_CHAR. Use
  // VAL_NO_TYPE, which is 9, to say that no type applies.
  VAL_CHAR = 0,
  VAL_INTEGER = 1,
  VAL_SHORT_INTEGER = 2,
  VAL_FLOAT = 3,
  VAL_DOUBLE = 4,
  VAL_STRING = 5,
  VAL_UNSIGNED_SHORT_INTEGER = 6,
  VAL_UNSIGNED_INTEGER = 7,
  VAL_UNSIGNED_CHAR = 8,
  VAL_NO_TYPE = 9,
};

// ---- Attribute values ---------------------------------------------------------
enum {
  // Several unrelated groups share this enum and reuse the same small numbers. 1 is VAL_NORMAL,
  // VAL_MINIMIZE, VAL_HORIZ_SCROLL_BAR, VAL_IGNORE_RANGE and more, so a value means something only
  // together with the attribute it belongs to, and the compiler does not notice a constant taken
  // from the wrong group.
  VAL_HOT = 0,  // control modes
  VAL_NORMAL = 1,
  VAL_INDICATOR = 2,
  VAL_VALIDATE = 3,
  VAL_NO_ZOOM = 0,  // window zoom states
  VAL_MINIMIZE = 1,
  VAL_MAXIMIZE = 2,
  VAL_NO_SCROLL_BARS = 0,
  VAL_HORIZ_SCROLL_BAR = 1,
  VAL_VERT_SCROLL_BAR = 2,
  // The scroll bar values work as bits: 1 | 2 = 3. The neighbouring groups are plain choices and
  // must not be combined this way.
  VAL_BOTH_SCROLL_BARS = 3,
  VAL_COERCE_RANGE = 0,  // range checking of numerics
  VAL_IGNORE_RANGE = 1,
  VAL_NOTIFY_RANGE = 2,
  VAL_FLOATING_PT_FORMAT = 0xFFF0,
  VAL_SCIENTIFIC_FORMAT = 0xFFF1,
  VAL_DECIMAL_FORMAT = 0xFFF2,
  VAL_HEX_FORMAT = 0xFFF3,
  // One above the largest colour, 0xFFFFFF, so it cannot be mistaken for one. Masking a colour
  // with 0xFFFFFF before testing for it would lose the mark and leave 0, which is VAL_BLACK.
  VAL_TRANSPARENT = 0x1000000,
  VAL_OUTLINED_FRAME = 0,  // frame styles
  VAL_RAISED_FRAME = 1,
  VAL_THIN_FRAME = 2,
  VAL_NO_FRAME = 3,
  VAL_SLEEP_NONE = 0,
  VAL_SLEEP_SOME = 1,
  VAL_SLEEP_MORE = 2,
};

// Colours are 0xRRGGBB.
enum {
  // Red is in the high byte. A Windows COLORREF has red in the low byte, so a colour taken from
  // there needs its outer bytes swapped: 0x0000FF is blue here and red there.
  VAL_BLACK = 0x000000, VAL_WHITE = 0xFFFFFF, VAL_RED = 0xFF0000, VAL_GREEN = 0x00FF00,
  VAL_BLUE = 0x0000FF, VAL_YELLOW = 0xFFFF00, VAL_GRAY = 0x808080, VAL_LT_GRAY = 0xCCCCCC,
  // VAL_DK_GRAY equals VAL_GRAY, so a colour read back cannot tell which name was used, and the
  // two cannot both be case labels in one switch.
  VAL_DK_GRAY = 0x808080, VAL_PANEL_GRAY = 0xC0C0C0,
};

// Font names: the run-time's own meta fonts, and any made by CreateMetaFont.
#define VAL_DIALOG_META_FONT "DialogMetaFont"
// Fonts are chosen by name, not by handle, so a misspelt name still compiles. These macros keep
// the spelling in one place.
#define VAL_APP_META_FONT "AppMetaFont"
#define VAL_MENU_META_FONT "MenuMetaFont"
// Every character as wide as the next: texts that line up in columns.
#define VAL_EDITOR_META_FONT "EditorMetaFont"

// ---- Attributes ----------------------------------------------------------------
// Numbers fixed by the program's modules keep those values; the rest are ours
// and lie in their own range so that they never meet the fixed ones.
enum {
  // Numbered by the program
  ATTR_FIELD_840 = 840,
  // Both numbers are written out, so that inserting a name above them cannot shift them.
  ATTR_ON_TEXT = 940,
  ATTR_OFF_TEXT = 941,

  // Any control and panel
  ATTR_TOP = 5000,
  // From here the names count on from ATTR_TOP, so inserting or removing one in the middle
  // renumbers all that follow in the group, and everything that holds the numbers must then be
  // rebuilt. Add new names at the end of a group. This one runs to ATTR_CMD_BUTTON_COLOR = 5038,
  // which leaves 5039 to 5099 before the next group.
  ATTR_LEFT,
  ATTR_HEIGHT,
  ATTR_WIDTH,
  ATTR_VISIBLE,
  ATTR_DIMMED,
  ATTR_CONSTANT_NAME,
  ATTR_CALLBACK_DATA,
  ATTR_CALLBACK_NAME,
  ATTR_CALLBACK_FUNCTION_POINTER,
  ATTR_CTRL_MODE,
  ATTR_CTRL_STYLE,
  ATTR_LABEL_TEXT,
  ATTR_LABEL_VISIBLE,
  ATTR_LABEL_TOP,
  ATTR_LABEL_LEFT,
  ATTR_LABEL_WIDTH,
  ATTR_LABEL_HEIGHT,
  ATTR_LABEL_COLOR,
  ATTR_LABEL_FONT,
  ATTR_LABEL_POINT_SIZE,
  ATTR_LABEL_BOLD,
  ATTR_TEXT_COLOR,
  ATTR_TEXT_BGCOLOR,
  ATTR_TEXT_FONT,
  ATTR_TEXT_POINT_SIZE,
  ATTR_TEXT_BOLD,
  ATTR_TEXT_ITALIC,
  ATTR_TEXT_UNDERLINE,
  ATTR_TEXT_STRIKEOUT,
  ATTR_ZPLANE_POSITION,
  ATTR_SHORTCUT_KEY,
  ATTR_CTRL_TAB_POSITION,
  ATTR_NEXT_CTRL,
  ATTR_DATA_TYPE,
  ATTR_DFLT_VALUE,
  ATTR_CTRL_INDEX,
  ATTR_FRAME_COLOR,
  ATTR_CMD_BUTTON_COLOR,

  // String and text controls
  ATTR_MAX_ENTRY_LENGTH = 5100,
  // Each group restarts at a round number, so one group can grow without moving the next. This one
  // ends at ATTR_TEXT_JUSTIFY = 5111, well below 5200.
  ATTR_STRING_TEXT_LENGTH,
  ATTR_TEXT_SELECTION_START,
  ATTR_TEXT_SELECTION_LENGTH,
  ATTR_VISIBLE_LINES,
  ATTR_FIRST_VISIBLE_LINE,
  ATTR_SCROLL_BARS,
  ATTR_SCROLL_BAR_SIZE,
  ATTR_TOTAL_LINES,
  ATTR_WRAP_MODE,
  ATTR_SIZE_TO_TEXT,
  ATTR_TEXT_JUSTIFY,

  // Numerics
  ATTR_MIN_VALUE = 5200,
  ATTR_MAX_VALUE,
  ATTR_INCR_VALUE,
  ATTR_CHECK_RANGE,
  ATTR_PRECISION,
  ATTR_FORMAT,
  ATTR_SHOW_INCDEC_ARROWS,

  // Lists and rings
  ATTR_DFLT_INDEX = 5300,
  ATTR_FIRST_VISIBLE_ITEM,
  ATTR_VISIBLE_ITEMS,
  ATTR_MENU_HEIGHT_ITEMS,
  ATTR_CHECK_MODE,

  // Buttons, LEDs, meters, pictures
  ATTR_ON_COLOR = 5400,
  ATTR_OFF_COLOR,
  ATTR_IMAGE_FILE,
  ATTR_FILL_COLOR,
  ATTR_FIT_MODE,

  // Timers
  ATTR_INTERVAL = 5500,
  ATTR_ENABLED,

  // Panels
  ATTR_TITLE = 5600,
  // The panel group runs from 5600 to ATTR_CONFORM_TO_SYSTEM = 5627. Panels also use names of the
  // first group, such as ATTR_TOP and ATTR_VISIBLE, so the numbers must be unique across groups
  // and not just within one.
  ATTR_FRAME_THICKNESS,
  ATTR_TITLEBAR_THICKNESS,
  ATTR_TITLEBAR_VISIBLE,
  ATTR_FRAME_STYLE,
  ATTR_SIZABLE,
  ATTR_MOVABLE,
  ATTR_MENU_HEIGHT,
  ATTR_MENU_BAR_VISIBLE,
  ATTR_BACKCOLOR,
  ATTR_ZPLANE_TO_FRONT,  // set 1: brings the panel to the front
  ATTR_HSCROLL_OFFSET,
  ATTR_VSCROLL_OFFSET,
  ATTR_HSCROLL_OFFSET_MAX,
  ATTR_VSCROLL_OFFSET_MAX,
  ATTR_WINDOW_ZOOM,
  ATTR_PANEL_PARENT,
  ATTR_CLOSE_CTRL,
  ATTR_CLOSE_ITEM_VISIBLE,
  ATTR_PANEL_FIRST_CTRL,
  ATTR_SYSTEM_WINDOW_HANDLE,
  ATTR_ACTIVATE_WHEN_CLICKED_ON,
  ATTR_PANEL_MENU_BAR_CONSTANT,
  ATTR_NUM_CTRLS,
  ATTR_RESOURCE_ID,
  ATTR_HAS_TASKBAR_BUTTON,
  ATTR_MIN_HEIGHT_FOR_SCALING,
  ATTR_CONFORM_TO_SYSTEM,
};

// Menu item and menu attributes
enum {
  ATTR_ITEM_NAME = 5800,
  // A separate enum, but not a separate number space: menu items also take ATTR_DIMMED (5005) and
  // others from the enum above. A number used in both would make two attributes of one item
  // indistinguishable.
  ATTR_MENU_NAME,
  ATTR_CHECKED,
  ATTR_SUBMENU_ID,
  ATTR_IS_SEPARATOR,
  ATTR_BOLD,
  ATTR_ITEM_CONSTANT_NAME,
  ATTR_NUM_MENU_ITEMS,
  // ATTR_DIMMED, ATTR_CALLBACK_DATA, ATTR_CALLBACK_FUNCTION_POINTER and
  // ATTR_SHORTCUT_KEY also apply to menu items.
};

// System and monitor attributes
enum {
  ATTR_PRIMARY_MONITOR = 5900,
  ATTR_NUM_MONITORS,
  ATTR_FIRST_MONITOR,
  ATTR_NEXT_MONITOR,
  ATTR_DEFAULT_MONITOR,
  ATTR_TASKBAR_BUTTON_VISIBLE,
};

// Popups
enum {
  // The groups in this enum overlap as well. VAL_GENERIC_POPUP_INPUT_STRING and
  // VAL_GENERIC_POPUP_BTN1 are both 1, and only the place where the number is used tells them
  // apart.
  VAL_GENERIC_POPUP_NO_CTRL = 0,
  VAL_GENERIC_POPUP_INPUT_STRING = 1,
  VAL_GENERIC_POPUP_BTN1 = 1,
  VAL_GENERIC_POPUP_BTN2 = 2,
  VAL_GENERIC_POPUP_BTN3 = 3,
  VAL_NO_ICON = 0,
  VAL_INFO_ICON = 1,
  VAL_WARNING_ICON = 2,
  VAL_ERROR_ICON = 3,
  VAL_QUESTION_ICON = 4,
  VAL_SELECT_BUTTON = 0,
  VAL_SAVE_BUTTON = 1,
  VAL_OK_BUTTON = 2,
  VAL_LOAD_BUTTON = 3,
  // Zero stands for no choice and error codes are negative, so test for a value above 0 to learn
  // that something was chosen. A plain nonzero test would take an error for a choice.
  VAL_NO_FILE_SELECTED = 0,
  VAL_EXISTING_FILE_SELECTED = 1,
  VAL_NEW_FILE_SELECTED = 2,
  // The same number as VAL_EXISTING_FILE_SELECTED: the caller has to know which kind of popup it
  // ran.
  VAL_DIRECTORY_SELECTED = 1,
};

enum { VAL_ENTIRE_OBJECT = 0, VAL_VISIBLE_AREA = 1 };

// ---- Loop and events ---------------------------------------------------------------
int RunUserInterface(void);
int QuitUserInterface(int returnCode);
int ProcessSystemEvents(void);
int ProcessDrawEvents(void);
int InstallMainCallback(MainCallbackPtr callback, void *callbackData, int enable);
int SetSleepPolicy(int policy);
int GetSleepPolicy(void);
int SetBreakOnLibraryErrors(int on);  // returns the previous setting
void Beep(void);
int SetWaitCursor(int on);
int GetWaitCursor(void);
int SetMouseCursor(int cursor);
// The shape comes back through the pointer, which leaves the return value free for an error code.
// GetWaitCursor and GetSleepPolicy take no arguments and hand back their state directly.
int GetMouseCursor(int *cursor);
int FakeKeystroke(int keyCode);
// During a key-press event the key can be replaced before the control sees it:
// eventData2 names the event's key slot (an int cannot hold an address here).
int *GetKeyPressEventPointer(int eventData2);
// During a timer tick: eventData1 = ms of the clock, eventData2 = ms since the
// timer's previous tick (0 on the first tick after it was enabled or reset).
int GetRelativeMouseState(int panel, int control, int *x, int *y, int *leftButton, int *rightButton,
                          int *keyModifiers);
// Here panel is an output, while GetRelativeMouseState takes the panel and control as inputs.
int GetGlobalMouseState(int *panel, int *x, int *y, int *leftButton, int *rightButton, int *keyModifiers);
// Switched on for one control at a time. The events carry y in eventData1 and x in eventData2, the
// reverse of the x, y order in the two mouse state functions.
int EnableExtendedMouseEvents(int panel, int control, double minimumPeriod);
int DisableExtendedMouseEvents(int panel, int control);

// ---- Panels ------------------------------------------------------------------------
int LoadPanel(int parentPanel, const char *fileName, int resourceId);
// Positions are given as top, left and sizes as height, width throughout this header. All are
// ints, so a call with x before y compiles and puts the panel in the wrong place.
int NewPanel(int parentPanel, const char *title, int top, int left, int height, int width);
int DisplayPanel(int panel);
int HidePanel(int panel);
int DiscardPanel(int panel);
int InstallPopup(int panel);
int RemovePopup(int allPopups);  // 0: topmost, 1: all
int GetActivePopup(void);
int SetActivePanel(int panel);
int GetActivePanel(void);
int SetPanelPos(int panel, int top, int left);
int SetPanelSize(int panel, int height, int width);
// The integer overloads exist so that each common type has an exact match. Without the unsigned
// one, an unsigned argument would convert equally well to int, long or double and the call would
// be ambiguous. Smaller types such as short and bool promote to int, and float promotes to double.
// An unsigned long long has no exact match and needs a cast.
int SetPanelAttribute(int panel, int attribute, int value);
int SetPanelAttribute(int panel, int attribute, unsigned value);
int SetPanelAttribute(int panel, int attribute, long value);
int SetPanelAttribute(int panel, int attribute, unsigned long value);
int SetPanelAttribute(int panel, int attribute, long long value);
int SetPanelAttribute(int panel, int attribute, double value);
int SetPanelAttribute(int panel, int attribute, const char *value);
// Takes pointers to data other than text. A char * prefers the const char * overload, so a
// character buffer meant as opaque callback data must be cast to void * first.
int SetPanelAttribute(int panel, int attribute, void *value);
// Needed because nullptr converts equally well to text, to void * and to a callback; without this
// overload such a call would not compile.
int SetPanelAttribute(int panel, int attribute, std::nullptr_t value);
// A function's address does not convert to void *, so callbacks need an overload of their own. It
// also lets the compiler check the handler's signature.
int SetPanelAttribute(int panel, int attribute, PanelCallbackPtr value);
// The pointer's type selects the form in which the value is delivered. Pointers to different
// number types do not convert into each other, so a long or unsigned variable cannot be passed
// here; read into an int first.
int GetPanelAttribute(int panel, int attribute, int *value);
int GetPanelAttribute(int panel, int attribute, double *value);
// No size is passed, so the buffer must already be large enough for the text and its terminating
// zero.
int GetPanelAttribute(int panel, int attribute, char *value);
int GetPanelAttribute(int panel, int attribute, void **value);
int GetPanelAttribute(int panel, int attribute, PanelCallbackPtr *value);
int InstallPanelCallback(int panel, PanelCallbackPtr callback, void *callbackData);
int SavePanelState(int panel, const char *fileName, int state);
int RecallPanelState(int panel, const char *fileName, int state);

// ---- Controls ------------------------------------------------------------------------
int NewCtrl(int panel, int style, const char *label, int top, int left);
// The first two arguments name the source and destPanel names the panel of the copy, so a control
// can be copied from one panel to another.
int DuplicateCtrl(int panel, int control, int destPanel, const char *label, int top, int left);
int DiscardCtrl(int panel, int control);
int SetActiveCtrl(int panel, int control);
int GetActiveCtrl(int panel);
int DefaultCtrl(int panel, int control);
int DefaultPanel(int panel);
int GetCtrlBoundingRect(int panel, int control, int *top, int *left, int *height, int *width);
int InstallCtrlCallback(int panel, int control, CtrlCallbackPtr callback, void *callbackData);

// No overload for nullptr is needed here, as text is the only pointer form: nullptr picks the
// const char * version, while a literal 0 picks int and sets a number.
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, unsigned value);
int SetCtrlVal(int panel, int control, long value);
int SetCtrlVal(int panel, int control, unsigned long value);
int SetCtrlVal(int panel, int control, long long value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, const char *value);
int GetCtrlVal(int panel, int control, int *value);
int GetCtrlVal(int panel, int control, unsigned *value);
// Short and float have overloads for reading but not for setting. A value passed to SetCtrlVal is
// promoted, but a pointer to short is not a pointer to int, and writing an int through it would
// overrun the variable.
int GetCtrlVal(int panel, int control, short *value);
int GetCtrlVal(int panel, int control, long *value);
int GetCtrlVal(int panel, int control, char *value);  // text controls: the text
int GetCtrlVal(int panel, int control, double *value);
int GetCtrlVal(int panel, int control, float *value);

int SetCtrlAttribute(int panel, int control, int attribute, int value);
int SetCtrlAttribute(int panel, int control, int attribute, unsigned value);
int SetCtrlAttribute(int panel, int control, int attribute, long value);
int SetCtrlAttribute(int panel, int control, int attribute, unsigned long value);
int SetCtrlAttribute(int panel, int control, int attribute, long long value);
int SetCtrlAttribute(int panel, int control, int attribute, double value);
int SetCtrlAttribute(int panel, int control, int attribute, const char *value);
int SetCtrlAttribute(int panel, int control, int attribute, void *value);
int SetCtrlAttribute(int panel, int control, int attribute, std::nullptr_t value);
// Accepts the control form only; a handler of the panel form matches no overload.
int SetCtrlAttribute(int panel, int control, int attribute, CtrlCallbackPtr value);
int GetCtrlAttribute(int panel, int control, int attribute, int *value);
int GetCtrlAttribute(int panel, int control, int attribute, double *value);
int GetCtrlAttribute(int panel, int control, int attribute, char *value);
int GetCtrlAttribute(int panel, int control, int attribute, void **value);
int GetCtrlAttribute(int panel, int control, int attribute, CtrlCallbackPtr *value);

// Lists, rings, check lists (positions are 0-based item indexes)
int ClearListCtrl(int panel, int control);
int GetNumListItems(int panel, int control, int *count);
// An item holds a label and a value, read back separately by GetLabelFromIndex and
// GetValueFromIndex. Only int, long, double and text have overloads, so an unsigned value is
// ambiguous and needs a cast.
int InsertListItem(int panel, int control, int index, const char *label, int value);
int InsertListItem(int panel, int control, int index, const char *label, long value);
int InsertListItem(int panel, int control, int index, const char *label, double value);
int InsertListItem(int panel, int control, int index, const char *label, const char *value);
int ReplaceListItem(int panel, int control, int index, const char *label, int value);
int ReplaceListItem(int panel, int control, int index, const char *label, long value);
int ReplaceListItem(int panel, int control, int index, const char *label, double value);
int ReplaceListItem(int panel, int control, int index, const char *label, const char *value);
// Indexes are positions, so the items after a deleted one move down: once item 2 is gone, the old
// item 3 is item 2. A loop that deletes single items should run from the highest index to the
// lowest.
int DeleteListItem(int panel, int control, int index, int count);  // count -1: to the end
int GetCtrlIndex(int panel, int control, int *index);
int SetCtrlIndex(int panel, int control, int index);
int GetValueFromIndex(int panel, int control, int index, int *value);
int GetValueFromIndex(int panel, int control, int index, double *value);
int GetValueFromIndex(int panel, int control, int index, char *value);
// The buffer's size is not passed; GetLabelLengthFromIndex gives the length to allow for, with one
// more byte for the terminating zero.
int GetLabelFromIndex(int panel, int control, int index, char *label);
int GetLabelLengthFromIndex(int panel, int control, int index, int *length);
// The index is the output here and stands before the value, the reverse of the roles in
// GetValueFromIndex.
int GetIndexFromValue(int panel, int control, int *index, int value);
int GetIndexFromValue(int panel, int control, int *index, long value);
int GetIndexFromValue(int panel, int control, int *index, double value);
int GetIndexFromValue(int panel, int control, int *index, const char *value);
int IsListItemChecked(int panel, int control, int index, int *checked);
int CheckListItem(int panel, int control, int index, int checked);
int GetNumCheckedItems(int panel, int control, int *count);
// Inline codes of item labels, read back for tests and the renderer.
struct ListLabelStyle {
  // Black is 0, a valid colour, which is why -1 marks a label without a colour code.
  int textColor;        // from "\033fgRRGGBB", -1 when none
  // Says how many entries of the two arrays below are in use; entry i of both describes the same
  // column. A label that opens with "\033p40l" gives columnPixel[0] = 40 and columnAlign[0] = 'l'.
  // The arrays have room for 16 columns.
  int columnCount;      // columns opened by "\033p<n>l" / "\033p<n>r"
  int columnPixel[16];
  // One letter for each column, not a string: there is no room set aside for a terminating zero,
  // so do not print or compare it as text.
  char columnAlign[16];  // 'l' or 'r'
};
// Unlike GetLabelFromIndex, this call is told the size of its text buffer.
int ParseListLabel(const char *label, char *plainText, size_t plainSize, ListLabelStyle *style);

// Text boxes
int ResetTextBox(int panel, int control, const char *text);
int InsertTextBoxLine(int panel, int control, int line, const char *text);  // line -1 appends
int ReplaceTextBoxLine(int panel, int control, int line, const char *text);
int DeleteTextBoxLine(int panel, int control, int line);
int GetNumTextBoxLines(int panel, int control, int *count);
int GetTextBoxLine(int panel, int control, int line, char *text);
int GetTextBoxLineLength(int panel, int control, int line, int *length);

// Timers
int ResetTimer(int panel, int control);
// Takes no panel or control, so suspending and resuming are not tied to one timer, as ResetTimer
// is.
int SuspendTimerCallbacks(void);
int ResumeTimerCallbacks(void);

// ---- Menus --------------------------------------------------------------------------
int LoadMenuBar(int panel, const char *fileName, int menuBarId);
int NewMenuBar(int panel);
int DiscardMenuBar(int menuBar);
int SetPanelMenuBar(int panel, int menuBar);
int GetPanelMenuBar(int panel);
int NewMenu(int menuBar, const char *name, int beforeMenu);
// shortcutKey uses the key layout above, for example VAL_MENUKEY_MODIFIER | 'S' = 0x40053 for
// Ctrl+S.
int NewMenuItem(int menuBar, int menu, const char *name, int beforeItem, int shortcutKey,
                MenuCallbackPtr callback, void *callbackData);
int NewSubMenu(int menuBar, int menuItem);
int DiscardSubMenu(int menuBar, int subMenu);
int InsertSeparator(int menuBar, int menu, int beforeItem);
int DiscardMenuItem(int menuBar, int menuItem);
int DiscardMenu(int menuBar, int menu);
int EmptyMenu(int menuBar, int menu);
int InstallMenuCallback(int menuBar, int menuItem, MenuCallbackPtr callback, void *callbackData);
// The dimmer receives only the bar and the panel, with no callbackData, so any state it needs must
// be reachable in another way.
int InstallMenuDimmerCallback(int menuBar, MenuDimmerCallbackPtr dimmer);
int RunPopupMenu(int menuBar, int menu, int panel, int top, int left, int pinTop, int pinLeft,
                 int pinHeight, int pinWidth);
// itemOrMenu takes either kind of handle. This set has no long or double overload, so such a value
// converts silently to int: 2.7 arrives as 2. A pointer must go through the void * version, never
// through an integer.
int SetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, int value);
int SetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, const char *value);
int SetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, void *value);
int SetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, std::nullptr_t value);
int SetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, MenuCallbackPtr value);
int GetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, int *value);
int GetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, char *value);
int GetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, void **value);
int GetMenuBarAttribute(int menuBar, int itemOrMenu, int attribute, MenuCallbackPtr *value);

// ---- Popups ---------------------------------------------------------------------------
int MessagePopup(const char *title, const char *message);
int ConfirmPopup(const char *title, const char *message);
int PromptPopup(const char *title, const char *message, char *responseBuffer, int maxResponseLength);
// iconId takes one of the VAL_..._ICON values, while enterButton and escapeButton take button
// numbers. All three are ints that stand side by side, so the compiler does not catch a mix-up.
int GenericMessagePopup(const char *title, const char *message, const char *button1, const char *button2,
                        const char *button3, char *responseBuffer, int maxResponseLength, int iconId,
                        int enterButton, int escapeButton);
// buttonLabel takes VAL_SELECT_BUTTON to VAL_LOAD_BUTTON and is followed by four switches, all
// ints, so their order needs care. pathName comes without a size, so the caller must provide room
// for a full path.
int FileSelectPopup(const char *defaultDirectory, const char *defaultFileSpec, const char *fileTypeList,
                    const char *title, int buttonLabel, int restrictDirectory, int restrictExtension,
                    int allowCancel, int allowMakeDirectory, char *pathName);
int DirSelectPopup(const char *defaultDirectory, const char *title, int allowCancel, int allowMakeDirectory,
                   char *pathName);

// ---- Monitors, screen and text metrics -------------------------------------------------------
int GetSystemAttribute(int attribute, int *value);
int GetMonitorAttribute(int monitor, int attribute, int *value);
int GetMonitorFromPanel(int panel, int *monitor);
// Height comes before width, here and in GetTextDisplaySize.
int GetScreenSize(int *height, int *width);
int GetCurrentPlatform(void);
int CreateMetaFont(const char *metaFontName, const char *typeface, int pointSize, int bold, int italic,
                   int underline, int strikeout);
int GetTextDisplaySize(const char *text, const char *metaFont, int *height, int *width);

const char *GetUILErrorString(int errorCode);
