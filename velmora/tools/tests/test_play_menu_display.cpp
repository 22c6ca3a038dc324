// The player's menu picks on a real X server with a window manager, each
// entry clicked once: the bar's dimmer runs once at each open, from the
// person's click alone, and an item only it enables is picked; a menu the
// dimmer fills as the bar opens gets the wanted item picked, never a
// neighbour; a menu that closes as it opens, or
// one that opens by itself after a pick (the test re-creates the latter, as
// GTK's bar once did when a sub-menu opened or a pick showed a window), fails
// the step naming what the screen showed, and a pick that shows a window
// leaves no menu open. A button of a one-row tool bar that lies beyond the
// part the window shows is scrolled to by the wheel and clicked; a button
// another window lies over is clicked once that window goes. A dialog
// the player clicks into stays where it showed, and a window the person
// drags by its title bar right after the program placed it stays where it
// was dragged. Skipped without an X server.
#include <gtest/gtest.h>

// The model before Xlib, whose macros (None, Status) would rename its names.
#include "cvi_model.h"

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cvi_clock.h"
#include "cvi_gtk.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "display_support.h"
#include "play_file.h"
#include "play_input.h"
#include "play_on_screen.h"
#include "play_steps.h"

using namespace display_test;

namespace {


// The menu: three entries come above the wanted one at one open, go at the
// next, as the program fills a menu from what it reads when the bar opens.
int g_bar = 0, g_menu = 0, g_wanted = 0;
std::vector<int> g_comers;
std::vector<std::string> g_picked;

void on_pick(int, int, void *data, int) { g_picked.push_back(static_cast<const char *>(data)); }

void add_item(const char *name, int before, std::vector<int> *into = nullptr) {
  const int item = NewMenuItem(g_bar, g_menu, name, before, 0, on_pick, const_cast<char *>(name));
  if (into) into->push_back(item);
}

bool g_filling = true;
void dimmer(int, int) {
  static const char *const kNames[] = {"Ethernet ...", "Serial ...", "Modem ..."};
  if (g_filling)
    for (const char *name : kNames) add_item(name, g_wanted, &g_comers);
  else
    for (; !g_comers.empty(); g_comers.pop_back()) DiscardMenuItem(g_bar, g_comers.back());
  g_filling = !g_filling;
}

class PlayMenuDisplay : public PlayOnScreen {
 protected:
  static void SetUpTestSuite() { start(1920, 1080, true); }
  // The X window of a panel's window once GTK has mapped it; 0 when it
  // does not map.
  static unsigned long xid_of(int panel) {
    unsigned long window = 0;
    pump_until([&] {
      GtkWidget *shown = static_cast<GtkWidget *>(cvi_gtk_window_of(panel));
      if (shown && gtk_widget_get_mapped(shown)) window = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(shown)));
      return window != 0;
    }, 30);
    return window;
  }
};

TEST_F(PlayMenuDisplay, TheWantedItemIsPickedOnceWhileTheDimmerFillsItsMenuAsItOpens) {
  const int panel = NewPanel(0, "Menu picks", 40, 40, 300, 500);
  g_bar = NewMenuBar(panel);
  g_menu = NewMenu(g_bar, "&Connection", -1);
  g_comers.clear();
  g_picked.clear();
  add_item("Search ...", -1);
  add_item("Initialise recorder ...", -1);
  g_wanted = NewMenuItem(g_bar, g_menu, "Reference definition ...", -1, 0, on_pick,
                         const_cast<char *>("Reference definition ..."));
  add_item("Transfer data ...", -1);
  add_item("Online display", -1);
  add_item("Recorder clock ...", -1);
  g_filling = true;
  InstallMenuDimmerCallback(g_bar, dimmer);
  DisplayPanel(panel);

  // Each open changes the menu: four picks see it grow and shrink twice.
  const int picks = 4;
  std::string text;
  for (int k = 0; k < picks; k++) text += "menu Connection \"Reference definition ...\"\nwait\n";
  const std::string clicks = hands.counts();
  EXPECT_EQ(play(text, g_bar, 0.05), "");
  EXPECT_EQ(g_picked, std::vector<std::string>(picks, "Reference definition ..."));
  EXPECT_FALSE(cvi_gtk_menu_open());
  EXPECT_EQ(hands.counts().substr(0, hands.counts().find(' ')),
            std::to_string(std::stoi(clicks.substr(0, clicks.find(' '))) + 2 * picks))
      << "two clicks a pick, the menu's and the item's";
  DiscardPanel(panel);
}

