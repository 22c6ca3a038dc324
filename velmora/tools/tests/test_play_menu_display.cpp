// The player's menu picks on a real X server with a window manager: a menu
// that changes as it opens (its dimmer starts entries coming, or going,
// above the wanted item each time the bar is opened, as the program fills a
// menu from what it reads) still gets the wanted item picked through the
// pointer, never a neighbour and never a click that closes the menu without
// a pick; a menu that closed as it opened is opened again. A button of a
// one-row tool bar that lies beyond the part the window shows is scrolled to
// and clicked. A dialog the player clicks into stays where it showed: the
// program reading its place does not move it under the pointer. Skipped
// without an X server.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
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
#include "play_steps.h"

using namespace display_test;

namespace {

std::string g_noServer;

// The menu: three entries come above the wanted one at one open, go at the next.
int g_bar = 0, g_menu = 0, g_wanted = 0;
std::vector<int> g_comers;
std::vector<std::string> g_picked;
const double kChangeStep = 0.03;  // seconds between two entries that come or go

void on_pick(int, int, void *data, int) { g_picked.push_back(static_cast<const char *>(data)); }

void add_item(const char *name, int before, std::vector<int> *into = nullptr) {
  const int item = NewMenuItem(g_bar, g_menu, name, before, 0, on_pick, const_cast<char *>(name));
  if (into) into->push_back(item);
}

// The dimmer starts the change as the bar opens and the entries come (or
// go) one by one a moment apart, as the program fills a menu from what it
// reads: the wanted item moves down (or up) while the menu shows.
bool g_filling = true;
void change_one(bool fill, int left) {
  if (fill) {
    static const char *const kNames[] = {"Ethernet ...", "Serial ...", "Modem ..."};
    add_item(kNames[g_comers.size() % 3], g_wanted, &g_comers);
  } else if (!g_comers.empty()) {
    DiscardMenuItem(g_bar, g_comers.back());
    g_comers.pop_back();
  }
  if (left > 1) cvi_test_at(kChangeStep, [fill, left] { change_one(fill, left - 1); });
}

void dimmer(int, int) {
  const bool fill = g_filling;
  g_filling = !g_filling;
  cvi_test_at(kChangeStep, [fill] { change_one(fill, 3); });
}

class PlayMenuDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!start_x_server(&g_noServer, 1920, 1080)) return;
    if (!start_window_manager(&g_noServer)) return;
    if (cvi_gtk_start() < 0) g_noServer = "GTK cannot open the X server";
  }
  static void TearDownTestSuite() {
    cvi_gtk_stop();
    stop_x_server();
  }
  void SetUp() override {
    if (!g_noServer.empty()) GTEST_SKIP() << "no display tests: " << g_noServer;
    cvi_test_reset();
    cvi_clock_set_virtual(0);
    std::string why;
    ASSERT_TRUE(PlayInput_Open(&why)) << why;
    PlaySteps_UseHands(PlayInput_Hands());
  }
  void TearDown() override {
    if (g_noServer.empty()) {
      cvi_test_reset();
      cvi_clock_set_virtual(0);
      ProcessSystemEvents();
    }
  }
  static bool pump_until(const std::function<bool()> &done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) {
      ProcessSystemEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
};

