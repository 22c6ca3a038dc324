// The run-time on a real X server: windows drawn with the renderer's pixels,
// the mouse and keys of xdotool reaching the model, popups answered on
// screen. Skipped when no X server can be started.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cvi_clock.h"
#include "cvi_graph.h"
#include "cvi_gtk.h"
#include "cvi_model.h"
#include "cvi_render.h"
#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "display_support.h"
// After the model's headers: Xlib's macros (None, Status) would rename theirs.
#include <X11/Xlib.h>
#include <glib.h>
#include <gtk/gtk.h>

using namespace display_test;

namespace {

Started g_desktop = Started::Failed;
std::string g_why;
std::vector<std::string> g_expiredPopups;

void pump() { ProcessSystemEvents(); }

// Runs the loop until the condition holds or the time is up.
bool pump_until(const std::function<bool()> &done, double seconds = 5) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// How long a test waits for a popup a person would answer: a guard against
// a hang, never a pace (a loaded machine is slow to show and to type).
constexpr int kPopupPatience = 120;

class DisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The person's mouse and keys are xdotool's, the screenshots import's.
    g_desktop = require_tools({"xdotool", "import"}, &g_why);
    if (g_desktop == Started::Ready) g_desktop = start_x_server(&g_why);
    if (g_desktop != Started::Ready) return;
    if (cvi_gtk_start() < 0) {
      g_desktop = Started::Failed;
      g_why = "GTK cannot open the X server";
    }
    // A popup nobody answers fails the test that left it, by name. The limit
    // only guards against a hang: a loaded machine may take many seconds to
    // show a chooser and type a path into it.
    cvi_gtk_set_popup_limit(kPopupPatience, [](const char *title) { g_expiredPopups.push_back(title); });
  }
  static void TearDownTestSuite() {
    cvi_gtk_stop();
    stop_x_server();
  }
  void SetUp() override {
    if (g_desktop == Started::Missing) GTEST_SKIP() << "no display tests: " << g_why;
    ASSERT_EQ(g_desktop, Started::Ready) << "the display did not start: " << g_why;
    cvi_test_reset();
    cvi_clock_set_virtual(0);
    g_expiredPopups.clear();
  }
  void TearDown() override {
    for (const std::string &title : g_expiredPopups) ADD_FAILURE() << "popup \"" << title << "\" was left open";
    if (g_desktop == Started::Ready) {
      cvi_test_reset();
      cvi_clock_set_virtual(0);
      pump();
    }
  }

  // A panel of its own title with the controls the tests use.
  int panel = 0, numeric = 0, text = 0, ring = 0, graph = 0, table = 0;
  unsigned long window = 0;
  void show(const char *title) {
    panel = NewPanel(0, title, 40, 40, 420, 640);
    SetPanelAttribute(panel, ATTR_CONSTANT_NAME, "DISPLAY_TEST");
    numeric = NewCtrl(panel, CTRL_NUMERIC, "Level", 30, 20);
    SetCtrlAttribute(panel, numeric, ATTR_DATA_TYPE, VAL_INTEGER);
    SetCtrlAttribute(panel, numeric, ATTR_MIN_VALUE, 0);
    SetCtrlAttribute(panel, numeric, ATTR_MAX_VALUE, 50);
    text = NewCtrl(panel, CTRL_STRING, "Name", 80, 20);
    ring = NewCtrl(panel, CTRL_RING, "Unit", 130, 20);
    for (const char *item : {"volt", "ampere", "watt"}) InsertListItem(panel, ring, -1, item, 0);
    graph = NewCtrl(panel, CTRL_GRAPH, "", 20, 300);
    SetCtrlAttribute(panel, graph, ATTR_WIDTH, 300);
    SetCtrlAttribute(panel, graph, ATTR_HEIGHT, 200);
    SetAxisScalingMode(panel, graph, VAL_XAXIS, VAL_MANUAL, 0.0, 10.0);
    SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 10.0);
    table = NewCtrl(panel, CTRL_TABLE, "", 250, 20);
    DisplayPanel(panel);
    window = find_window(std::string("^") + title + "$", 5, pump);
    ASSERT_NE(window, 0u) << "window \"" << title << "\" did not show";
  }

  int xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run_tool(args, 10, pump).status;
  }
  // A click at panel coordinates (the window has no menu bar).
  void click(int y, int x) {
    ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click", "1"}), 0);
  }
  void type(const std::string &what) { ASSERT_EQ(xdotool({"type", "--delay", "20", what}), 0); }
  // The person at a file or folder chooser: once it shows (as the run-time
  // set it up, into *seen), its window is focused, and the xdotool commands
  // play once the chooser holds the keyboard (a chooser that names a file:
  // its name field too): a loaded window manager gives the focus late, and
  // keys sent before go to the window below. Nothing is typed before. The
  // loop runs until the popup has returned.
  ToolResult at_chooser(const std::string &title, const std::string &commands, const std::function<bool()> &returned,
                        CviGtkFileChooserShown *seen) {
    ToolResult r{};
    bool shown = false;
    // Asked by the helper, answered in the popup's own loop (GTK's thread).
    struct Keyboard {
      std::atomic<int> wanted{0};  // 0 not asked yet, else cvi_gtk_popup_keys_go_to()'s answer wanted
      std::atomic<bool> held{false};
    } keyboard;
    const guint watch = g_timeout_add(10, [](gpointer data) -> gboolean {
      auto *k = static_cast<Keyboard *>(data);
      if (k->wanted != 0 && cvi_gtk_popup_keys_go_to() >= k->wanted) k->held = true;
      return G_SOURCE_CONTINUE;
    }, &keyboard);
    std::thread helper([&] {
      const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(kPopupPatience);
      while (!(shown = cvi_gtk_file_chooser_shown(seen)) && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const std::string focus = "w=$(xdotool search --sync --onlyvisible --name '^" + title +
                                "$' | head -1); xdotool windowfocus --sync $w";
      r = run_tool({"timeout", std::to_string(kPopupPatience), "sh", "-c", focus}, kPopupPatience + 5, nullptr);
      keyboard.wanted = seen->action == 1 ? 2 : 1;  // GTK_FILE_CHOOSER_ACTION_SAVE: its name field
      while (!keyboard.held && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (r.status == 0) r = run_tool({"timeout", std::to_string(kPopupPatience), "sh", "-c", commands}, kPopupPatience + 5, nullptr);
    });
    pump_until(returned, kPopupPatience + 10);
    helper.join();
    g_source_remove(watch);
    EXPECT_TRUE(shown) << "no chooser \"" << title << "\" showed";
    EXPECT_TRUE(keyboard.held) << "the chooser \"" << title << "\" never held the keyboard";
    return r;
  }
  void key(const std::string &name) { ASSERT_EQ(xdotool({"key", name}), 0); }
};

TEST_F(DisplayTest, TheWindowShowsThePanelAsTheRendererDrawsIt) {
  show("Display test panel");
  PlotY(panel, graph, std::vector<double>{1, 4, 9, 6, 3, 7, 2}.data(), 7, VAL_DOUBLE, VAL_THIN_LINE, VAL_NO_POINT,
        VAL_SOLID, 1, VAL_RED);
  SetCtrlVal(panel, text, "shown");
  pump_until([] { return false; }, 0.5);  // the window draws what changed
  std::string shot = shots_dir() + "/display-test-panel.png", model = shots_dir() + "/display-test-panel-model.png";
  ASSERT_EQ(run_tool({"import", "-window", std::to_string(window), shot}, 20, pump).status, 0);
  ASSERT_EQ(cvi_render_panel_png(panel, model.c_str()), 0);
  PngDiff d = compare_png(shot, model);
  ASSERT_TRUE(d.loaded);
  EXPECT_EQ(d.width, 640);
  EXPECT_EQ(d.height, 420);
  std::string names;
  for (const std::string &n : d.named) names += "\n  " + n;
  EXPECT_LE(d.differing, d.width * d.height / 1000) << d.differing << " pixels differ:" << names;
}

TEST_F(DisplayTest, ANumericControlTakesTypedDigitsRejectsLettersAndKeepsItsRange) {
  show("Numeric test");
  click(30 + 8, 40);
  ASSERT_TRUE(pump_until([&] { return GetActiveCtrl(panel) == numeric; }));
  type("42");
  key("Return");
  int v = -1;
  EXPECT_TRUE(pump_until([&] { GetCtrlVal(panel, numeric, &v); return v == 42; })) << v;
  type("1x7");  // the letter never enters the field
  key("Return");
  EXPECT_TRUE(pump_until([&] { GetCtrlVal(panel, numeric, &v); return v == 17; })) << v;
  type("99");
  key("Return");
  EXPECT_TRUE(pump_until([&] { GetCtrlVal(panel, numeric, &v); return v == 50; })) << "99 is held to the maximum 50, read " << v;
}

TEST_F(DisplayTest, TypingIntoAStringControlMovesTheCaret) {
  show("String test");
  click(80 + 8, 40);
  type("Vienna");
  EXPECT_TRUE(pump_until([&] { char s[32] = ""; GetCtrlVal(panel, text, s); return std::string(s) == "Vienna"; }));
  key("Left");
  key("BackSpace");
  char s[32] = "";
  EXPECT_TRUE(pump_until([&] { GetCtrlVal(panel, text, s); return std::string(s) == "Viena"; })) << s;
}

// A busy program reads what the person did in one go: the typed keys, then
// a click on another control. The keys still land in the field that had the
// focus when they were typed, and the click then moves the focus on.
TEST_F(DisplayTest, KeysTypedBeforeAClickReachTheFieldThoughReadInOneGo) {
  show("Typed then clicked");
  click(80 + 8, 40);
  ASSERT_TRUE(pump_until([&] { return GetActiveCtrl(panel) == text; }));
  // Nothing pumps while xdotool types and clicks: both wait in the window
  // system's queue until the loop runs next.
  ASSERT_EQ(run_tool({"xdotool", "type", "--delay", "20", "North"}, 10, nullptr).status, 0);
  ASSERT_EQ(run_tool({"xdotool", "mousemove", "--window", std::to_string(window), "40", std::to_string(30 + 8), "click", "1"},
                     10, nullptr).status,
            0);
  char s[32] = "";
  EXPECT_TRUE(pump_until([&] { GetCtrlVal(panel, text, s); return GetActiveCtrl(panel) == numeric && std::string(s) == "North"; }))
      << "the field holds '" << s << "'; the focus is on control " << GetActiveCtrl(panel);
}

// Typed text reaches the field before the Enter that commits it, whatever
// the load: fifty rounds typed beside eight busy loops, every character kept.
TEST_F(DisplayTest, EveryTypedCharacterIsCommittedBesideEightBusyLoops) {
  show("Typing under load");
  static std::vector<std::string> committed;
  committed.clear();
  InstallCtrlCallback(panel, text, [](int p, int c, int event, void *, int, int) -> int {
    if (event == EVENT_COMMIT) {
      char value[128] = "";
      GetCtrlVal(p, c, value);
      committed.push_back(value);
    }
    return 0;
  }, nullptr);
  click(80 + 8, 40);
  ASSERT_TRUE(pump_until([&] { return GetActiveCtrl(panel) == text; }));
  // The loops end with the test, or at the latest after ten minutes.
  std::atomic<bool> stop{false};
  std::vector<std::thread> loops;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  for (int i = 0; i < 8; i++)
    loops.emplace_back([&] {
      volatile unsigned long spins = 0;
      while (!stop && std::chrono::steady_clock::now() < deadline) spins = spins + 1;
    });
  const std::string typed = "Substation North";
  for (int round = 0; round < 50 && !HasFailure(); round++) {
    SetCtrlVal(panel, text, "");
    ASSERT_EQ(xdotool({"type", "--delay", "5", typed}), 0);
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(pump_until([&] { return committed.size() == static_cast<size_t>(round + 1); }, 30)) << "round " << round;
    EXPECT_EQ(committed.back(), typed) << "round " << round;
  }
  stop = true;
  for (std::thread &t : loops) t.join();
}

// Another client's windows come and go at the top of the screen while a
// person's control is looked for: a window gone between the run-time's look
// at the screen's windows and its question about one is no fault (the X
// error it brings would end the program).
TEST_F(DisplayTest, AControlIsFoundWhileOtherClientsWindowsComeAndGo) {
  show("Windows come and go");
  std::atomic<bool> stop{false};
  std::atomic<long> made{0};
  std::thread other([&] {
    Display *d = XOpenDisplay(nullptr);
    if (!d) return;
    XSetWindowAttributes a;
    a.override_redirect = True;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!stop && std::chrono::steady_clock::now() < deadline) {
      // In the screen's corner, away from the panel; on top of every window.
      Window w = XCreateWindow(d, DefaultRootWindow(d), 1000, 700, 4, 4, 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWOverrideRedirect, &a);
      XMapWindow(d, w);
      XSync(d, False);
      // Long enough to be listed among the screen's windows, gone soon after.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      XDestroyWindow(d, w);
      XSync(d, False);
      made++;
    }
    XCloseDisplay(d);
  });
  int found = 0, looks = 0;
  std::string why;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    int y = 0, x = 0;
    if (cvi_gtk_control_on_screen(panel, text, &y, &x, &why) == 0) found++;
    if (++looks % 100 == 0) pump();
  }
  stop = true;
  other.join();
  EXPECT_GT(made.load(), 100);
  EXPECT_EQ(found, looks) << why;
}