// A look reads the menu its last entry opens as the screen shows it, each
// entry with its dimmed state, keeps a grab of the screen with it open and
// closes the menus again; a look at a dimmed entry fails, naming it.
TEST_F(PlayMenuDisplay, ALookReadsTheMenuItsLastEntryOpensAndClosesTheMenusAgain) {
  const int panel = NewPanel(0, "Menu looks", 40, 40, 300, 500);
  const int bar = NewMenuBar(panel);
  const int evaluation = NewMenu(bar, "&Evaluation", -1);
  NewMenuItem(bar, evaluation, "Settings editor", -1, 0, nullptr, nullptr);
  const int rms = NewMenuItem(bar, evaluation, "RMS values and power", -1, 0, nullptr, nullptr);
  const int flicker = NewMenuItem(bar, evaluation, "Flicker", -1, 0, nullptr, nullptr);
  SetMenuBarAttribute(bar, flicker, ATTR_DIMMED, 1);
  NewSubMenu(bar, flicker);
  const int quantities = NewSubMenu(bar, rms);
  NewMenuItem(bar, quantities, "Level-time diagram", -1, 0, nullptr, nullptr);
  const int probability = NewMenuItem(bar, quantities, "Probability", -1, 0, nullptr, nullptr);
  SetMenuBarAttribute(bar, probability, ATTR_DIMMED, 1);
  DisplayPanel(panel);
  const std::string shot = shots_dir() + "/play-look-rms.png";
  std::remove(shot.c_str());
  testing::internal::CaptureStdout();
  const std::string said = play("look Evaluation \"RMS values and power\" \"" + shot + "\"\n", bar);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said, "");
  EXPECT_NE(printed.find("player: look \"Evaluation > RMS values and power\": \"Level-time diagram\", "
                         "\"Probability\" (dimmed)\n"),
            std::string::npos)
      << printed;
  struct stat kept {};
  EXPECT_EQ(stat(shot.c_str(), &kept), 0) << "no grab of the screen with the menu open";
  EXPECT_FALSE(cvi_gtk_menu_open()) << "the look left a menu open";
  EXPECT_NE(play("look Evaluation Flicker \"" + shots_dir() + "/play-look-flicker.png\"\n", bar).find("\"Flicker\" is dimmed"),
            std::string::npos);
  EXPECT_FALSE(cvi_gtk_menu_open());
  DiscardPanel(panel);
}

// The program's dimmer enables "Transfer data ..." as the bar opens; its
// pick dims it again, as the program's state would.
int g_dimmerRuns = 0, g_transfer = 0;
void enable_transfer(int bar, int) {
  g_dimmerRuns++;
  SetMenuBarAttribute(bar, g_transfer, ATTR_DIMMED, 0);
}
void on_transfer(int bar, int item, void *, int) {
  g_picked.push_back("Transfer data ...");
  SetMenuBarAttribute(bar, item, ATTR_DIMMED, 1);
}

// The dimmer runs when the person's click opens the bar, once for each
// open, and never by the player: an item the dimmer alone enables is
// picked each time. A run-time that did not run the dimmer as its bar
// opens would leave the item dimmed, and the step would fail saying so.
TEST_F(PlayMenuDisplay, TheDimmerRunsOnceAtEachRealOpenAndAnItemItEnablesIsPicked) {
  const int panel = NewPanel(0, "Dimmed picks", 40, 40, 300, 500);
  g_bar = NewMenuBar(panel);
  g_menu = NewMenu(g_bar, "&Connection", -1);
  g_picked.clear();
  add_item("Search ...", -1);
  g_transfer = NewMenuItem(g_bar, g_menu, "Transfer data ...", -1, 0, on_transfer, nullptr);
  SetMenuBarAttribute(g_bar, g_transfer, ATTR_DIMMED, 1);
  g_dimmerRuns = 0;
  InstallMenuDimmerCallback(g_bar, enable_transfer);
  DisplayPanel(panel);
  const int picks = 3;
  std::string text;
  for (int k = 0; k < picks; k++) text += "menu Connection \"Transfer data ...\"\nwait\n";
  EXPECT_EQ(play(text, g_bar, 0.05), "");
  EXPECT_EQ(g_picked, std::vector<std::string>(picks, "Transfer data ..."));
  EXPECT_EQ(g_dimmerRuns, picks) << "the dimmer runs once at each open of the bar";
  DiscardPanel(panel);
}

