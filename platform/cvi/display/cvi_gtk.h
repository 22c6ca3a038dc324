// The live display of the user-interface run-time: one GTK 4 window per
// top-level panel, drawn by the file renderer, its input played into the
// model through the run-time's input (cvi_input.h). Linked only into the program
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

// ---- What a person finds on the screen -------------------------------------------------
// Each answer is 0 with a screen pixel, 1 while it does not show yet (a
// window still mapping or on its way to its place, a menu still opening:
// what a person waits for), 2 with an act to do first (a panel scrolled by
// the wheel), or -1 with why a person could not reach it.

// What a person does on the way to a thing: the wheel turned at a screen
// point, `notches` times (negative: up, or left when sideways).
struct CviScreenAct {
  int y = 0, x = 0;
  int notches = 0;
  bool sideways = false;
};

// A control: the pixel of its centre; "is hidden", "lies outside the
// visible part of panel X", "is covered by ..." (a panel; 1 for another
// window, which may be on its way out), "lies outside the screen". 2 when a
// panel around it must be scrolled to show it.
int cvi_gtk_control_on_screen(int panel, int control, int *screenY, int *screenX, std::string *why,
                              CviScreenAct *scroll = nullptr);
// A row of a list box: its pixel, or 2 with the list's scroll bar to press
// (the act's point, notches 0) to page toward it.
int cvi_gtk_list_item_on_screen(int panel, int control, int index, int *screenY, int *screenX, CviScreenAct *act,
                                std::string *why);
// A button of the list a ring opened (its items), by its label.
int cvi_gtk_ring_item_on_screen(const std::string &label, int *screenY, int *screenX, std::string *why);
// A menu entry: the menu `label` on the bar of the panel's window (depth 0),
// or an item of the menu open now (depth 1 and more); 1 with why saying
// what the open menu shows. 2 when the bar's panel must be scrolled first.
int cvi_gtk_menu_entry_on_screen(int panel, const std::string &label, size_t depth, int *screenY, int *screenX,
                                 std::string *why, CviScreenAct *scroll = nullptr);
// The close button on the title bar the window manager gives the panel's
// window.
int cvi_gtk_close_button_on_screen(int panel, int *screenY, int *screenX, std::string *why);
// The box a person sees of a panel: a window's with its frame and title
// bar, a child panel's visible part.
int cvi_gtk_panel_box_on_screen(int panel, int *top, int *left, int *height, int *width, std::string *why);

// A popup window (message, question, prompt, file chooser) as it shows.
struct CviPopupOnScreen {
  unsigned long id = 0;  // the same while the same window shows
  std::string title;
  bool fileChooser = false;
  std::string folder;     // a chooser's folder shown now
  int defaultAnswer = 0;  // what its Enter (a chooser: its cancel) gives
  std::string said;       // its texts, field and buttons, for a message
};
// 1 while a popup window shows and stands still (mapped, drawn, framed,
// nothing over it), 2 while one is mapped but not there yet (why says what
// it waits for), 0 when none shows.
int cvi_gtk_popup_on_screen(CviPopupOnScreen *popup, std::string *why);
// The button of the popup shown now that gives this answer (a chooser's
// accepting button 1, its cancel 0), with its label.
int cvi_gtk_popup_button_on_screen(int answer, int *screenY, int *screenX, std::string *label, std::string *why);
// The field a person types the popup's text into (a prompt's entry, a
// chooser's name or location field); 1 while none shows (a chooser that
// opens files shows its location field once asked for it).
int cvi_gtk_popup_field_on_screen(int *screenY, int *screenX, std::string *why);
// What that field shows now, and whether a list of suggestions for what was
// typed shows under it (a chooser completing a name).
std::string cvi_gtk_popup_field_text(void);
int cvi_gtk_popup_field_suggests(void);
// Where the keys a person presses go now: 1 when the popup window holds the
// keyboard (the window manager gave it the focus), 2 when its field does
// too; 0 when they go to another window. Keys sent before reach the window
// below.
int cvi_gtk_popup_keys_go_to(void);
// Whether the field's whole text is selected (or it is empty), so that what
// is typed next replaces it.
int cvi_gtk_popup_field_all_selected(void);

