// What the display's modules share: the window of each top-level panel.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

#include "cvi_gtk.h"
#include "cvi_model.h"
#include "cvi_userint.h"

namespace cvi::gtk {

// A panel's menu bar on the screen: a window's above its area, a child
// panel's laid over the strip the renderer leaves for it at the top of the
// child's client area.
struct BarView {
  int panel = 0;                 // the panel the bar belongs to
  GtkWidget *menuBar = nullptr;  // GtkPopoverMenuBar, or null
  GSimpleActionGroup *actions = nullptr;
  std::string menuShape;  // labels and structure the menu bar was built from
};

struct PanelWindow {
  int panel = 0;
  GtkWindow *window = nullptr;
  GtkWidget *area = nullptr;     // the panel's pixels
  GtkWidget *overlay = nullptr;  // holds the area and the child panels' bars
  BarView bar;                   // the window's own menu bar
  std::map<int, BarView> childBars;  // child panel -> its bar over the area
  // Size, zoom state and client-area place both sides last agreed on.
  int width = 0, height = 0, zoom = VAL_NO_ZOOM;
  int top = kUnplaced, left = kUnplaced;
  bool sizable = false, window_made = false;
  static constexpr int kUnplaced = -1000000;
  // Just placed by the program: followed through the window manager's
  // events until it stands at its place (moved again once with the frame
  // the manager gave it), or until a move the program did not make.
  bool placing = false;
  bool movedInFrame = false;   // the last move knew the window's own frame
  long movedWith[4] = {0, 0, 0, 0};  // the frame's extents that move allowed for
  unsigned long moveSerial = 0;      // the request that move was
  int placedFrom[2] = {kUnplaced, kUnplaced};  // top, left where that move found it
  // The places (top, left) each move of this placing asked for: the window
  // manager carries out a move asked before the frame came after it has
  // framed the window, as a place of the frame, so the window passes
  // there (lower by the title bar) on its way, moved by the program.
  std::vector<std::pair<int, int>> movesAsked;
  double placingSince = 0;
  std::string title;
  bool shown = false, modal = false;
  bool decorated = true;  // the window manager's frame and title bar asked for
  // Drawings asked of the window, and the one it made last.
  unsigned long drawsAsked = 0, drawnUpTo = 0;
  // mouse state of the drawing area
  int pressedCtrl = 0;
  int pressedPanel = 0;
  bool leftDown = false;
  // a panel's scroll-bar thumb being dragged: where the drag began (along
  // the bar, in the window's area) and where the thumb stood then
  int dragBarPanel = 0;
  bool dragVertical = false;
  double dragFrom = 0, dragThumbAt = 0;
  // a child panel taken by its title bar: where the drag began (the
  // window's area) and where the panel stood then; a close box pressed
  int movingPanel = 0, moveTop = 0, moveLeft = 0;
  double moveFromY = 0, moveFromX = 0;
  bool moved = false;
  int closingPanel = 0;
};

std::map<int, PanelWindow> &windows();
PanelWindow *window_of(int panel);

// Geometry (cvi_gtk_geometry.cpp): the model's monitors from the screen's
// work areas; the window's size and zoom state, then (once shown) its place,
// brought to the model's; the window's own changes sent back.
void read_monitors(void);
void attach_geometry(PanelWindow &w);
void sync_geometry(PanelWindow &w, const Panel &p, bool modal);
void place_window(PanelWindow &w, const Panel &p);
// Where a shown top-level panel's client area lies on the screen.
bool window_position(int panel, int *top, int *left);
// True while the window is on its way to the place the program gave it
// (the window manager shows a window where it likes and moves it there a
// moment later): a person clicks into it once it stands there.
bool still_placing(PanelWindow &w);
// The window manager's frame of a top-level window on the screen, and the
// close button on its title bar (the rightmost square button there).
bool frame_box_on_screen(const PanelWindow &w, int *top, int *left, int *height, int *width);
bool frame_close_on_screen(const PanelWindow &w, int *screenY, int *screenX);
// Input (cvi_gtk_input.cpp): controllers of the drawing area and the window.
void attach_input(PanelWindow &w);
// Counts the key and button events the display's windows get from now on
// (cvi_gtk_input_events_taken).
void count_input_events(GdkDisplay *display);
// What a click at a point of a window's area reaches: the innermost panel
// and its control there (0 for none); false when it is a panel's scroll bar.
bool hit_at(int windowPanel, int y, int x, int *panel, int *control);
// Whether the window of a panel is the one a person sees at a screen point
// (no other window of any program over it there).
bool window_on_top_at(const PanelWindow &w, int screenY, int screenX);
// The screen boxes of the windows stacked over the window's frame (other
// windows' frames, menus, popups): what may cover parts of it. False when
// the window's frame is not found on the screen.
struct ScreenBox {
  int top, left, height, width;
  bool holds(int y, int x) const { return y >= top && y < top + height && x >= left && x < left + width; }
};
bool windows_over(const PanelWindow &w, std::vector<ScreenBox> *over);
// Whether the window manager has framed and placed a window (always, without one).
bool window_framed(GtkWindow *window);
// Whether the pointer lies on a shown widget now.
bool pointer_on_widget(GtkWidget *widget);
// Whether a shown widget's own surface (a window, a menu) is the one a
// person sees at a screen point, drawn; why not, when asked.
bool widget_on_top_at(GtkWidget *widget, int screenY, int screenX, std::string *why = nullptr);
// Where the window's area starts on the screen.
bool area_on_screen(const PanelWindow &w, int *top, int *left);
// Menus (cvi_gtk_menu.cpp): builds or updates the menu bar of the window,
// and those of the visible child panels inside it that have one.
void sync_menu_bar(PanelWindow &w, const Panel &p);
// Lets go of the menus of a window that closes.
void forget_menus(PanelWindow &w);
// True when a point of the window's area lies on a child panel's bar, or a
// menu of such a bar is open (the bar, not the panel, takes the mouse then).
bool on_child_bar(const PanelWindow &w, double y, double x);
// A popup menu of a bar at the mouse: the chosen item, 0 for none.
int run_popup_menu(const PopupRecord &shown);
// A menu entry (depth 0 on the bar, else in the menu open now) as shown on
// the screen (cvi_gtk_menu_entry_on_screen says the answers).
int menu_entry_on_screen(int panel, const std::string &label, size_t depth, int *screenY, int *screenX,
                         std::string *why, CviScreenAct *scroll);
// The wheel a person turns so that a box of a panel (its coordinates)
// shows in every panel around it: 2 with the act, 0 when it shows as far as
// there is room, -1 with why it cannot be scrolled to.
int scroll_toward(const Panel &panel, int top, int left, int height, int width, CviScreenAct *act, std::string *why);
// True while a menu of a window's bar is open; the menus that opened by
// themselves (cvi_gtk_menu_opened_by_itself).
bool menu_open(void);
std::string menu_opened_by_itself(void);
// The entries the innermost menu open under the panel's bar shows.
std::vector<CviShownMenuEntry> open_menu_entries(int panel);
// That menu's widget, null when none is open.
GtkWidget *open_menu(int panel);
// The popover a ring opened on a window's area, if one shows.
GtkWidget *open_ring_list(void);
// A shown window of the run-time that is no panel's (a popup, the file
// chooser), the newest; null when none shows.
GtkWindow *popup_window(void);
// The centre of a shown widget on the screen (X11); its box there.
bool widget_on_screen(GtkWidget *widget, int *screenY, int *screenX);
bool widget_box_on_screen(GtkWidget *widget, int *top, int *left, int *height, int *width);
// Whether GTK has laid the widget out: a widget just made (a bar's title, a
// popup's button) has no size until the next frame, and its place on the
// screen reads as its window's corner until then.
bool widget_laid_out(GtkWidget *widget);
// Popups (cvi_gtk_popup.cpp): a modal window that waits for the person.
bool run_popup(const PopupRecord &shown, PopupAnswer *answer);
// Runs the main context until *done, the person's answer, is set.
void wait_until(const bool *done);

// A panel's or a control's attribute as a number (its default when unset).
int panel_int(const Panel &p, int attribute);
int int_attr(const Ctrl &c, int attribute);

std::string utf8(const std::string &cp1252);
std::string cp1252(const char *utf8text);

}  // namespace cvi::gtk