TEST_F(PlayMenuDisplay, TheWantedItemIsPickedWhileEntriesComeOrGoAboveItAsTheMenuOpens) {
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
  ASSERT_NE(find_window("^Menu picks$", 10, [] { ProcessSystemEvents(); }), 0u);

  // Each open changes the menu: four picks see it grow and shrink twice.
  const int picks = 4;
  std::string play;
  for (int k = 0; k < picks; k++) play += "menu Connection \"Reference definition ...\"\nwait\n";
  std::vector<PlayStep> steps;
  std::string error;
  ASSERT_TRUE(PlayFile_Parse(play, &steps, &error)) << error;
  bool done = false;
  PlaySteps_Start(steps, 0.05, [] { return g_bar; }, [&](const std::string &why) {
    error = why;
    done = true;
  });
  ASSERT_TRUE(pump_until([&] { return done; }, 120)) << "the player did not end";
  EXPECT_EQ(error, "");
  EXPECT_EQ(g_picked, std::vector<std::string>(picks, "Reference definition ..."));
  EXPECT_FALSE(cvi_gtk_menu_open());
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
  ASSERT_NE(find_window("^Owner$", 10, [] { ProcessSystemEvents(); }), 0u);
  const int dialog = NewPanel(0, "Address", 300, 600, 160, 300);
  const int ok = NewCtrl(dialog, CTRL_COMMAND_BUTTON, "OK", 110, 110);
  InstallCtrlCallback(dialog, ok, on_ok, nullptr);
  g_okPresses = 0;
  InstallPopup(dialog);
  const unsigned long window = find_window("^Address$", 10, [] { ProcessSystemEvents(); });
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
  // The person drags the dialog aside; the program reads its place, which
  // moved it back under the pointer before. Given the time a move takes the
  // window manager, the dialog still stands where the person left it.
  ASSERT_EQ(run_tool({"xdotool", "windowmove", std::to_string(window), "700", "420"}, 10,
                     [] { ProcessSystemEvents(); }).status, 0);
  ASSERT_TRUE(pump_until([&] { return !(origin_of(d, window) == shown); }, 10)) << "the dialog did not move";
  pump_until([] { return false; }, 0.5);
  const Origin moved = origin_of(d, window);
  GetPanelAttribute(dialog, ATTR_TOP, &top);
  GetPanelAttribute(dialog, ATTR_LEFT, &left);
  EXPECT_EQ(top, moved.y);
  EXPECT_EQ(left, moved.x);
  EXPECT_FALSE(pump_until([&] { return !(origin_of(d, window) == moved); }, 2))
      << "the dialog moved from " << moved.x << "," << moved.y << " to " << origin_of(d, window).x << ","
      << origin_of(d, window).y << " when its place was read";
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

  const unsigned long window = find_window("^Kept place$", 10, [] { ProcessSystemEvents(); });
  ASSERT_NE(window, 0u);
  Display *d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(pump_until([&] { return framed(d, window); }, 30)) << "the window manager did not frame the window";
  EXPECT_TRUE(pump_until([&] { return origin_of(d, window) == kept; }, 30))
      << "the client area lies at " << origin_of(d, window).x << "," << origin_of(d, window).y << ", not at "
      << kept.x << "," << kept.y;
  int top = 0, left = 0;
  GetPanelAttribute(panel, ATTR_TOP, &top);
  GetPanelAttribute(panel, ATTR_LEFT, &left);
  EXPECT_EQ(top, kept.y);
  EXPECT_EQ(left, kept.x);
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
  const unsigned long window = find_window("^Bar owner$", 10, [] { ProcessSystemEvents(); });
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

// Closes the bar's menu as soon as it shows, once: the click that opened it
// lost, as a person sees it (the menu gone before its entry could be
// clicked).
void close_when_open(int left) {
  if (cvi_gtk_menu_open()) {
    PlayInput_Hands().closeMenu();
    return;
  }
  if (left > 0) cvi_test_at(0.01, [left] { close_when_open(left - 1); });
}

TEST_F(PlayMenuDisplay, AMenuThatClosedAsItOpenedIsOpenedAgainAndItsItemPicked) {
  const int panel = NewPanel(0, "Menu lost", 40, 40, 300, 500);
  g_bar = NewMenuBar(panel);
  g_menu = NewMenu(g_bar, "&Connection", -1);
  g_picked.clear();
  add_item("Search ...", -1);
  add_item("Transfer data ...", -1);
  InstallMenuDimmerCallback(g_bar, [](int, int) {
    static bool first = true;
    if (first) cvi_test_at(0.0, [] { close_when_open(3000); });
    first = false;
  });
  DisplayPanel(panel);
  ASSERT_NE(find_window("^Menu lost$", 10, [] { ProcessSystemEvents(); }), 0u);
  std::vector<PlayStep> steps;
  std::string error;
  ASSERT_TRUE(PlayFile_Parse("menu Connection \"Transfer data ...\"\nwait\n", &steps, &error)) << error;
  bool done = false;
  PlaySteps_Start(steps, 0.05, [] { return g_bar; }, [&](const std::string &why) {
    error = why;
    done = true;
  });
  ASSERT_TRUE(pump_until([&] { return done; }, 120)) << "the player did not end";
  EXPECT_EQ(error, "");
  EXPECT_EQ(g_picked, std::vector<std::string>{"Transfer data ..."});
  EXPECT_FALSE(cvi_gtk_menu_open());
  DiscardPanel(panel);
}

}  // namespace
