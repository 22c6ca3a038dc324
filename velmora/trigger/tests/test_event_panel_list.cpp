// The five places of the graph panels opened from events, arranged in a
// child-panel area of 1200 x 900 with a 2-pixel frame beside measuring
// panels of the test's own (graph panel 400 x 300, title bar 20, frame 4;
// event choice panel 100 high, frame 3): positions against the closed-form
// expectations, the ini keys as Python reads them, the arrange items and
// the closing of hidden panels.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "program_services.h"
#include "shell/main_window.h"
#include "shell/shell_services.h"
#include "shell/vlm695.h"
#include "trigger_test.h"
#include "views/event_panel_list.h"

namespace {

// These sizes are inputs to the expected positions: with 1200 x 900 and frame 2, the bottom row is
// 900 - 300 - 4 - 100 - 2 = 494. Changing one of them shifts the literal tops and lefts in the
// tests below.
enum { kAreaWidth = 1200, kAreaHeight = 900, kAreaFrame = 2 };

class EventPanelListTest : public TriggerTest {
 protected:
  void SetUp() override {
    TriggerTest::SetUp();
    ASSERT_EQ(DiplayMainPanel(), 0);
    // The call's return value is the area's handle. It exists once the main panel is up, hence the
    // order.
    area_ = GetChildPanelAttribute(-1, nullptr);
    ASSERT_GT(area_, 0);
    SetPanelAttribute(area_, ATTR_WIDTH, kAreaWidth);
    SetPanelAttribute(area_, ATTR_HEIGHT, kAreaHeight);
    SetPanelAttribute(area_, ATTR_FRAME_THICKNESS, kAreaFrame);
    // From here on panel files load from the test's own directory, whose panels have the round
    // sizes the expectations are worked out from.
    cvi_set_panel_file_dir(pq_joined_path(EVALUATION_TEST_DIR, "/event_panels"));
    EventPanelList_ResetForTests();
  }
  // Undoes the set-up in reverse: the list first, then the main window that holds the area, then
  // the base fixture.
  void TearDown() override {
    EventPanelList_ResetForTests();
    MainWindow_ResetForTests();
    TriggerTest::TearDown();
  }
  // A panel in the child area, shown through the program's wrapper so the
  // panel collection knows it.
  int childPanel(const char *name, int height, int width) {
    // NewPanel takes height before width, and this helper keeps that order: childPanel("GRAPH0",
    // 200, 500) is 200 high and 500 wide.
    const int panel = NewPanel(area_, name, 10, 10, height, width);
    SetPanelAttribute(panel, ATTR_CONSTANT_NAME, name);
    MyDisplayPanel(panel, 0, kKindChild, -1);
    return panel;
  }
  // A panel of the test's panel file, shown.
  int filePanel(int resource) {
    const int panel = MyLoadPanel(0, "graph_d.uir", resource, kKindChild);
    EXPECT_GT(panel, 0);
    MyDisplayPanel(panel, 0, kKindChild, -1);
    return panel;
  }
  // "section|key" -> value as Python's configparser reads program.ini.
  std::map<std::string, std::string> pythonIni() {
    std::map<std::string, std::string> items;
    std::istringstream lines(run_python("pycheck.py", "ini " + shell_quote(file("program.ini"))));
    for (std::string line; std::getline(lines, line);) {
      // Splits at the first two bars, so the map key still contains one
      // ("EventPanelList|ArrangeMode") and a value may contain bars of its own.
      const size_t a = line.find('|'), b = line.find('|', a + 1);
      items[line.substr(0, b)] = line.substr(b + 1);
    }
    return items;
  }
  // Works for integer attributes only, because the value is written into an int.
  static int attribute(int panel, int attr) {
    int v = 0;
    GetPanelAttribute(panel, attr, &v);
    return v;
  }
  int area_ = 0;
};

TEST_F(EventPanelListTest, TheFourArrangementsPlaceFivePanelsByTheirFormulas) {
  struct Case {
    int mode;
    std::vector<int> tops, lefts;
  };
  // Rows: 900 - 300 - 4 - 100 - 2 = 494; columns: 1200 - 400 - 4 - 100 - 2 = 694.
  const Case cases[] = {
      {0, {494, 494, 494, 494, 494}, {4, 234, 464, 694, 924}},
      {1, {24, 180, 336, 492, 648}, {694, 694, 694, 694, 694}},
      {2, {494, 494, 494, 494, 494}, {4, 412, 820, 1228, 1636}},
      {3, {24, 352, 680, 1008, 1336}, {694, 694, 694, 694, 694}},
  };
  for (const Case &c : cases) {
    EventPanelList_ArangeWindows(c.mode);
    for (int i = 0; i < kEventPanelPlaces; i++) {
      EXPECT_EQ(EventPanelList[i].top, c.tops[i]) << c.mode << " place " << i;
      EXPECT_EQ(EventPanelList[i].left, c.lefts[i]) << c.mode << " place " << i;
      EXPECT_EQ(EventPanelList[i].width, 400);
      EXPECT_EQ(EventPanelList[i].height, 300);
    }
    // Both the variable and the default are -1, so a key that was not written cannot pass for mode
    // 0.
    int mode = -1;
    ReadAppIniFile_Integer("EventPanelList", "ArrangeMode", &mode, -1);
    EXPECT_EQ(mode, c.mode);
  }
  // The file holds what the last pass, mode 3, stored: place 2 has top 24 + 2 * 328 = 680, and
  // each left is 694.
  const std::map<std::string, std::string> ini = pythonIni();
  EXPECT_EQ(ini.at("EventPanelList|EventPanel2_Top"), "680");
  EXPECT_EQ(ini.at("EventPanelList|EventPanel4_Left"), "694");
  EXPECT_EQ(ini.at("EventPanelList|EventPanel0_Width"), "400");
  EXPECT_EQ(ini.at("EventPanelList|EventPanel0_Height"), "300");
  EXPECT_EQ(ini.at("EventPanelList|ArrangeMode"), "3");
}

TEST_F(EventPanelListTest, AnOpenGraphPanelTakesTheEventPanelsOffsetAway) {
  // With a graph panel open, the 100 taken off for the event choice panel gives way to -2 * 3,
  // twice that panel's frame, which adds 6 pixels instead.
  filePanel(3);  // a graph panel

  // OV = -2 * 3: rows 900 - 300 - 4 + 6 - 2 = 600; step (900 + 6 - 2 - 300 - 20 - 8) / 3 = 192.
  EventPanelList_ArangeWindows(1);
  // 24 plus multiples of 192. The fourth place meets the bottom row at 600 exactly, and the fifth
  // lies one step lower.
  const int tops[] = {24, 216, 408, 600, 792};
  for (int i = 0; i < kEventPanelPlaces; i++) EXPECT_EQ(EventPanelList[i].top, tops[i]) << i;
  // Rows and columns have separate offsets: the graph panel changes the row offset, while the
  // column one waits for the tool panel, so left is still 1200 - 400 - 4 - 100 - 2 = 694.
  EXPECT_EQ(EventPanelList[0].left, 694) << "the horizontal offset stays without the tool panel";
  // The graph panel stays open, so both offsets are now -6: the row remains 600, and place 1
  // starts at 4 + 265 = 269 (796 / 3 rounded down).
  filePanel(5);  // the graph tool panel
  EventPanelList_ArangeWindows(0);
  EXPECT_EQ(EventPanelList[0].top, 600);
  // Step (1200 + 6 - 2 - 400 - 8) / 3 = 265.
  EXPECT_EQ(EventPanelList[1].left, 269);
}

TEST_F(EventPanelListTest, APanelInTheFirstPlaceSetsTheSizeAndAllRegisteredPanelsMove) {
  // The two panels differ in both dimensions, so the checks below can tell whose size was used.
  // Neither counts as an open graph panel: the expected row still has the 100 taken off.
  const int first = childPanel("GRAPH0", 200, 500), third = childPanel("GRAPH2", 250, 350);
  EventPanelList_UpdatePanelList(0, first);
  EventPanelList_UpdatePanelList(2, third);
  // Zoomed on purpose: arranging has to take the panel out of the zoomed state as well as place
  // it.
  SetPanelAttribute(third, ATTR_WINDOW_ZOOM, 1);
  EventPanelList_ArangeWindows(2);
  // Rows: 900 - 200 - 4 - 100 - 2 = 594; step 500 + 8.
  EXPECT_EQ(attribute(first, ATTR_TOP), 594);
  EXPECT_EQ(attribute(first, ATTR_LEFT), 4);
  EXPECT_EQ(attribute(third, ATTR_TOP), 594);
  // Place 2 keeps its own column although place 1 is empty: 2 * 508 + 4 = 1020, with 508 from the
  // first panel's width of 500 and two frames of 4.
  EXPECT_EQ(attribute(third, ATTR_LEFT), 2 * 508 + 4);
  EXPECT_EQ(attribute(third, ATTR_WIDTH), 500);
  EXPECT_EQ(attribute(third, ATTR_HEIGHT), 200);
  EXPECT_EQ(attribute(third, ATTR_WINDOW_ZOOM), 0);
}

TEST_F(EventPanelListTest, OtherModesMoveNothingAndStartUpUsesTheStoredMode) {
  // Gives the list known positions first, so that a move by mode 5 would show against the copy
  // taken next.
  EventPanelList_ArangeWindows(3);
  const EventPanelPlace before = EventPanelList[4];
  EventPanelList_ArangeWindows(5);
  int mode = 0;
  ReadAppIniFile_Integer("EventPanelList", "ArrangeMode", &mode, -1);
  // A mode outside the four arrangements is still stored, though no place changes.
  EXPECT_EQ(mode, 5);
  EXPECT_EQ(EventPanelList[4].top, before.top);
  EXPECT_EQ(EventPanelList[4].left, before.left);
  // The next start-up arranges nothing and keeps the mode.
  WriteAppIniFile_Integer("EventPanelList", "EventPanel4_Top", 7);
  EventPanelList_ArangeWindows(kArrangeStored);
  EXPECT_EQ(pythonIni().at("EventPanelList|EventPanel4_Top"), "7");
  EXPECT_EQ(pythonIni().at("EventPanelList|ArrangeMode"), "5");

  // A stored mode 2 is applied and stored for all five places.
  WriteAppIniFile_Integer("EventPanelList", "ArrangeMode", 2);
  EventPanelList_ArangeWindows(kArrangeStored);
  std::map<std::string, std::string> ini = pythonIni();
  EXPECT_EQ(ini.at("EventPanelList|ArrangeMode"), "2");
  EXPECT_EQ(ini.at("EventPanelList|EventPanel4_Left"), "1636");
  EXPECT_EQ(ini.at("EventPanelList|EventPanel4_Top"), "494");
}

TEST_F(EventPanelListTest, WithoutAStoredModeStartUpCascadesVertically) {
  // The ini file has no ArrangeMode yet. The fallback is mode 1, and it is stored like a chosen
  // one.
  EventPanelList_ArangeWindows(kArrangeStored);
  const std::map<std::string, std::string> ini = pythonIni();
  EXPECT_EQ(ini.at("EventPanelList|ArrangeMode"), "1");
  EXPECT_EQ(ini.at("EventPanelList|EventPanel1_Top"), "180");
  EXPECT_EQ(ini.at("EventPanelList|EventPanel1_Left"), "694");
  // Read back into a fresh list.
  EventPanelList_ResetForTests();
  EventPanelList_ReadPanelAttribute(1);
  EXPECT_EQ(EventPanelList[1].top, 180);
  EXPECT_EQ(EventPanelList[1].left, 694);
  EXPECT_EQ(EventPanelList[1].width, 400);
  EXPECT_EQ(EventPanelList[1].height, 300);
  EventPanelList_ReadPanelAttribute(3);
  // 24 + 3 * 156 = 492, two short of the bottom row because the step was rounded down.
  EXPECT_EQ(EventPanelList[3].top, 492);
  EventPanelList_ResetForTests();
  WriteAppIniFile("EventPanelList", "EventPanel0_Top", "", 0);
  EventPanelList_ReadPanelAttribute(0);
  EXPECT_EQ(EventPanelList[0].top, 0) << "an empty value reads as 0";
}

TEST_F(EventPanelListTest, ArrangeItemsFollowTheVisiblePlaces) {
  const int bar = NewMenuBar(0);
  const int menu = NewMenu(bar, "Window", -1);
  // Twenty items, so that the ids 14, 15 and 18 used below exist in this bar.
  for (int k = 0; k < 20; k++) NewMenuItem(bar, menu, ("Item" + std::to_string(k)).c_str(), -1, 0, nullptr, nullptr);
  auto dimmed = [&](int item) {
    int d = 0;
    GetMenuBarAttribute(bar, item, ATTR_DIMMED, &d);
    return d;
  };
  EventPanelList_EnableMenuArrangeWindows(bar, 0);
  EXPECT_EQ(dimmed(14), 1);
  EXPECT_EQ(dimmed(18), 1);
  const int panel = childPanel("GRAPH", 200, 300);
  // A single visible panel in any place will do; place 3 shows that the first place need not be
  // filled.
  EventPanelList_UpdatePanelList(3, panel);
  EventPanelList_EnableMenuArrangeWindows(bar, 0);
  EXPECT_EQ(dimmed(14), 0);
  EXPECT_EQ(dimmed(18), 0);
  EXPECT_EQ(dimmed(15), 0) << "other items untouched";
  // The panel stays registered in place 3 and is merely invisible, so it is visibility, not
  // registration, that enables the items.
  SetPanelAttribute(panel, ATTR_VISIBLE, 0);
  EventPanelList_EnableMenuArrangeWindows(bar, 0);
  EXPECT_EQ(dimmed(14), 1);
  EXPECT_EQ(dimmed(18), 1);
  DiscardMenuBar(bar);
}

TEST_F(EventPanelListTest, ClosingTheTableClosesHiddenPanelsOnce) {
  const int kept = childPanel("GRAPH0", 200, 300), hidden = childPanel("GRAPH1", 210, 310);
  EventPanelList_UpdatePanelList(0, kept);
  EventPanelList_UpdatePanelList(1, hidden);
  EXPECT_EQ(EventPanelList[1].hidden, 0) << "registration shows the panel";
  // Set by hand, since registering has just cleared the flag. This marks place 1 as the one to
  // close.
  EventPanelList[1].hidden = 1;
  // SetPanelPos takes top before left, so 55 is the top looked up in the ini file below. The list
  // is not told of the move; the closing call has to ask the panel for its position.
  SetPanelPos(kept, 55, 66);
  EventPanelList_DeleteHidePanels();
  int visible = 0;
  // A negative return means the handle no longer names a panel: it was discarded, not just hidden.
  EXPECT_LT(GetPanelAttribute(hidden, ATTR_VISIBLE, &visible), 0) << "closed";
  EXPECT_EQ(EventPanelList[1].panel, 0);
  EXPECT_EQ(EventPanelList[0].panel, kept);
  EXPECT_EQ(pythonIni().at("EventPanelList|EventPanel0_Top"), "55") << "the moved panel's place is stored";
  // The closed panel's size is stored too, so it must be read before the panel goes: 310 is the
  // width GRAPH1 was created with.
  EXPECT_EQ(pythonIni().at("EventPanelList|EventPanel1_Width"), "310");
  // The second close closes nothing more, not even a panel opened since.
  const int later = childPanel("GRAPH9", 200, 300);
  EventPanelList_DeleteHidePanels();
  EXPECT_GE(GetPanelAttribute(later, ATTR_VISIBLE, &visible), 0);
  EXPECT_GE(GetPanelAttribute(kept, ATTR_VISIBLE, &visible), 0);
}

// The program hands the list to the shell: the start-up's call and the event
// table's Window menu reach it.
TEST_F(EventPanelListTest, TheShellReachesTheListThroughTheProgramsServices) {
  // The call below goes through the services namespace, not to the list directly, so the program's
  // functions must be registered first.
  Velmora_RegisterServices();
  services::EventPanelList_ArangeWindows(kArrangeStored);
  EXPECT_EQ(pythonIni().at("EventPanelList|ArrangeMode"), "1");
  // No mode is stored, so mode 1 applies: 24 + 2 * 156 = 336.
  EXPECT_EQ(pythonIni().at("EventPanelList|EventPanel2_Top"), "336");
}

}  // namespace