TEST_F(DisplayTest, ARingTakesAChoiceByTheMouse) {
  show("Ring test");
  std::string before = run_tool({"xdotool", "search", "--onlyvisible", "--name", ".*"}, 5, pump).out;
  click(130 + 8, 40);
  // The items open in a window of their own below the mouse, one row each:
  // the largest of the windows that were not there before.
  unsigned long list = 0;
  int width = 0, height = 0;
  pump_until([&] {
    ToolResult now = run_tool({"xdotool", "search", "--onlyvisible", "--name", ".*"}, 5, nullptr);
    size_t at = 0;
    while (at < now.out.size()) {
      size_t end = now.out.find('\n', at);
      std::string id = now.out.substr(at, end - at);
      at = end == std::string::npos ? now.out.size() : end + 1;
      if (id.empty() || before.find(id) != std::string::npos) continue;
      ToolResult geo = run_tool({"xdotool", "getwindowgeometry", "--shell", id}, 5, nullptr);
      const char *w = std::strstr(geo.out.c_str(), "WIDTH="), *h = std::strstr(geo.out.c_str(), "HEIGHT=");
      if (w && h && std::atoi(w + 6) * std::atoi(h + 7) > width * height) {
        width = std::atoi(w + 6);
        height = std::atoi(h + 7);
        list = std::strtoul(id.c_str(), nullptr, 10);
      }
    }
    return width > 20 && height > 20;
  });
  ASSERT_NE(list, 0u) << "the ring's items did not open";
  // "watt", the last row, lies in the lowest fifth of the list.
  ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(list), std::to_string(width / 2),
                     std::to_string(height * 4 / 5), "click", "1"}), 0);
  int index = -1;
  EXPECT_TRUE(pump_until([&] { GetCtrlIndex(panel, ring, &index); return index == 2; })) << index;
}

