// The live display of the user-interface run-time: one GTK 4 window per
// top-level panel, drawn by the file renderer, its input played into the
// model through the test driver's entry points. Linked only into the program
// and its display tests; everything else stays headless.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// True when a window system is reachable (DISPLAY or WAYLAND_DISPLAY set)
// and PQ_HEADLESS is not set.
int cvi_gtk_display_wanted(void);
// Opens the display and installs it below the model: 0, or a negative code
// when GTK cannot open it (the model then stays headless).
int cvi_gtk_start(void);
// Closes every window and makes the model headless again.
void cvi_gtk_stop(void);
// The display's window of a top-level panel (a GtkWindow *), null when none.
void *cvi_gtk_window_of(int panel);
// Where a panel's top-left pixel lies in the window that shows it (below
// its menu bar, inside its parent panels): 0, or -1 when no window shows it.
// Display tests point the mouse with it.
int cvi_gtk_panel_origin(int panel, int *top, int *left);
// A popup the person leaves open longer than `seconds` (0: no limit) takes
// its default answer, is logged, and onExpired gets its title. Display tests
// set it, so a popup nobody answers fails the test instead of hanging it;
// PQ_DISPLAY_POPUP_LIMIT sets it for the program.
void cvi_gtk_set_popup_limit(double seconds, void (*onExpired)(const char *title));
// The file chooser that shows now, as GTK held it once set up (display
// tests; any thread): its action (GtkFileChooserAction), whether it offers
// a new folder, the names of its filters in order and, for one that names a
// file, the name proposed in its field. False when no file chooser shows.
struct CviGtkFileChooserShown {
  int action = 0;
  bool createFolders = false;
  std::vector<std::string> filters;
  std::string name;
};
bool cvi_gtk_file_chooser_shown(CviGtkFileChooserShown *shown);
// Where a person finds a control on the screen: 0 with the screen pixel of
// its centre, or -1 with why it cannot be reached ("is hidden", "lies outside
// the visible part of panel X", "is covered by ...", "lies outside the
// screen"). A scrolling panel is scrolled to the control first.
int cvi_gtk_control_on_screen(int panel, int control, int *screenY, int *screenX, std::string *why);
// Where a person finds a menu entry on the screen: the menu `label` on the
// bar of the panel's window (depth 0), or an item of the menu open now
// (depth 1 and more). 0 with the screen pixel of its centre, 1 while it does
// not show (yet; why then says what the open menu shows), -1 with why.
int cvi_gtk_menu_entry_on_screen(int panel, const std::string &label, size_t depth, int *screenY, int *screenX,
                                 std::string *why);
// True while a menu of a window's menu bar is open.
int cvi_gtk_menu_open(void);
// Brings the windows in step with the model now and runs the window
// system's pending events (a player waiting for a window to map).
void cvi_gtk_settle(void);
// Reads what the X server holds for the program's windows (a round trip,
// whose reply comes after every event the server made before it) and
// dispatches it: input another connection sent and synced (a player's
// XTest events) has then been taken, also a click a menu's grab swallowed.
void cvi_gtk_take_input(void);
// How many mouse-button presses the windows have passed to the model so far:
// a click sent through the server has arrived once this grows. A window
// manager may hold a press (its click-to-focus grab) while keys typed after
// it reach the window first; whoever sends both waits for the press.
unsigned long cvi_gtk_presses_taken(void);
// How many menu items the windows have picked so far: a click on an item
// that closed its menu without this growing missed the item (a menu moved
// under the pointer as it came up), and a person clicks again.
unsigned long cvi_gtk_menu_picks_taken(void);
// A blank point of the bar of the open menu, beside its items, on the
// screen (a click there closes the menu, as a click anywhere outside it
// does): 0, or -1 when no menu is open.
int cvi_gtk_open_menu_on_screen(int *screenY, int *screenX);

// The screen as a person sees it, against the model: a grab of the whole X
// screen (a PNG file) must show each of the program's windows as the
// renderer draws it wherever no other window lies over it (a child panel's
// menu bar is the display's own, and belongs over its strip only), and no
// two labels of one axis may stand closer than 8 pixels. One line per fault;
// none when the screen is as it should be.
std::vector<std::string> cvi_gtk_check_screen(const char *grabPng);
// A point of a child panel's title bar (the run-time's own frame) where a
// press takes it: 0 with its screen pixel, 1 while its window does not show,
// -1 with why a person cannot take it there.
int cvi_gtk_title_bar_on_screen(int panel, int *screenY, int *screenX, std::string *why);
// The last line of a text box or list, or the last row of a table, as a
// person sees it in a grab of the X screen: the control's rows show it, the
// renderer draws its text in the control's box, and the grab's pixels there
// are the renderer's. 0 with the line's text, or -1 with why a person does
// not see it.
int cvi_gtk_last_line_on_screen(const char *grabPng, int panel, int control, std::string *line, std::string *why);