// Where an X window's client area lies on the screen, asked of the server.
struct Origin {
  int x = 0, y = 0;
  bool operator==(const Origin &o) const { return x == o.x && y == o.y; }
};
Origin origin_of(Display *d, unsigned long window) {
  Origin o;
  Window child = 0;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &o.x, &o.y, &child);
  return o;
}
// The place the program reads of its window is where the window stands.
void expect_model_place(int panel, const Origin &shown) {
  int top = 0, left = 0;
  GetPanelAttribute(panel, ATTR_TOP, &top);
  GetPanelAttribute(panel, ATTR_LEFT, &left);
  EXPECT_EQ(top, shown.y);
  EXPECT_EQ(left, shown.x);
}

bool framed(Display *d, unsigned long window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  const bool has = XGetWindowProperty(d, window, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                                      &type, &format, &count, &after, &data) == Success && data && count == 4;
  if (data) XFree(data);
  return has;
}

int g_okPresses = 0;
int on_ok(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) g_okPresses++;
  return 0;
}

// The network connection's dialog, as the program shows it: placed as it
// maps, before the window manager has framed it. Placed without its frame
// it landed lower by the title bar, and the program's next read of its
// place moved it up by that much, under a click on its way: the OK click
// landed beside the button, and nothing happened.
TEST_F(PlayMenuDisplay, ADialogShowsWhereTheProgramPlacedItAndStaysThereWhenItsPlaceIsRead) {
  const int owner = NewPanel(0, "Owner", 40, 40, 300, 500);
  DisplayPanel(owner);
  const int dialog = NewPanel(0, "Address", 300, 600, 160, 300);
  const int ok = NewCtrl(dialog, CTRL_COMMAND_BUTTON, "OK", 110, 110);
  InstallCtrlCallback(dialog, ok, on_ok, nullptr);
  g_okPresses = 0;
  InstallPopup(dialog);
  const unsigned long window = xid_of(dialog);
  ASSERT_NE(window, 0u);
  Display *d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(pump_until([&] { return framed(d, window); }, 30)) << "the window manager did not frame the dialog";
  const Origin placed{600, 300};
  EXPECT_TRUE(pump_until([&] { return origin_of(d, window) == placed; }, 10))
      << "the dialog's client area lies at " << origin_of(d, window).x << "," << origin_of(d, window).y << ", not at 600,300";
  const Origin shown = origin_of(d, window);
  int top = 0, left = 0;
  GetPanelAttribute(dialog, ATTR_TOP, &top);
  GetPanelAttribute(dialog, ATTR_LEFT, &left);
  EXPECT_EQ(top, shown.y);
  EXPECT_EQ(left, shown.x);
  // The person moves the dialog aside; the program reads its place, which
  // moved it back under the pointer before: the place read is where it
  // stands, and the program makes no move of its own.
  ASSERT_EQ(run_tool({"xdotool", "windowmove", std::to_string(window), "700", "420"}, 10,
                     [] { ProcessSystemEvents(); }).status, 0);
  ASSERT_TRUE(pump_until([&] { return !(origin_of(d, window) == shown); }, 10)) << "the dialog did not move";
  ASSERT_TRUE(pump_until([&] { return !cvi_gtk_window_placing(dialog); }, 30));
  const Origin moved = origin_of(d, window);
  GetPanelAttribute(dialog, ATTR_TOP, &top);
  GetPanelAttribute(dialog, ATTR_LEFT, &left);
  EXPECT_EQ(top, moved.y);
  EXPECT_EQ(left, moved.x);
  ProcessSystemEvents();
  EXPECT_FALSE(cvi_gtk_window_placing(dialog)) << "reading the dialog's place moved it";
  XCloseDisplay(d);

  // The person's click on OK, at once.
  std::string why;
  ASSERT_EQ(PlayInput_Hands().click(dialog, ok, &why), 0) << why;
  EXPECT_TRUE(pump_until([] { return g_okPresses == 1; }, 30)) << "OK's callback did not run";
  RemovePopup(0);
  DiscardPanel(dialog);
  DiscardPanel(owner);
}