// A list box of 20 rows, 100 pixels high: six rows of 16 pixels show, from
// 2 below its top, beside a 17-pixel scroll bar at its right edge.
TEST_F(DisplayTest, AListBoxRowTakesAClickAndItsScrollBarMovesTheRows) {
  show("List test");
  const int top = 250, left = 300, height = 100, width = 200;
  int list = NewCtrl(panel, CTRL_LIST_BOX, "Rows", top, left);
  SetCtrlAttribute(panel, list, ATTR_HEIGHT, height);
  SetCtrlAttribute(panel, list, ATTR_WIDTH, width);
  for (int i = 0; i < 20; i++) InsertListItem(panel, list, -1, ("row " + std::to_string(i)).c_str(), i);
  static std::vector<int> events;
  events.clear();
  InstallCtrlCallback(panel, list, [](int, int, int event, void *, int, int) -> int {
    if (event == EVENT_VAL_CHANGED || event == EVENT_COMMIT) events.push_back(event);
    return 0;
  }, nullptr);
  pump_until([] { return false; }, 0.2);
  auto first = [&] { int f = -1; GetCtrlAttribute(panel, list, ATTR_FIRST_VISIBLE_ITEM, &f); return f; };
  auto index = [&] { int i = -1; GetCtrlIndex(panel, list, &i); return i; };
  auto rowY = [&](int shownRow) { return top + 2 + shownRow * 16 + 8; };
  const int barX = left + width - 8;

  click(rowY(2), left + 40);
  EXPECT_TRUE(pump_until([&] { return index() == 2; })) << index();
  EXPECT_TRUE(pump_until([] { return events.size() >= 2; }));
  EXPECT_EQ(events, (std::vector<int>{EVENT_VAL_CHANGED, EVENT_COMMIT})) << "the callback saw the choice";

  // Below the thumb (at the top, 30 pixels long): one page of six rows down.
  click(top + height - 5, barX);
  EXPECT_TRUE(pump_until([&] { return first() == 6; })) << first();
  click(rowY(0), left + 40);
  EXPECT_TRUE(pump_until([&] { return index() == 6; })) << "the top row shown is now item 6, read " << index();

  // The thumb dragged to the bottom shows the last six rows; to the top, the first.
  const int thumbMiddle = top + static_cast<int>((height - 30) * 6 / 14.0) + 15;
  ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), std::to_string(barX), std::to_string(thumbMiddle),
                     "mousedown", "1"}), 0);
  ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), std::to_string(barX), std::to_string(top + height + 40)}), 0);
  EXPECT_TRUE(pump_until([&] { return first() == 14; })) << first();
  ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), std::to_string(barX), std::to_string(top - 40)}), 0);
  ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
  EXPECT_TRUE(pump_until([&] { return first() == 0; })) << first();
  EXPECT_EQ(index(), 6) << "scrolling chooses nothing";

  // What the window shows: the thumb (panel grey) at the top of the bar.
  std::string shot = shots_dir() + "/display-test-list.png";
  pump_until([] { return false; }, 0.3);
  ASSERT_EQ(run_tool({"import", "-window", std::to_string(window), shot}, 20, pump).status, 0);
  Pixels px = read_png(shot);
  ASSERT_GT(px.width, 0);
  EXPECT_GT(px.count(VAL_PANEL_GRAY, top + 2, barX - 4, top + 28, barX + 4), 100) << "the thumb at the top";
  EXPECT_EQ(px.count(VAL_PANEL_GRAY, top + 40, barX - 4, top + height - 2, barX + 4), 0) << "and not below";
}

// A report of 170 lines in a text box that shows 23 of them: a person
// reaches its last line by the scroll bar, by the wheel and by Ctrl+End, and
// each time the screen shows that line where the renderer drew it.
TEST_F(DisplayTest, ATextBoxsLastLineIsReachedByItsBarTheWheelAndCtrlEnd) {
  panel = NewPanel(0, "Report lines", 40, 40, 420, 640);
  const int top = 20, left = 20, height = 370, width = 600;
  const int box = NewCtrl(panel, CTRL_TEXT_BOX, "", top, left);
  SetCtrlAttribute(panel, box, ATTR_HEIGHT, height);
  SetCtrlAttribute(panel, box, ATTR_WIDTH, width);
  std::string text;
  for (int k = 0; k < 170; k++) text += "Report line " + std::to_string(k) + " of 170\n";
  ResetTextBox(panel, box, text.c_str());
  DisplayPanel(panel);
  window = find_window("^Report lines$", 5, pump);
  ASSERT_NE(window, 0u);
  const int lastFirst = 170 - height / 16;
  auto first = [&] { int f = -1; GetCtrlAttribute(panel, box, ATTR_FIRST_VISIBLE_LINE, &f); return f; };
  // The last line's box as the renderer lays it out, found on the screen.
  auto last_line_shows = [&](const std::string &name) {
    std::vector<CviDrawnText> texts;
    ASSERT_EQ(cvi_render_panel_texts(panel, &texts), 0);
    const CviDrawnText *last = nullptr;
    for (const CviDrawnText &t : texts)
      if (t.text == "Report line 169 of 170") last = &t;
    ASSERT_NE(last, nullptr) << "the renderer drew no last line";
    const std::string model = shots_dir() + "/" + name + "-model.png", shot = shots_dir() + "/" + name + ".png";
    ASSERT_EQ(cvi_render_panel_png(panel, model.c_str()), 0);
    const Pixels picture = read_png(model);
    std::string why;
    // The window draws what changed when it next runs: grab until it shows.
    const bool shown = pump_until([&] {
      if (run_tool({"import", "-window", std::to_string(window), shot}, 20, pump).status != 0) return false;
      return grab_shows(read_png(shot), 0, 0, picture, static_cast<int>(last->top), static_cast<int>(last->left),
                        static_cast<int>(last->height), static_cast<int>(last->width), &why);
    }, 20);
    EXPECT_TRUE(shown) << name << ": the last line does not show: " << why;
  };
  const int barX = left + width - 8;

  // The thumb, at the top of the bar, dragged below the box's end.
  ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), std::to_string(barX), std::to_string(top + 4),
                     "mousedown", "1"}), 0);
  ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), std::to_string(barX), std::to_string(top + height + 30)}), 0);
  ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
  EXPECT_TRUE(pump_until([&] { return first() == lastFirst; })) << first();
  last_line_shows("display-test-text-box-by-bar");

  // Back to the start, then the wheel over the text: three lines a notch.
  SetCtrlAttribute(panel, box, ATTR_FIRST_VISIBLE_LINE, 0);
  ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), std::to_string(left + 100), std::to_string(top + 100),
                     "click", "--repeat", "60", "--delay", "5", "5"}), 0);
  EXPECT_TRUE(pump_until([&] { return first() == lastFirst; })) << first();
  last_line_shows("display-test-text-box-by-wheel");

  // A click into the text, Ctrl+Home, then Ctrl+End.
  click(top + 50, left + 100);
  ASSERT_TRUE(pump_until([&] { return GetActiveCtrl(panel) == box; }));
  key("ctrl+Home");
  EXPECT_TRUE(pump_until([&] { return first() == 0; })) << first();
  key("ctrl+End");
  EXPECT_TRUE(pump_until([&] { return first() == lastFirst; })) << first();
  last_line_shows("display-test-text-box-by-ctrl-end");
}

TEST_F(DisplayTest, AGraphCursorFollowsAMouseDrag) {
  show("Graph test");
  // Plot area of the 300 x 200 graph at (20, 300): x 349 .. 589 for 0 .. 10.
  ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), "469", "120", "mousedown", "1"}), 0);
  double x = -1, y = -1;
  EXPECT_TRUE(pump_until([&] { GetGraphCursor(panel, graph, 1, &x, &y); return x == 5.0; })) << x;
  ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), "493", "120"}), 0);
  ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
  EXPECT_TRUE(pump_until([&] { GetGraphCursor(panel, graph, 1, &x, &y); return x == 6.0; })) << x;
}

TEST_F(DisplayTest, ATableCellIsEditedInPlace) {
  show("Table test");
  SetCtrlAttribute(panel, table, ATTR_WIDTH, 250);
  SetCtrlAttribute(panel, table, ATTR_HEIGHT, 100);
  ASSERT_EQ(InsertTableColumns(panel, table, -1, 2, VAL_CELL_NUMERIC), 0);
  ASSERT_EQ(InsertTableRows(panel, table, -1, 3, VAL_CELL_NUMERIC), 0);
  pump_until([] { return false; }, 0.2);
  // Cell (2, 2): right of the 40-pixel row labels and one 80-pixel column,
  // below the 20-pixel column labels and one 20-pixel row.
  click(250 + 20 + 20 + 10, 20 + 40 + 80 + 40);
  ASSERT_TRUE(pump_until([&] { return GetActiveCtrl(panel) == table; }));
  type("4.25");
  key("Return");
  double v = -1;
  EXPECT_TRUE(pump_until([&] { GetTableCellVal(panel, table, MakePoint(2, 2), &v); return v == 4.25; })) << v;
  type("8");
  key("Escape");
  pump_until([] { return false; }, 0.2);
  GetTableCellVal(panel, table, MakePoint(2, 2), &v);
  EXPECT_EQ(v, 4.25) << "Escape drops the edit";
}