// True while a menu of a window's menu bar is open.
int cvi_gtk_menu_open(void);
// An entry a person reads in an open menu: its text, and whether it shows
// dimmed (a click on it does nothing).
struct CviShownMenuEntry {
  std::string text;
  bool dimmed = false;
  int top = 0, height = 0;  // its row on the screen
};
// The entries of the innermost menu open under the bar of the panel's
// window (a sub-menu once it opened), top to bottom; none when no menu of
// the bar is open.
std::vector<CviShownMenuEntry> cvi_gtk_open_menu_entries(int panel);
// The rows that menu takes on the screen, its frame included; false when
// none is open.
bool cvi_gtk_open_menu_box(int panel, int *top, int *height);
// The menus that opened without a click on their bar and stayed open (a
// person saw them open by themselves), as "menu \"Label\" of panel PANEL",
// each said once: the last eight since the last call.
std::string cvi_gtk_menu_opened_by_itself(void);
// How many menu items the windows have picked so far, and the label of
// the last one picked.
unsigned long cvi_gtk_menu_picks_taken(void);
std::string cvi_gtk_last_menu_pick(void);
// How many mouse-button presses and wheel turns the windows have passed to
// the model so far, and how many closes their title bars asked: an input
// sent through the server has arrived once its count grows. A window
// manager may hold a press (its click-to-focus grab) while keys typed after
// it reach the window first; whoever sends both waits for the press.
unsigned long cvi_gtk_presses_taken(void);
unsigned long cvi_gtk_wheel_turns_taken(void);
// How many key and mouse-button events (a press and a release each) the
// program's windows, menus and popups have got from the X server so far:
// input another connection sent has reached the program once this count
// has grown by what it sent.
unsigned long cvi_gtk_input_events_taken(void);
unsigned long cvi_gtk_closes_taken(void);
// True while the window of a top-level panel is on its way to the place the
// program gave it (the program moves it again only for the window manager's
// frame, never after a move it did not make).
int cvi_gtk_window_placing(int panel);
// True once every shown window has drawn what the model holds now (no
// change is waiting to be shown to them).
int cvi_gtk_windows_drawn(void);
// Brings the windows in step with the model now and runs the window
// system's pending events (a player waiting for a window to map).
void cvi_gtk_settle(void);
// Reads what the X server holds for the program's windows (a round trip,
// whose reply comes after every event the server made before it) and
// dispatches it: input another connection sent and synced (a player's
// XTest events) has then been taken, also a click a menu's grab swallowed.
void cvi_gtk_take_input(void);

// The screen as a person sees it, against the model: a grab of the whole X
// screen (a PNG file) must show each of the program's windows as the
// renderer draws it wherever no other window lies over it (a child panel's
// menu bar is the display's own, and belongs over its strip only), and no
// two labels along a horizontal axis may stand closer than 8 pixels, nor
// labels stacked along a vertical axis overlap. One line per fault;
// none when the screen is as it should be.
std::vector<std::string> cvi_gtk_check_screen(const char *grabPng);
// A point of a child panel's title bar (the run-time's own frame) where a
// press takes it: 0 with its screen pixel, 1 while its window does not show,
// -1 with why a person cannot take it there.
int cvi_gtk_title_bar_on_screen(int panel, int *screenY, int *screenX, std::string *why);
// The last line of a text box or list, or the last row of a table, as a
// person sees it in a grab of the X screen: the control's rows show it, the
// renderer draws its text in the control's box, and the grab's pixels there
// are the renderer's (a table's last row whose cells are empty by its row
// label). 0 with the line's text, or -1 with why a person does not see it.
int cvi_gtk_last_line_on_screen(const char *grabPng, int panel, int control, std::string *line, std::string *why);