// The main window at the next start, alone on the screen at the place the
// last start kept (no framed window of the program tells the window
// manager's frame yet): it shows at that place, the place read back is the
// one kept, and the menu of its bar opens at once under the person's click
// and its item is picked. Placed without a frame, it landed lower by the
// title bar, and the place kept crept down the screen at every start.
TEST_F(PlayMenuDisplay, TheMainWindowAtItsKeptPlaceShowsThereAndItsMenuOpensAtOnce) {
  const Origin kept{300, 200};
  const int panel = NewPanel(0, "Kept place", kept.y, kept.x, 300, 500);
  g_bar = NewMenuBar(panel);
  g_menu = NewMenu(g_bar, "&Connection", -1);
  g_picked.clear();
  add_item("Search ...", -1);
  const int recorder = NewMenuItem(g_bar, g_menu, "Velmora CX recorder", -1, 0, nullptr, nullptr);
  const int sub = NewSubMenu(g_bar, recorder);
  NewMenuItem(g_bar, sub, "Ethernet ...", -1, 0, on_pick, const_cast<char *>("Ethernet ..."));
  DisplayPanel(panel);
  std::vector<PlayStep> steps;
  std::string error;
  ASSERT_TRUE(PlayFile_Parse("menu Connection \"Velmora CX recorder\" \"Ethernet ...\"\nwait\n", &steps, &error))
      << error;
  bool done = false;
  PlaySteps_Start(steps, 0.05, [] { return g_bar; }, [&](const std::string &why) {
    error = why;
    done = true;
  });
  ASSERT_TRUE(pump_until([&] { return done; }, 120)) << "the player did not end";
  EXPECT_EQ(error, "");
  EXPECT_EQ(g_picked, std::vector<std::string>{"Ethernet ..."});

  const unsigned long window = xid_of(panel);
  ASSERT_NE(window, 0u);
  Display *d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(pump_until([&] { return framed(d, window); }, 30)) << "the window manager did not frame the window";
  EXPECT_TRUE(pump_until([&] { return origin_of(d, window) == kept; }, 30))
      << "the client area lies at " << origin_of(d, window).x << "," << origin_of(d, window).y << ", not at "
      << kept.x << "," << kept.y;
  expect_model_place(panel, kept);
  XCloseDisplay(d);
  DiscardPanel(panel);
}

int g_pressedButton = 0;
int on_bar_button(int, int control, int event, void *, int, int) {
  if (event == EVENT_COMMIT) g_pressedButton = control;
  return 0;
}