// A 300 x 150 table of 10 rows and 5 columns: five rows and three columns
// fit, so both 17-pixel bars have something to move. The vertical bar runs
// 133 pixels down the right edge, its thumb 66.5 long; the horizontal one
// 283 pixels along the bottom, its thumb 169.8 long.
TEST_F(DisplayTest, ATablesScrollBarsPageAndDragItsRowsAndColumns) {
  show("Table scroll test");
  const int top = 250, left = 20, barX = left + 300 - 8, barY = top + 150 - 8;
  SetCtrlAttribute(panel, table, ATTR_WIDTH, 300);
  SetCtrlAttribute(panel, table, ATTR_HEIGHT, 150);
  ASSERT_EQ(InsertTableColumns(panel, table, -1, 5, VAL_CELL_NUMERIC), 0);
  ASSERT_EQ(InsertTableRows(panel, table, -1, 10, VAL_CELL_NUMERIC), 0);
  pump_until([] { return false; }, 0.2);
  auto attr = [&](int attribute) { int v = -1; GetCtrlAttribute(panel, table, attribute, &v); return v; };

  click(top + 120, barX);  // below the thumb: a page of five rows
  EXPECT_TRUE(pump_until([&] { return attr(ATTR_FIRST_VISIBLE_ROW) == 6; })) << attr(ATTR_FIRST_VISIBLE_ROW);
  // The thumb, now at the bottom, dragged above the table: the first rows.
  ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), std::to_string(barX), std::to_string(top + 100),
                     "mousedown", "1"}), 0);
  ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), std::to_string(barX), std::to_string(top - 40)}), 0);
  ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
  EXPECT_TRUE(pump_until([&] { return attr(ATTR_FIRST_VISIBLE_ROW) == 1; })) << attr(ATTR_FIRST_VISIBLE_ROW);
  click(barY, left + 250);  // right of the thumb: a page of three, held at the last columns
  EXPECT_TRUE(pump_until([&] { return attr(ATTR_FIRST_VISIBLE_COLUMN) == 3; })) << attr(ATTR_FIRST_VISIBLE_COLUMN);

  // What the window shows: each thumb (panel grey) where its bar now stands.
  std::string shot = shots_dir() + "/display-test-table-scroll.png";
  pump_until([] { return false; }, 0.3);
  ASSERT_EQ(run_tool({"import", "-window", std::to_string(window), shot}, 20, pump).status, 0);
  Pixels px = read_png(shot);
  ASSERT_GT(px.width, 0);
  EXPECT_GT(px.count(VAL_PANEL_GRAY, top + 2, barX - 4, top + 64, barX + 4), 200) << "the row thumb at the top";
  EXPECT_EQ(px.count(VAL_PANEL_GRAY, top + 70, barX - 4, top + 130, barX + 4), 0) << "and not below";
  EXPECT_GT(px.count(VAL_PANEL_GRAY, barY - 4, left + 120, barY + 4, left + 280), 500) << "the column thumb at the right";
  EXPECT_EQ(px.count(VAL_PANEL_GRAY, barY - 4, left + 5, barY + 4, left + 110), 0) << "and not at the left";
}

TEST_F(DisplayTest, AConfirmPopupAnsweredNoByAClickTakesNo) {
  show("Confirm owner");
  int answer = -1;
  // The person looks at the popup and clicks "No", the last button of its row.
  cvi_test_at(0, [&] {
    answer = ConfirmPopup("Delete the station", "Delete it?");
  });
  // The popup waits inside ProcessSystemEvents; xdotool runs beside it.
  std::string script = "w=$(xdotool search --sync --onlyvisible --name '^Delete the station$' | head -1); "
                       "eval $(xdotool getwindowgeometry --shell $w); "
                       "xdotool mousemove --window $w $((WIDTH - 36)) $((HEIGHT - 30)) click 1";
  ToolResult r{};
  std::thread helper([&] { r = run_tool({"timeout", "15", "sh", "-c", script}, 20, nullptr); });
  pump_until([&] { return answer != -1; }, 15);
  helper.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(answer, 0) << "the click on \"No\" answers 0";
}

TEST_F(DisplayTest, TheFileSelectionPopupReturnsTheFileTypedIntoIt) {
  show("File owner");
  const std::string dir = display_test::typed_path_folder("pq_display");
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir + "/meters.def") << "x";
  char path[1024] = "";
  int answer = -1;
  cvi_test_at(0, [&] {
    // As File > Open asks: both kinds in the first filter, each labelled kind on its own.
    answer = FileSelectPopup(dir.c_str(), "*.def;*.vdf", "Definitions (*.def);Default definitions (*.vdf)",
                             "Open a definition", VAL_LOAD_BUTTON, 0, 0, 1, 0, path);
  });
  CviGtkFileChooserShown seen;
  const ToolResult r = at_chooser("Open a definition",
                                  "xdotool type --delay 30 '" + dir + "/meters.def'; xdotool key Return",
                                  [&] { return answer != -1; }, &seen);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(answer, VAL_EXISTING_FILE_SELECTED);
  EXPECT_EQ(std::string(path), dir + "/meters.def");
  std::remove((dir + "/meters.def").c_str());
  rmdir(dir.c_str());
}

// GTK's chooser as each button kind asks for it, answered by a person's
// keys: "select" opens an existing file (its filter only, where the
// extension is restricted), "save" and "OK" name a file in their name field,
// the proposed name in it, a new folder offered where allowed; what is typed
// there, also a name in folders still to be made, is what the caller gets.
TEST_F(DisplayTest, TheFileChooserFollowsTheCallersButtonKindAndTakesWhatIsTyped) {
  show("Chooser owner");
  const std::string dir = display_test::typed_path_folder("pq_display");
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir + "/meters.def") << "x";
  enum { kOpen = 0, kSave = 1 };  // GtkFileChooserAction
  struct Case {
    const char *title, *spec, *types;
    int button, restrictExtension, newFolders;
    const char *keys;  // typed into the chooser, then Enter
    int action;
    bool createFolders;
    std::vector<std::string> filters;
    std::string proposed;
    int result;
    std::string path;
  } cases[] = {
      {"Open a definition", "*.def", "*.def", VAL_SELECT_BUTTON, 1, 0, nullptr, kOpen, false, {"*.def"}, "",
       VAL_EXISTING_FILE_SELECTED, dir + "/meters.def"},
      {"Save the status report", "*.txt", "*.txt", VAL_SAVE_BUTTON, 1, 1, "status", kSave, true, {"*.txt"}, "",
       VAL_NEW_FILE_SELECTED, dir + "/status.txt"},
      {"Destination of the measurement", "M.def", "*.def", VAL_OK_BUTTON, 1, 1, "copy/day", kSave, true, {"*.def"},
       "M.def", VAL_NEW_FILE_SELECTED, dir + "/copy/day.def"},
      {"Save the table", "*.txt", "", VAL_SAVE_BUTTON, 0, 0, "table.txt", kSave, false, {"*.txt", "All files (*.*)"},
       "", VAL_NEW_FILE_SELECTED, dir + "/table.txt"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    const std::string keys = c.keys ? c.keys : dir + "/meters.def";
    char path[1024] = "";
    int answer = -1;
    cvi_test_at(0, [&] {
      answer = FileSelectPopup(dir.c_str(), c.spec, c.types, c.title, c.button, 0, c.restrictExtension, 1,
                               c.newFolders, path);
    });
    CviGtkFileChooserShown seen;
    const ToolResult r = at_chooser(c.title, std::string(c.keys ? "xdotool key ctrl+a; " : "") +
                                                 "xdotool type --delay 30 '" + keys + "'; xdotool key Return",
                                    [&] { return answer != -1; }, &seen);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(seen.action, c.action);
    EXPECT_EQ(seen.createFolders, c.createFolders);
    EXPECT_EQ(seen.filters, c.filters);
    EXPECT_EQ(seen.name, c.proposed);
    EXPECT_EQ(answer, c.result);
    EXPECT_EQ(std::string(path), c.path);
  }
  std::filesystem::remove_all(dir);
}

