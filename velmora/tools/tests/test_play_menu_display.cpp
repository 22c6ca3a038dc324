// The player's menu picks on a real X server with a window manager: a menu
// that changes as it opens (its dimmer starts entries coming, or going,
// above the wanted item each time the bar is opened, as the program fills a
// menu from what it reads) still gets the wanted item picked through the
// pointer, never a neighbour and never a click that closes the menu without
// a pick; a menu that closed as it opened is opened again. Skipped without
// an X server.
#include <gtest/gtest.h>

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