// A tool bar one button high in the main window, wider than the window (the
// evaluation sets' bars at 1024 x 768): it scrolls sideways, and a button
// beyond its visible part is scrolled into view and clicked as a person
// does, its callback run by the click through the X server.
TEST_F(PlayMenuDisplay, AButtonBeyondTheVisiblePartOfASidewaysScrollingBarIsScrolledToAndClicked) {
  const int main = NewPanel(0, "Bar owner", 60, 60, 300, 500);
  const int bar = NewPanel(main, "", 0, 0, 30, 500);
  SetPanelAttribute(bar, ATTR_TITLEBAR_VISIBLE, 0);
  SetPanelAttribute(bar, ATTR_SCROLL_BARS, VAL_HORIZ_SCROLL_BAR);
  int scrollBar = 0;
  GetPanelAttribute(bar, ATTR_SCROLL_BAR_SIZE, &scrollBar);
  SetPanelAttribute(bar, ATTR_HEIGHT, 30 + scrollBar);
  std::vector<int> buttons;
  for (int k = 0; k < 14; k++) {
    const int b = NewCtrl(bar, CTRL_COMMAND_BUTTON, ("B" + std::to_string(k + 1)).c_str(), 3, 4 + 62 * k);
    SetCtrlAttribute(bar, b, ATTR_WIDTH, 60);
    SetCtrlAttribute(bar, b, ATTR_HEIGHT, 24);
    InstallCtrlCallback(bar, b, on_bar_button, nullptr);
    buttons.push_back(b);
  }
  DisplayPanel(bar);
  DisplayPanel(main);
  const unsigned long window = xid_of(main);
  ASSERT_NE(window, 0u);
  int offset = -1;
  GetPanelAttribute(bar, ATTR_HSCROLL_OFFSET, &offset);
  ASSERT_EQ(offset, 0);
  int y = 0, x = 0;
  std::string why;
  // The last button lies past the window's edge until the bar is scrolled.
  const int last = buttons.back();
  int lastLeft = 0;
  GetCtrlAttribute(bar, last, ATTR_LEFT, &lastLeft);
  ASSERT_GT(lastLeft, 500);
  g_pressedButton = 0;
  ASSERT_EQ(PlayInput_Hands().click(bar, last, &why), 0) << why;
  EXPECT_TRUE(pump_until([&] { return g_pressedButton == last; }, 30)) << "the last button's callback did not run";
  GetPanelAttribute(bar, ATTR_HSCROLL_OFFSET, &offset);
  EXPECT_GE(offset, lastLeft + 60 - 500) << "the bar was not scrolled to its last button";
  EXPECT_EQ(cvi_gtk_control_on_screen(bar, last, &y, &x, &why), 0) << why;
  run_tool({"import", "-window", std::to_string(window), shots_dir() + "/sideways-bar-scrolled.png"}, 20,
           [] { ProcessSystemEvents(); });
  // And back to the first, scrolled out of sight by now.
  g_pressedButton = 0;
  ASSERT_EQ(PlayInput_Hands().click(bar, buttons.front(), &why), 0) << why;
  EXPECT_TRUE(pump_until([&] { return g_pressedButton == buttons.front(); }, 30)) << "the first button's callback did not run";
  int firstLeft = 0;
  GetCtrlAttribute(bar, buttons.front(), ATTR_LEFT, &firstLeft);
  GetPanelAttribute(bar, ATTR_HSCROLL_OFFSET, &offset);
  EXPECT_LE(offset, firstLeft) << "the bar was not scrolled back to its first button";
  DiscardPanel(main);
}

// Closes the bar's menu as soon as it shows, once, by Escape on the test's
// own connection: the click that opened it lost, as a person sees it (the
// menu gone before its entry could be clicked).
// One closer at a time, removed with its test: a closer left waiting when
// the bar opened twice would close the next test's menu.
guint g_closer = 0;
gboolean close_when_open(gpointer) {
  if (!cvi_gtk_menu_open()) return G_SOURCE_CONTINUE;
  g_closer = 0;
  Display *d = XOpenDisplay(nullptr);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), True, 0);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), False, 0);
  XCloseDisplay(d);
  return G_SOURCE_REMOVE;
}

// The player does not open the menu again: the step fails, naming the
// entry that did not show and what the screen showed instead.
TEST_F(PlayMenuDisplay, AMenuThatClosesAsItOpensFailsTheStepNamingWhatShowed) {
  const int panel = NewPanel(0, "Menu lost", 40, 40, 300, 500);
  g_bar = NewMenuBar(panel);
  g_menu = NewMenu(g_bar, "&Connection", -1);
  g_picked.clear();
  add_item("Search ...", -1);
  add_item("Transfer data ...", -1);
  InstallMenuDimmerCallback(g_bar, [](int, int) {
    if (!g_closer) g_closer = g_timeout_add(5, close_when_open, nullptr);
  });
  DisplayPanel(panel);
  setenv("PQ_PLAY_PATIENCE", "3", 1);
  const std::string error = play("menu Connection \"Transfer data ...\"\nwait\n", g_bar, 0.05);
  unsetenv("PQ_PLAY_PATIENCE");
  EXPECT_EQ(error.rfind("line 1: menu: item \"Transfer data ...\" does not show (no menu of the bar is open) (for 3 s)", 0),
            0u)
      << error;
  EXPECT_NE(error.find("(the screen then: "), std::string::npos) << error;
  EXPECT_TRUE(g_picked.empty());
  if (g_closer) g_source_remove(g_closer);
  g_closer = 0;
  DiscardPanel(panel);
}