// The folder chooser takes the folder typed into it, and, with none typed
// or picked, the folder it shows.
TEST_F(DisplayTest, TheFolderChooserTakesTheFolderTypedOrShown) {
  show("Folder owner");
  const std::string dir = display_test::typed_path_folder("pq_display");
  ASSERT_FALSE(dir.empty());
  std::filesystem::create_directories(dir + "/archive");
  for (const std::string &keys : {dir + "/archive", std::string()}) {
    SCOPED_TRACE(keys);
    char path[1024] = "";
    int answer = -1;
    cvi_test_at(0, [&] { answer = DirSelectPopup(dir.c_str(), "Archive folder", 1, 1, path); });
    CviGtkFileChooserShown seen;
    const ToolResult r = at_chooser("Archive folder",
                                    (keys.empty() ? std::string() : "xdotool type --delay 30 '" + keys + "'; ") +
                                        "xdotool key Return",
                                    [&] { return answer != -1; }, &seen);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(seen.action, 2) << "GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER";
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(std::string(path), keys.empty() ? dir : dir + "/archive");
  }
  std::filesystem::remove_all(dir);
}

TEST_F(DisplayTest, APopupLeftOpenTakesItsDefaultAfterTheLimitAndIsNamed) {
  show("Limit owner");
  cvi_gtk_set_popup_limit(1, [](const char *title) { g_expiredPopups.push_back(std::string("expected:") + title); });
  int answer = ConfirmPopup("Nobody answers", "Still there?");
  EXPECT_EQ(answer, 1) << "the default button";
  ASSERT_EQ(g_expiredPopups.size(), 1u);
  EXPECT_EQ(g_expiredPopups[0], "expected:Nobody answers");
  g_expiredPopups.clear();
  cvi_gtk_set_popup_limit(kPopupPatience, [](const char *title) { g_expiredPopups.push_back(title); });
}

TEST_F(DisplayTest, ClosingTheWindowSendsThePanelsCloseEvent) {
  show("Close test");
  static int closes;
  closes = 0;
  InstallPanelCallback(panel, [](int, int event, void *, int, int) -> int {
    if (event == EVENT_CLOSE) closes++;
    return 0;
  }, nullptr);
  ASSERT_EQ(run_tool({PQ_XCLOSE_TOOL, std::to_string(window)}, 10, pump).status, 0);
  EXPECT_TRUE(pump_until([] { return closes == 1; }));
  DiscardPanel(panel);
  EXPECT_TRUE(pump_until([&] { return cvi_gtk_window_of(panel) == nullptr; }));
}

// A child panel's menu bar (the report's text view inside the main window's
// area) shows on its strip and takes clicks: its menu opens and an item
// picked with the mouse reaches the item's callback; the bar's dimmer ran.
TEST_F(DisplayTest, AChildPanelsMenuBarShowsAndItsItemIsPickedByTheMouse) {
  show("Child bar owner");
  const int child = NewPanel(panel, "Report text", 60, 300, 200, 300);
  SetPanelAttribute(child, ATTR_CONSTANT_NAME, "REPORT_TEXT");
  const int bar = NewMenuBar(child);
  const int file = NewMenu(bar, "&File", -1);
  NewMenu(bar, "Export &Word", -1);
  static int picked, dimmed;
  picked = dimmed = 0;
  NewMenuItem(bar, file, "Close", -1, 0, [](int, int, void *, int) { picked++; }, nullptr);
  InstallMenuDimmerCallback(bar, [](int, int) { dimmed++; });
  DisplayPanel(child);
  auto click_entry = [&](const std::string &label, size_t depth) {
    int y = 0, x = 0;
    std::string why;
    ASSERT_TRUE(pump_until([&] { return cvi_gtk_menu_entry_on_screen(child, label, depth, &y, &x, &why) == 0; }))
        << "\"" << label << "\" " << why;
    ASSERT_EQ(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
  };
  click_entry("File", 0);
  click_entry("Close", 1);
  EXPECT_TRUE(pump_until([] { return picked == 1; })) << "the item's callback did not run";
  EXPECT_GE(dimmed, 1) << "opening the bar runs its dimmer";
  EXPECT_FALSE(cvi_gtk_menu_open());
  ASSERT_EQ(run_tool({"import", "-window", std::to_string(window), shots_dir() + "/child-menu-bar.png"}, 20, pump).status, 0);
}

// The event table inside a scrolling area narrower than the table, the area
// scrolled sideways (the player had scrolled it to a control further right):
// the table's left edge, and with it its bar's first menu, lie out of sight.
// What a person does first is said: the wheel turned sideways over the
// area's scroll bar; turned there, the menu shows, and the item picked with
// the mouse reaches its callback.
TEST_F(DisplayTest, AChildPanelsBarScrolledOutOfItsAreaIsScrolledBackToAndPicked) {
  show("Scrolled bar owner");
  const int area = NewPanel(panel, "", 20, 20, 300, 400);
  SetPanelAttribute(area, ATTR_TITLEBAR_VISIBLE, 0);
  SetPanelAttribute(area, ATTR_SCROLL_BARS, VAL_BOTH_SCROLL_BARS);
  const int table = NewPanel(area, "Event table", 30, 0, 200, 500);
  const int bar = NewMenuBar(table);
  const int file = NewMenu(bar, "&File", -1);
  NewMenu(bar, "&Window", -1);
  static int saved;
  saved = 0;
  NewMenuItem(bar, file, "Save as text file", -1, 0, [](int, int, void *, int) { saved++; }, nullptr);
  DisplayPanel(area);
  DisplayPanel(table);
  SetPanelAttribute(area, ATTR_HSCROLL_OFFSET, 60);
  auto click_entry = [&](const std::string &label, size_t depth) {
    int y = 0, x = 0;
    std::string why;
    CviScreenAct wheel;
    ASSERT_TRUE(pump_until([&] {
      const int found = cvi_gtk_menu_entry_on_screen(table, label, depth, &y, &x, &why, &wheel);
      return found != 1;
    })) << "\"" << label << "\" did not show";
    if (cvi_gtk_menu_entry_on_screen(table, label, depth, &y, &x, &why, &wheel) == 2) {
      EXPECT_TRUE(wheel.sideways);
      EXPECT_LT(wheel.notches, 0) << "the area scrolls back to the left";
      const unsigned long turned = cvi_gtk_wheel_turns_taken();
      for (int k = 0; k < -wheel.notches; k++)
        ASSERT_EQ(xdotool({"mousemove", std::to_string(wheel.x), std::to_string(wheel.y), "click", "6"}), 0);
      ASSERT_TRUE(pump_until([&] { return cvi_gtk_wheel_turns_taken() - turned >= static_cast<unsigned long>(-wheel.notches); }));
      ASSERT_TRUE(pump_until([&] { return cvi_gtk_menu_entry_on_screen(table, label, depth, &y, &x, &why, &wheel) != 1; }));
    }
    ASSERT_EQ(cvi_gtk_menu_entry_on_screen(table, label, depth, &y, &x, &why, &wheel), 0) << "\"" << label << "\" " << why;
    ASSERT_EQ(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
  };
  click_entry("File", 0);
  int offset = -1;
  GetPanelAttribute(area, ATTR_HSCROLL_OFFSET, &offset);
  EXPECT_EQ(offset, 0) << "the area is scrolled back to the table's left edge by the wheel";
  // An entry looked for in vain says what shows instead, for the player's
  // message on a menu that opened otherwise or closed.
  int y = 0, x = 0;
  std::string why;
  EXPECT_TRUE(pump_until([&] { return cvi_gtk_menu_entry_on_screen(table, "Save as text file", 1, &y, &x, &why) == 0; }));
  EXPECT_EQ(cvi_gtk_menu_entry_on_screen(table, "Print", 1, &y, &x, &why), 1);
  EXPECT_EQ(why, "does not show (the open menu shows \"Save as text file\")");
  click_entry("Save as text file", 1);
  EXPECT_TRUE(pump_until([] { return saved == 1; })) << "the item's callback did not run";
  EXPECT_TRUE(pump_until([] { return !cvi_gtk_menu_open(); }));
  EXPECT_EQ(cvi_gtk_menu_entry_on_screen(table, "Print", 1, &y, &x, &why), 1);
  EXPECT_EQ(why, "does not show (no menu of the bar is open)");
  const std::string shot = shots_dir() + "/child-menu-bar-scrolled-back.png";
  ASSERT_EQ(run_tool({"import", "-window", std::to_string(window), shot}, 20, pump).status, 0);
  // The bar's strip (#f0f0f0) ends where the area shows the table: not over
  // the area's scroll bar (its last 17 of 400 pixels) nor beside the area.
  const Pixels pixels = read_png(shot);
  ASSERT_GT(pixels.width, 0);
  EXPECT_EQ(pixels.count(0xF0F0F0, 20 + 30, 20 + 400 - 17, 20 + 30 + 21, pixels.width), 0)
      << "the bar reaches past the part of the table its area shows";
}

// Two child windows inside a window, B over A. A is taken by its title bar
// (y 38 .. 59) and dragged 100 pixels down and 120 across: it moves with
// the mouse, comes to the front, and its panel hears of the move once; a
// drag far beyond the window keeps its frame inside the window's area.
TEST_F(DisplayTest, AChildWindowDraggedByItsTitleBarMovesAndComesToTheFront) {
  show("Child windows");
  const int a = NewPanel(panel, "Window A", 60, 40, 150, 250), b = NewPanel(panel, "Window B", 100, 150, 150, 250);
  static int moves;
  moves = 0;
  InstallPanelCallback(a, [](int, int event, void *, int, int) -> int {
    moves += event == EVENT_PANEL_MOVE;
    return 0;
  }, nullptr);
  DisplayPanel(a);
  DisplayPanel(b);
  ASSERT_TRUE(pump_until([&] { return GetActivePanel() == b; }));
  auto drag = [&](int fromY, int fromX, int toY, int toX) {
    ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), std::to_string(fromX), std::to_string(fromY),
                       "mousedown", "1"}), 0);
    ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), std::to_string((fromX + toX) / 2),
                       std::to_string((fromY + toY) / 2)}), 0);
    ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), std::to_string(toX), std::to_string(toY)}), 0);
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
  };
  auto place = [&](int p) {
    int top = 0, left = 0;
    GetPanelAttribute(p, ATTR_TOP, &top);
    GetPanelAttribute(p, ATTR_LEFT, &left);
    return std::make_pair(top, left);
  };
  drag(48, 60, 148, 180);
  EXPECT_TRUE(pump_until([&] { return place(a) == std::make_pair(160, 160) && moves == 1; }))
      << "A at " << place(a).first << ", " << place(a).second << " after " << moves << " move events";
  EXPECT_EQ(GetActivePanel(), a) << "a click on the title bar brings the window to the front";
  // A's title bar now lies over B's client area, and the screen shows its title there.
  std::vector<CviDrawnText> texts;
  ASSERT_EQ(cvi_render_panel_texts(panel, &texts), 0);
  const CviDrawnText *title = nullptr;
  for (const CviDrawnText &t : texts)
    if (t.text == "Window A") title = &t;
  ASSERT_NE(title, nullptr);
  const std::string model = shots_dir() + "/child-dragged-model.png", shot = shots_dir() + "/child-dragged.png";
  ASSERT_EQ(cvi_render_panel_png(panel, model.c_str()), 0);
  std::string why;
  EXPECT_TRUE(pump_until([&] {
    if (run_tool({"import", "-window", std::to_string(window), shot}, 20, pump).status != 0) return false;
    return grab_shows(read_png(shot), 0, 0, read_png(model), static_cast<int>(title->top), static_cast<int>(title->left),
                      static_cast<int>(title->height), static_cast<int>(title->width), &why);
  }, 20)) << "A's title does not show over B: " << why;
  // Dragged far below and to the right: A's frame stops at the window's edges.
  drag(160 - 12, 180, 2000, 3000);
  EXPECT_TRUE(pump_until([&] { return moves == 2; }));
  EXPECT_EQ(place(a), std::make_pair(420 - 4 - 150, 640 - 4 - 250));
}