// The test's own switch: a pick's callback opens another menu of the bar,
// as GTK's bar did by itself when the pick closed the menus over the window
// the pick showed.
bool g_reopen = false;
int g_dialog = 0;
void on_ethernet(int, int, void *, int panel) {
  g_picked.push_back("Ethernet ...");
  g_dialog = NewPanel(0, "Network connection", 300, 400, 150, 300);
  DisplayPanel(g_dialog);
  if (!g_reopen) return;
  GtkWidget *bar = gtk_widget_get_first_child(gtk_window_get_child(GTK_WINDOW(cvi_gtk_window_of(panel))));
  gtk_widget_activate(gtk_widget_get_first_child(bar));  // the bar's first menu, "File"
}

TEST_F(PlayMenuDisplay, NoMenuOpensByItselfAfterAPickAndOneThatDoesFailsTheStepNamingIt) {
  const int panel = NewPanel(0, "Menus", 40, 40, 300, 600);
  cvi::find_panel(panel)->constantName = "MENUS";
  g_bar = NewMenuBar(panel);
  const int file = NewMenu(g_bar, "&File", -1);
  NewMenuItem(g_bar, file, "Exit", -1, 0, on_pick, const_cast<char *>("Exit"));
  NewMenu(g_bar, "&Evaluation", -1);
  g_menu = NewMenu(g_bar, "&Connection", -1);
  const int recorder = NewMenuItem(g_bar, g_menu, "Velmora CX recorder", -1, 0, nullptr, nullptr);
  NewMenuItem(g_bar, NewSubMenu(g_bar, recorder), "Ethernet ...", -1, 0, on_ethernet, nullptr);
  DisplayPanel(panel);
  const std::string pick = "menu Connection \"Velmora CX recorder\" \"Ethernet ...\"\nwait\n";
  for (bool reopen : {false, true}) {
    g_reopen = reopen;
    g_picked.clear();
    const std::string error = play(pick + "wait\n", g_bar, 0.05);
    EXPECT_EQ(g_picked, std::vector<std::string>{"Ethernet ..."});
    if (!reopen) EXPECT_EQ(error, "");
    else EXPECT_NE(error.find(": the menu \"File\" of panel MENUS opened by itself"), std::string::npos) << error;
    DiscardPanel(g_dialog);
    if (cvi_gtk_menu_open()) {
      std::string why;
      hands.key("Escape", &why);
    }
    pump_until([] { return !cvi_gtk_menu_open(); }, 10);
  }
  DiscardPanel(panel);
}

// The frame the window manager put around a window: the root's child
// holding it.
Window frame_of(Display *d, Window window) {
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, window, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root) return window;
    window = parent;
  }
}