// A's menu bar over its strip, B brought over the bar's right part: the bar
// hides with what B covers, and the screen shows A's strip as the renderer
// draws it in the windows' order (B's frame over its end). A click into A
// brings it to the front, and its bar shows again and takes clicks.
TEST_F(DisplayTest, AChildWindowsMenuBarHidesUnderAWindowBroughtOverIt) {
  show("Bars in order");
  const int a = NewPanel(panel, "Window A", 60, 40, 150, 300), b = NewPanel(panel, "Window B", 80, 100, 150, 250);
  const int bar = NewMenuBar(a);
  NewMenu(bar, "File", -1);
  NewMenu(bar, "Window", -1);
  DisplayPanel(a);
  int y = 0, x = 0;
  std::string why;
  ASSERT_TRUE(pump_until([&] { return cvi_gtk_menu_entry_on_screen(a, "Window", 0, &y, &x, &why) == 0; })) << why;
  DisplayPanel(b);
  EXPECT_TRUE(pump_until([&] { return cvi_gtk_menu_entry_on_screen(a, "File", 0, &y, &x, &why) < 0; })) << why;
  const std::string model = shots_dir() + "/child-bar-under-window-model.png", shot = shots_dir() + "/child-bar-under-window.png";
  ASSERT_EQ(cvi_render_panel_png(panel, model.c_str()), 0);
  const Pixels picture = read_png(model);
  // A's strip left of B's frame (x 40 .. 95), its menu names in it.
  EXPECT_TRUE(pump_until([&] {
    if (run_tool({"import", "-window", std::to_string(window), shot}, 20, pump).status != 0) return false;
    return grab_shows(read_png(shot), 0, 0, picture, 60, 40, 21, 56, &why);
  }, 20)) << "A's bar does not show as the renderer draws it under B: " << why;
  click(150, 60);  // into A's client area, left of B
  EXPECT_TRUE(pump_until([&] { return GetActivePanel() == a; }));
  EXPECT_TRUE(pump_until([&] { return cvi_gtk_menu_entry_on_screen(a, "Window", 0, &y, &x, &why) == 0; })) << why;
}

// The screen check on a grab of the whole screen: the two child windows in
// their order pass; the same grab with a bar painted over B's client area
// (a menu bar drawn outside its window) fails, naming the window; labels
// put over each other on one axis fail by name of the axis.
TEST_F(DisplayTest, TheScreenCheckFindsWhatTheProgramDoesNotDrawAndCrowdedLabels) {
  show("Screen check");
  const int a = NewPanel(panel, "Window A", 60, 40, 150, 300), b = NewPanel(panel, "Window B", 80, 100, 150, 250);
  const int bar = NewMenuBar(a);
  NewMenu(bar, "File", -1);
  DisplayPanel(a);
  DisplayPanel(b);
  int y = 0, x = 0;
  std::string why;
  ASSERT_TRUE(pump_until([&] { return cvi_gtk_menu_entry_on_screen(a, "File", 0, &y, &x, &why) < 0; })) << why;
  const std::string shot = shots_dir() + "/screen-check.png";
  std::vector<std::string> faults{"not grabbed"};
  EXPECT_TRUE(pump_until([&] {
    if (run_tool({"import", "-window", "root", shot}, 20, pump).status != 0) return false;
    faults = cvi_gtk_check_screen(shot.c_str());
    return faults.empty();
  }, 20)) << faults.front();
  // The grab with a bar painted over B: the window's pixels differ there.
  int top = 0, left = 0;
  ASSERT_EQ(cvi_gtk_panel_origin(b, &top, &left), 0);
  const std::string painted = shots_dir() + "/screen-check-painted.png";
  int windowX = 0, windowY = 0;
  {
    const std::string geometry = run_tool({"xdotool", "getwindowgeometry", std::to_string(window)}, 10, pump).out;
    const size_t at = geometry.find("Position: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Position: %d,%d", &windowX, &windowY), 2) << geometry;
  }
  const std::string rect = "rectangle " + std::to_string(windowX + left + 20) + "," + std::to_string(windowY + top + 30) + " " +
                           std::to_string(windowX + left + 140) + "," + std::to_string(windowY + top + 50);
  ASSERT_EQ(run_tool({"convert", shot, "-fill", "#f0f0f0", "-draw", rect, painted}, 20, pump).status, 0);
  faults = cvi_gtk_check_screen(painted.c_str());
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("the screen shows what the program does not draw"), std::string::npos) << faults[0];
  // Labels three pixels apart on the x axis of the window's graph.
  for (double at : {2.0, 2.1}) InsertAxisItem(panel, graph, VAL_XAXIS, -1, "10:00", at);
  faults = cvi_gtk_check_screen(shot.c_str());
  bool named = false;
  for (const std::string &f : faults) named = named || f.find("labels of axis " + std::to_string(panel) + ":" + std::to_string(graph) + ":0") == 0;
  EXPECT_TRUE(named) << (faults.empty() ? std::string("no fault") : faults.front());
}

// A window the program shows that another program moved off the screen:
// the check cannot find it there and fails, naming it, where it passed
// what it could not see.
TEST_F(DisplayTest, TheScreenCheckFailsNamingAWindowItCannotFind) {
  show("Screen check found");
  const int gone = NewPanel(0, "Screen check gone", 300, 500, 150, 250);
  cvi::find_panel(gone)->constantName = "GONE";
  DisplayPanel(gone);
  const unsigned long xid = find_window("^Screen check gone$", 5, pump);
  ASSERT_NE(xid, 0u) << "the window did not show";
  ASSERT_EQ(xdotool({"windowmove", "--sync", std::to_string(xid), "-3000", "-3000"}), 0);
  const std::string shot = shots_dir() + "/screen-check-gone.png";
  std::vector<std::string> faults;
  bool named = false;
  EXPECT_TRUE(pump_until([&] {
    if (run_tool({"import", "-window", "root", shot}, 20, pump).status != 0) return false;
    faults = cvi_gtk_check_screen(shot.c_str());
    for (const std::string &f : faults)
      named = named || f.rfind("window of panel GONE: is not found on the screen (its area lies outside it", 0) == 0;
    return named;
  }, 20)) << (faults.empty() ? std::string("no fault") : faults.front());
  DiscardPanel(gone);
}

// A text box of 60 lines in a child window: a grab shows its last line only
// once its rows are scrolled to it, and not while a window lies over it; the
// title bar is taken where the other window leaves it free, and not at all
// once that window covers it whole.
TEST_F(DisplayTest, AGrabShowsATextBoxsLastLineAndATitleBarWhereItIsFree) {
  show("Last line");
  const int a = NewPanel(panel, "Report", 60, 40, 200, 300);
  const int box = NewCtrl(a, CTRL_TEXT_BOX, "", 10, 10);
  SetCtrlAttribute(a, box, ATTR_HEIGHT, 170);
  SetCtrlAttribute(a, box, ATTR_WIDTH, 260);
  std::string lines;
  for (int k = 1; k <= 60; k++) lines += "line " + std::to_string(k) + " of the report\n";
  ResetTextBox(a, box, lines.c_str());
  DisplayPanel(a);
  const std::string shot = shots_dir() + "/last-line.png";
  std::string line, why;
  const auto seen = [&] {
    why.clear();
    if (run_tool({"import", "-window", "root", shot}, 20, pump).status != 0) return false;
    return cvi_gtk_last_line_on_screen(shot.c_str(), a, box, &line, &why) == 0;
  };
  EXPECT_FALSE(seen());
  EXPECT_NE(why.find("not its last"), std::string::npos) << why;
  SetCtrlAttribute(a, box, ATTR_FIRST_VISIBLE_LINE, 60);
  EXPECT_TRUE(pump_until(seen, 20)) << why;
  EXPECT_EQ(line, "line 60 of the report");
  int y = 0, x = 0, freeY = 0, freeX = 0;
  ASSERT_TRUE(pump_until([&] { return cvi_gtk_title_bar_on_screen(a, &y, &x, &why) == 0; })) << why;
  // B over the box's lower half and the left part of A's title bar.
  const int b = NewPanel(panel, "Over", 20, 20, 260, 200);
  DisplayPanel(b);
  EXPECT_TRUE(pump_until([&] { return !seen() && why.find("covered") != std::string::npos; }, 20)) << why;
  ASSERT_TRUE(pump_until([&] { return cvi_gtk_title_bar_on_screen(a, &freeY, &freeX, &why) == 0; })) << why;
  EXPECT_EQ(freeY, y);
  EXPECT_GT(freeX, x) << "taken right of the window over its left part";
  SetPanelAttribute(b, ATTR_WIDTH, 400);
  EXPECT_TRUE(pump_until([&] { return cvi_gtk_title_bar_on_screen(a, &freeY, &freeX, &why) < 0; })) << why;
}

// The close box on a child window's title bar commits its close control.
TEST_F(DisplayTest, AChildWindowsCloseBoxCommitsItsCloseControl) {
  show("Close box owner");
  const int a = NewPanel(panel, "Event table", 60, 40, 150, 300);
  static int commits;
  commits = 0;
  const int close = NewCtrl(a, CTRL_COMMAND_BUTTON, "x", 1, 280);
  InstallCtrlCallback(a, close, [](int, int, int event, void *, int, int) -> int {
    commits += event == EVENT_COMMIT;
    return 0;
  }, nullptr);
  SetPanelAttribute(a, ATTR_CLOSE_CTRL, close);
  DisplayPanel(a);
  pump_until([&] { return GetActivePanel() == a; });
  // The 16-pixel box 3 pixels inside the title bar's right end.
  click(60 - 22 + 3 + 8, 40 + 300 - 16 - 3 + 8);
  EXPECT_TRUE(pump_until([] { return commits == 1; })) << commits;
}

// A progress dialog shows while its work runs and goes when the work ends.
TEST_F(DisplayTest, AProgressDialogGoesWhenItsWorkEnds) {
  show("Progress owner");
  const int dialog = CreateProgressDialog("Transfer", "[ % ]", 1, VAL_FULL_MARKERS, nullptr);
  ASSERT_GT(dialog, 0);
  for (int percent : {10, 50, 90}) UpdateProgressDialog(dialog, percent, 1);
  EXPECT_NE(find_window("^Transfer$", 10, pump), 0u) << "the dialog did not show while its work ran";
  UpdateProgressDialog(dialog, 100, 0);
  DiscardProgressDialog(dialog);
  EXPECT_TRUE(pump_until([] {
    return run_tool({"xdotool", "search", "--onlyvisible", "--name", "^Transfer$"}, 10, nullptr).out.empty();
  }, 20)) << "the dialog's window stayed after its work ended";
}

// A window manager on the tests' server for one test, as a desktop has
// one: it draws each window's title in a frame beside the frame's icon and
// buttons. The server goes on without it afterwards.
struct WindowManagerForATest {
  std::string why;
  Started started = start_window_manager(&why);
  ~WindowManagerForATest() { stop_window_manager(); }
};

// How wide the title shows in the frame of the popup of that title (the
// span of the pixels in its title bar, between the frame's icon and its
// buttons, that differ from that row's background), the popup then
// answered by a click on its button; -1 when it could not be seen. The
// screen is grabbed until two grabs in a row agree (the frame may be drawn
// a little after the window shows). Run beside the popup's own loop.
int look_at_title_and_answer(const char *title, const std::string &shot) {
  const std::string find = std::string("w=$(xdotool search --sync --onlyvisible --name '^") + title +
                           "$' | head -1); xwininfo -id $w | awk -v w=$w '/Absolute upper-left X/ {x = $NF} "
                           "/Absolute upper-left Y/ {y = $NF} /Width:/ {wd = $NF} /Height:/ {h = $NF} "
                           "END {print w, x, y, wd, h}'";
  const ToolResult found = run_tool({"timeout", "60", "sh", "-c", find}, 70, nullptr);
  unsigned long w = 0;
  int x = 0, y = 0, width = 0, height = 0;
  if (std::sscanf(found.out.c_str(), "%lu %d %d %d %d", &w, &x, &y, &width, &height) != 5) return -1;
  int span = -1, previous = -2;
  for (int grabs = 0; grabs < 100 && span != previous; grabs++) {
    previous = span;
    if (run_tool({"import", "-window", "root", shot}, 20, nullptr).status != 0) break;
    const Pixels px = read_png(shot);
    int first = 1 << 30, last = -1;
    for (int row = std::max(0, y - 16); row <= y - 4 && row < px.height; row++) {
      const unsigned ground = px.at(std::max(0, x + 24), row);
      for (int col = std::max(0, x + 24); col < x + width - 60 && col < px.width; col++) {
        const unsigned c = px.at(col, row);
        const int diff = std::abs(int(c >> 16) - int(ground >> 16)) + std::abs(int((c >> 8) & 255) - int((ground >> 8) & 255)) +
                         std::abs(int(c & 255) - int(ground & 255));
        if (diff > 90) first = std::min(first, col), last = std::max(last, col);
      }
    }
    span = last < 0 ? 0 : last - first + 1;
  }
  // Its button stands at the bottom right.
  run_tool({"xdotool", "mousemove", "--window", std::to_string(w), std::to_string(width - 40), std::to_string(height - 30),
            "click", "1"},
           20, nullptr);
  return span;
}