// Waits on the test's own connection only: the program reads none of the
// window system's events meanwhile.
bool until_without_the_program(const std::function<bool()> &done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

// The program moves its window to a place; the person drags it by its
// title bar right after, before the program has read what came of its move:
// the window stays where it was dragged, and the program reads that place
// back. A window not yet at the program's place was pulled back there every
// half second for up to 20 s.
TEST_F(PlayMenuDisplay, AWindowDraggedByItsTitleBarRightAfterItWasPlacedStaysWhereItWasDragged) {
  const int panel = NewPanel(0, "Dragged", 150, 200, 200, 300);
  DisplayPanel(panel);
  const unsigned long window = xid_of(panel);
  ASSERT_NE(window, 0u);
  Display *d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(pump_until([&] { return framed(d, window) && !cvi_gtk_window_placing(panel); }, 30));
  const Origin placed{500, 300};
  SetPanelPos(panel, placed.y, placed.x);
  ProcessDrawEvents();  // the program's move sent, nothing read back
  ASSERT_TRUE(until_without_the_program([&] { return origin_of(d, window) == placed; }, 10))
      << "the window manager did not move the window";
  // The title bar pressed, the pointer moved once the window manager holds
  // the press (its move has begun), let go once the window follows.
  XWindowAttributes frame;
  ASSERT_TRUE(XGetWindowAttributes(d, frame_of(d, window), &frame));
  const int grabY = frame.y + (placed.y - frame.y) / 2, grabX = frame.x + frame.width / 2;
  const auto pointer_held = [d] {
    const int grabbed = XGrabPointer(d, DefaultRootWindow(d), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (grabbed == GrabSuccess) XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    return grabbed == AlreadyGrabbed;
  };
  ASSERT_TRUE(until_without_the_program([&] { return !pointer_held(); }, 10)) << "the pointer is held by someone";
  XTestFakeMotionEvent(d, -1, grabX, grabY, 0);
  XTestFakeButtonEvent(d, 1, True, 0);
  XSync(d, False);
  ASSERT_TRUE(until_without_the_program(pointer_held, 10)) << "the window manager did not take the press on the title bar";
  // The pointer moves on as a person's hand does until the window follows
  // it, then to where the window goes.
  const Origin dragged{placed.x - 250, placed.y + 200};
  for (int step = 1; step <= 100 && origin_of(d, window) == placed; step++) {
    XTestFakeMotionEvent(d, -1, grabX - 2 * step, grabY + 2 * step, 0);
    XSync(d, False);
    until_without_the_program([&] { return !(origin_of(d, window) == placed); }, 0.05);
  }
  XTestFakeMotionEvent(d, -1, grabX - 250, grabY + 200, 0);
  XSync(d, False);
  EXPECT_TRUE(until_without_the_program([&] { return origin_of(d, window) == dragged; }, 10))
      << "the window did not follow the drag: it lies at " << origin_of(d, window).x << "," << origin_of(d, window).y;
  XTestFakeButtonEvent(d, 1, False, 0);
  XSync(d, False);
  // The program reads what came meanwhile.
  ASSERT_TRUE(pump_until([&] { return !cvi_gtk_window_placing(panel); }, 30)) << "the placing never ended";
  cvi_gtk_take_input();
  ProcessSystemEvents();
  EXPECT_TRUE(origin_of(d, window) == dragged) << "the window was moved from where it was dragged to "
                                               << origin_of(d, window).x << "," << origin_of(d, window).y;
  expect_model_place(panel, dragged);
  XCloseDisplay(d);
  DiscardPanel(panel);
}

// A window another program put over a button (one the window manager does
// not frame, as a closing popup's frame lingers): the player waits for it
// to go, as a person does, and fails naming it when it stays; once it goes
// the button is clicked once.
TEST_F(PlayMenuDisplay, AWindowOverAButtonIsWaitedForAndTheButtonClickedOnceItGoes) {
  const int panel = NewPanel(0, "Covered", 100, 100, 200, 300);
  cvi::find_panel(panel)->constantName = "COVERED";
  const int go = NewCtrl(panel, CTRL_COMMAND_BUTTON, "Go", 80, 120);
  cvi::find_ctrl(panel, go)->constantName = "GO";
  InstallCtrlCallback(panel, go, on_bar_button, nullptr);
  DisplayPanel(panel);
  int y = 0, x = 0;
  std::string why;
  ASSERT_TRUE(pump_until([&] { return cvi_gtk_control_on_screen(panel, go, &y, &x, &why) == 0; }, 30)) << why;
  static Display *d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XSetWindowAttributes a;
  a.override_redirect = True;
  static Window cover = 0;
  cover = XCreateWindow(d, DefaultRootWindow(d), x - 40, y - 30, 80, 60, 0, CopyFromParent, InputOutput, CopyFromParent,
                        CWOverrideRedirect, &a);
  XMapRaised(d, cover);
  XSync(d, False);
  g_pressedButton = 0;
  setenv("PQ_PLAY_PATIENCE", "3", 1);
  const std::string error = play("click COVERED GO\nwait\n");
  unsetenv("PQ_PLAY_PATIENCE");
  EXPECT_EQ(error.rfind("line 1: click: panel \"COVERED\" control \"GO\" is covered by another window (for 3 s)", 0), 0u)
      << error;
  EXPECT_EQ(g_pressedButton, 0);
  // The cover goes while the player waits.
  g_timeout_add(200, [](gpointer) -> gboolean {
    XDestroyWindow(d, cover);
    XSync(d, False);
    return G_SOURCE_REMOVE;
  }, nullptr);
  const std::string clicks = hands.counts();
  EXPECT_EQ(play("click COVERED GO\nwait\n"), "");
  EXPECT_EQ(g_pressedButton, go);
  EXPECT_EQ(std::stoi(hands.counts()) - std::stoi(clicks), 1) << clicks << " -> " << hands.counts();
  XCloseDisplay(d);
  DiscardPanel(panel);
}

}  // namespace