int title_span_of(const char *title, const char *message, const std::string &shot) {
  bool returned = false;
  cvi_test_at(0, [&] {
    MessagePopup(title, message);
    returned = true;
  });
  int span = -1;
  std::thread helper([&] { span = look_at_title_and_answer(title, shot); });
  pump_until([&] { return returned; }, kPopupPatience);
  helper.join();
  return span;
}

// A reply as short as "OK" makes a narrow popup, whose frame the window
// manager cut to its icon and buttons with nothing of the title between:
// the popup is as wide as the title needs, which shows as wide as in a
// popup made wide by a long message.
TEST_F(DisplayTest, AShortMessagePopupShowsItsWholeTitleInItsFrame) {
  WindowManagerForATest desktop;
  if (desktop.started == Started::Missing) GTEST_SKIP() << "no window manager: " << desktop.why;
  ASSERT_EQ(desktop.started, Started::Ready) << "the window manager did not start: " << desktop.why;
  const int whole = title_span_of("Command emulation",
                                  "A reply of many words, wider than any title, shows the whole title in its frame",
                                  shots_dir() + "/popup-title-wide.png");
  const int shortReply = title_span_of("Command emulation", "OK", shots_dir() + "/popup-title-short.png");
  ASSERT_GT(whole, 40) << "the title of the wide popup was not seen";
  EXPECT_NEAR(shortReply, whole, 2) << "the short reply's frame shows " << shortReply << " of the title's " << whole
                                    << " pixels (display-shots/popup-title-short.png)";
}

// A window without a title bar (a splash screen) shows no frame of the
// window manager: no empty caption with its buttons over it. One with a
// title bar gets its frame, so the look sees frames.
TEST_F(DisplayTest, APanelWithoutTitleBarShowsWithoutTheWindowManagersFrame) {
  WindowManagerForATest desktop;
  if (desktop.started == Started::Missing) GTEST_SKIP() << "no window manager: " << desktop.why;
  ASSERT_EQ(desktop.started, Started::Ready) << "the window manager did not start: " << desktop.why;
  for (int titled : {1, 0}) {
    const int splash = NewPanel(0, titled ? "Framed" : "", 60, 60, 200, 300);
    SetPanelAttribute(splash, ATTR_TITLEBAR_VISIBLE, titled);
    DisplayPanel(splash);
    int top = 0, left = 0, height = 0, width = 0;
    std::string why;
    ASSERT_TRUE(pump_until([&] {
      return !cvi_gtk_window_placing(splash) && cvi_gtk_panel_box_on_screen(splash, &top, &left, &height, &width, &why) == 0 &&
             (!titled || height > 200);
    }, 30)) << titled << ": " << why << " (" << height << " rows)";
    if (titled) {
      EXPECT_GT(height, 210) << "a title bar shows over the framed window";
    } else {
      EXPECT_EQ(height, 200) << "the window without a title bar shows a frame";
      EXPECT_EQ(width, 300);
    }
    DiscardPanel(splash);
    pump();
  }
}

// A menu of one entry is as tall as that entry and its frame: no empty row
// under it. The entries it shows are read as a person reads them.
TEST_F(DisplayTest, AMenuOfOneEntryShowsNoEmptyRowUnderIt) {
  show("One entry");
  const int bar = NewMenuBar(panel);
  const int file = NewMenu(bar, "&File", -1);
  const int help = NewMenu(bar, "&Help", -1);
  for (const char *name : {"New", "Open ...", "Save", "Exit"}) {
    const int item = NewMenuItem(bar, file, name, -1, 0, nullptr, nullptr);
    if (std::string(name) == "Save") SetMenuBarAttribute(bar, item, ATTR_DIMMED, 1);
  }
  NewMenuItem(bar, help, "About ...", -1, 0, nullptr, nullptr);
  int y = 0, x = 0;
  std::string why;
  auto open = [&](const char *title) {
    ASSERT_TRUE(pump_until([&] { return cvi_gtk_menu_entry_on_screen(panel, title, 0, &y, &x, &why) == 0; }, 30))
        << title << ": " << why;
    ASSERT_EQ(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
    ASSERT_TRUE(pump_until([&] { return !cvi_gtk_open_menu_entries(panel).empty(); }, 30)) << title << " did not open";
  };
  open("File");
  std::vector<std::string> shown;
  for (const CviShownMenuEntry &e : cvi_gtk_open_menu_entries(panel)) shown.push_back(e.text + (e.dimmed ? " (dimmed)" : ""));
  EXPECT_EQ(shown, (std::vector<std::string>{"New", "Open ...", "Save (dimmed)", "Exit"}));
  ASSERT_EQ(xdotool({"key", "Escape"}), 0);
  ASSERT_TRUE(pump_until([] { return !cvi_gtk_menu_open(); }, 30));
  open("Help");
  std::vector<CviShownMenuEntry> entries;
  int top = 0, height = 0;
  ASSERT_TRUE(pump_until([&] {
    entries = cvi_gtk_open_menu_entries(panel);
    return entries.size() == 1 && entries[0].height > 0 && cvi_gtk_open_menu_box(panel, &top, &height);
  }, 30));
  EXPECT_EQ(entries[0].text, "About ...");
  EXPECT_LT(height - entries[0].height, entries[0].height)
      << "the menu of " << height << " rows shows room for another entry of " << entries[0].height;
  ASSERT_EQ(run_tool({"import", "-window", "root", shots_dir() + "/one-entry-menu.png"}, 20, pump).status, 0);
  ASSERT_EQ(xdotool({"key", "Escape"}), 0);
  EXPECT_TRUE(pump_until([] { return !cvi_gtk_menu_open(); }, 30));
}

// The program's wait cursor shows over its windows as soon as it is set,
// before the work that holds the program's loop, and goes with it.
TEST_F(DisplayTest, TheWaitCursorShowsAtOnceOverTheProgramsWindows) {
  const int panel = NewPanel(0, "Busy owner", 40, 40, 200, 300);
  DisplayPanel(panel);
  ASSERT_NE(find_window("^Busy owner$", 20, pump), 0u);
  auto cursor = [&] {
    GtkWindow *window = static_cast<GtkWindow *>(cvi_gtk_window_of(panel));
    GdkSurface *surface = window ? gtk_native_get_surface(GTK_NATIVE(window)) : nullptr;
    GdkCursor *c = surface ? gdk_surface_get_cursor(surface) : nullptr;
    return std::string(c && gdk_cursor_get_name(c) ? gdk_cursor_get_name(c) : "");
  };
  EXPECT_EQ(cursor(), "");
  SetWaitCursor(1);
  ProcessDrawEvents();
  EXPECT_EQ(cursor(), "wait");
  SetWaitCursor(0);
  ProcessDrawEvents();
  EXPECT_EQ(cursor(), "");
}

// Which display: the window system only when one is reachable and
// PQ_HEADLESS is not set; otherwise the headless model as the tests run it.
TEST(DisplayChoice, HeadlessWithoutADisplayOrWithPqHeadless) {
  struct Case {
    const char *display, *wayland, *headless;
    int wanted;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, 0}, {":5", nullptr, nullptr, 1},  {nullptr, "wayland-0", nullptr, 1},
      {":5", nullptr, "1", 0},        {"", "", nullptr, 0},
  };
  std::string saved[3];
  const char *names[3] = {"DISPLAY", "WAYLAND_DISPLAY", "PQ_HEADLESS"};
  bool had[3];
  for (int i = 0; i < 3; i++)
    if ((had[i] = std::getenv(names[i]) != nullptr)) saved[i] = std::getenv(names[i]);
  for (const Case &c : cases) {
    const char *values[3] = {c.display, c.wayland, c.headless};
    for (int i = 0; i < 3; i++) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
    EXPECT_EQ(cvi_gtk_display_wanted(), c.wanted) << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-")
                                                  << " " << (c.headless ? c.headless : "-");
  }
  for (int i = 0; i < 3; i++) had[i] ? setenv(names[i], saved[i].c_str(), 1) : unsetenv(names[i]);
}

}  // namespace
