// Menu state as tables over program type, stored stations, connected kind
// and open panels, on the program's main menu bar.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cvi_model.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "service_doubles.h"
#include "shell/connection_menu_marks.h"
#include "shell/connection_services.h"
#include "shell/main_window.h"
#include "shell/menu_state.h"
#include "shell/program_type.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "shell_fixture.h"
#include "stations/station_list.h"

namespace {

// Opens the main menu bar under chosen program types, stations, connections and panels, runs the
// dimmer over it, and reads back which entries exist, are dimmed or checked, and what hangs under
// them. The menu handle, the station list and the registered service tables are globals shared by
// the tests and the shell code. A test therefore sets its state first and calls DimmerFunction
// afterwards, because the bar shows a change only once the dimmer has run. Sub-menus are read from
// the test model, single entries through the menu bar's attributes.
class MenuStateTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    installBuiltMessages();
    // With 0 the message lookup takes the stored language; with 1 it would first put the fallback
    // language in place.
    writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
  }
  // The configured and the active type are separate settings, both made before the panel is
  // opened. A failed assertion leaves only this helper, not the test that called it.
  void open(int configuredType, int activeType) {
    SetProgrammType(configuredType);
    Set_ProgrammType(activeType);
    ASSERT_EQ(DiplayMainPanel(), 0);
  }
  // Texts of the items of the sub-menu hung under an entry; empty when none.
  std::vector<std::string> subMenu(int entry) {
    int sub = MenuState_SubMenuOf(entry);
    std::vector<std::string> names;
    const cvi::MenuBar *bar = cvi::find_menu_bar(g_MenuHandle);
    // at() throws for an id the bar does not know, so count is asked first. An entry without a
    // sub-menu and a missing bar give the same empty list.
    if (sub <= 0 || !bar || !bar->menus.count(sub)) return names;
    for (int id : bar->menus.at(sub).items) names.push_back(bar->items.at(id).name);
    return names;
  }
  // Existence is told by the status of the read alone: an entry taken off the bar answers with a
  // negative code.
  bool exists(int entry) {
    char name[256];
    return GetMenuBarAttribute(g_MenuHandle, entry, ATTR_ITEM_NAME, name) >= 0;
  }
  // The start value -1 is neither 0 nor 1, so an entry that yields no value fails either
  // expectation.
  int dimmed(int entry) {
    int value = -1;
    GetMenuBarAttribute(g_MenuHandle, entry, ATTR_DIMMED, &value);
    return value;
  }
  // Callback data of the items of the sub-menu hung under an entry.
  std::vector<void *> subMenuData(int entry) {
    // Walks the items in the same order as subMenu, so position i in both lists is the same item.
    int sub = MenuState_SubMenuOf(entry);
    std::vector<void *> data;
    const cvi::MenuBar *bar = cvi::find_menu_bar(g_MenuHandle);
    if (sub <= 0 || !bar || !bar->menus.count(sub)) return data;
    for (int id : bar->menus.at(sub).items) data.push_back(bar->items.at(id).callbackData);
    return data;
  }
  // The stations get the indexes 0 to 3. They differ in address form and modem number, the two
  // things that decide which sub-menus list them.
  void loadStations() {
    useStations({{{"Halle 1", "HALLE1", ""}},         // named, no dotted address
                 {{"Halle 2", "192.168.0.5", ""}},    // at a dotted address
                 {{"Halle 3", "", "0123456"}},        // with a modem number
                 {{"Station 4", "192.168.0.6", "0999"}}});
    // Guards the access to index 3 in the next line.
    ASSERT_EQ(g_StationList->Count, 4);
    g_StationList->Stations[3]->Name[0] = '\0';  // without a name: never listed
  }
};

// Types 1 and 2 offer one connection sub-menu, type 3 both generations, type 4 the second alone. A
// station with a host name or an empty address goes to the first generation's Ethernet list, one
// with a dotted address to the second's, and one with a modem number to the modem lists. So Halle
// 1 and Halle 3 stand under 560, Halle 2 under 565, and Halle 3 under 562 and 568.
TEST_F(MenuStateTest, StationSubMenusByConfiguredType) {
  struct Case {
    int configuredType;
    std::vector<int> gone;
    std::vector<std::pair<int, std::vector<std::string>>> menus;
  } cases[] = {
      {1, {558, 563}, {{571, {"Connect by Ethernet ...", "Halle 1", "Halle 3"}}, {573, {"Connect by modem ...", "Halle 3"}}}},
      {2, {558, 563}, {{571, {"Connect by Ethernet ...", "Halle 1", "Halle 3"}}, {573, {"Connect by modem ...", "Halle 3"}}}},
      {3, {569},
       {{560, {"First generation by Ethernet ...", "Halle 1", "Halle 3"}},
        {562, {"First generation by modem ...", "Halle 3"}},
        {565, {"Second generation by Ethernet ...", "Halle 2"}},
        {568, {"Second generation by modem ...", "Halle 3"}}}},
      {4, {569, 558}, {{565, {"Connect by Ethernet ...", "Halle 2"}}, {568, {"Connect by modem ...", "Halle 3"}}}},
  };
  for (const Case &c : cases) {
    // Loaded anew for each case, because the end of the loop body empties the list.
    loadStations();
    open(c.configuredType, 0);
    DimmerFunction(g_MenuHandle, 0);
    DimmerFunction(g_MenuHandle, 0);  // opened twice: nothing doubled
    for (int entry : c.gone) EXPECT_FALSE(exists(entry)) << c.configuredType << " " << entry;
    for (const auto &menu : c.menus) EXPECT_EQ(subMenu(menu.first), menu.second) << c.configuredType << " " << menu.first;
    // A station item carries the station's own index through the list's
    // pointer, valid until the list is rebuilt.
    for (const auto &menu : c.menus) {
      auto data = subMenuData(menu.first);
      ASSERT_EQ(data.size(), menu.second.size()) << c.configuredType << " " << menu.first;
      // Starts at 1: item 0 is the fixed connect entry and stands for no station.
      for (size_t i = 1; i < data.size(); i++) {
        ASSERT_NE(data[i], nullptr);
        int index = *static_cast<std::int32_t *>(data[i]);
        // The very same pointer is required, not just an equal number. For Halle 2 under 565 it
        // points at 1, its place in the list.
        EXPECT_EQ(data[i], static_cast<void *>(get_station_number(index)));
        EXPECT_EQ(g_StationList->Stations[index]->Name, menu.second[i]) << c.configuredType << " " << menu.first;
      }
    }
    // No stations: the sub-menus go.
    useStations({});
    DimmerFunction(g_MenuHandle, 0);
    // The fixed connect entry goes too, so the whole list must be empty and not one item long.
    for (const auto &menu : c.menus) EXPECT_TRUE(subMenu(menu.first).empty()) << c.configuredType;
    DiscardMainPanel();
    MenuState_ResetForTests();
  }
}

// The station item the person points at is the one picked: the bar runs its
// dimmer when it opens and again at the pick, and the second pass must not
// make the sub-menu anew under other ids; a changed list does.
std::vector<void *> g_pickedStations;
// Keeps the pointer without reading it. It leads into the station list, so it has to be read
// before the list is rebuilt.
void record_station_pick(int, int, void *data, int) { g_pickedStations.push_back(data); }

TEST_F(MenuStateTest, StationItemPickedAfterTheBarOpenedReachesItsStation) {
  ConnectionServices recording{};
  recording.Menu1TransferCx2_ConPreDefStation_Ethernet = record_station_pick;
  // Must be registered before the pick, which reaches the recorder through this table.
  ConnectionServices_Register(recording);
  g_pickedStations.clear();
  loadStations();
  open(3, 3);
  DimmerFunction(g_MenuHandle, 0);  // the person opens the bar
  const cvi::MenuBar *bar = cvi::find_menu_bar(g_MenuHandle);
  // A copy of the ids as they were when the bar opened. If the dimmer's second pass renumbered the
  // items, the pick below would use an id that no longer exists.
  const std::vector<int> shown = bar->menus.at(MenuState_SubMenuOf(565)).items;
  ASSERT_EQ(shown.size(), 2u);
  ASSERT_EQ(cvi_input_menu_pick(g_MenuHandle, shown[1]), 0);  // "Halle 2"
  cvi_test_run_until_idle();
  ASSERT_EQ(g_pickedStations.size(), 1u);
  // Index 1 is Halle 2. Read here, before the next useStations call replaces the list the pointer
  // leads into.
  EXPECT_EQ(*static_cast<std::int32_t *>(g_pickedStations[0]), 1);

  // The new station has a dotted address, so it belongs under 565, and Halle 2 must be gone from
  // there.
  useStations({{{"Halle 5", "10.0.0.5", ""}}});
  DimmerFunction(g_MenuHandle, 0);
  EXPECT_EQ(subMenu(565), (std::vector<std::string>{"Second generation by Ethernet ...", "Halle 5"}));
  // An empty table takes the recorder out again, so later tests do not reach it.
  ConnectionServices_Register(ConnectionServices{});
  DiscardMainPanel();
  MenuState_ResetForTests();
}

// Each row lists just the entries it checks. Rows one and three differ only in the version flag:
// without a match 577 turns from offered to dimmed, while 586, 591, 593, 581, 583 and 584 stay
// offered. Kind 1 offers 587 to 590, 594, 596 and 629, which kind 4 dims.
TEST_F(MenuStateTest, RecorderEntriesFollowTheConnection) {
  struct Case {
    int kind, versionMatch;
    std::vector<int> enabled, dimmedEntries;
  } cases[] = {
      {4, 1, {586, 591, 593, 577, 581, 583, 584}, {587, 588, 589, 590, 594, 596, 629}},
      {0, 1, {}, {581, 577, 583, 584, 586, 587, 588, 589, 590, 591, 593, 594, 596, 629}},
      {4, 0, {586, 591, 593, 581, 583, 584}, {577, 576, 587, 588}},  // another firmware version
      {1, 1, {586, 593, 594, 589, 587, 588, 577, 583, 584, 596, 629, 590, 591}, {}},
  };
  open(4, 4);
  for (const Case &c : cases) {
    connectAs(c.kind);
    Set_init_change_def(c.versionMatch);
    DimmerFunction(g_MenuHandle, 0);
    for (int entry : c.enabled) EXPECT_EQ(dimmed(entry), 0) << c.kind << " " << entry;
    for (int entry : c.dimmedEntries) EXPECT_EQ(dimmed(entry), 1) << c.kind << " " << entry;
  }
  // The recorder family reaches the calibration and status handlers.
  connectAs(4);
  DimmerFunction(g_MenuHandle, 0);
  void *data = nullptr;
  GetMenuBarAttribute(g_MenuHandle, 583, ATTR_CALLBACK_DATA, &data);
  ASSERT_NE(data, nullptr);
  // The entry's callback data points at an int holding the family the handler is to work for, here
  // 4, the same number as the connected kind.
  EXPECT_EQ(*static_cast<int *>(data), 4);
}

TEST_F(MenuStateTest, SettingsEditorEntryFollowsTheLaterOpenPanel) {
  const char *fixture = pq_joined_path(SHELL_TEST_DIR, "/panels_fixture.uir");
  enum { kEvaluation = 4, kSetting = 6 };
  struct Case {
    // The expected dimmed value of entry 13, so 0 means that it is offered.
    int first, second, entry13;
  } cases[] = {{kSetting, kEvaluation, 0}, {kEvaluation, kSetting, 1}};
  open(4, 4);
  for (const Case &c : cases) {
    int a = MyLoadPanel(0, fixture, c.first, 0), b = MyLoadPanel(0, fixture, c.second, 0);
    MyDisplayPanel(a, 0, 0, -1);
    // Loaded and displayed after a, so b is the later panel. With the evaluation as b entry 13 is
    // offered; with the setting as b it is dimmed.
    MyDisplayPanel(b, 0, 0, -1);
    DimmerFunction(g_MenuHandle, 0);
    EXPECT_EQ(dimmed(13), c.entry13) << c.first;
    EXPECT_EQ(dimmed(7), 1) << "an evaluation is open";
    EXPECT_EQ(dimmed(5), 0);
    // Both panels go before the next round, which also leaves nothing open for the checks after
    // the loop.
    MyDiscardPanel(a);
    MyDiscardPanel(b);
  }
  // Nothing open and no definition: nothing to save, no editor.
  DimmerFunction(g_MenuHandle, 0);
  EXPECT_EQ(dimmed(13), 1);
  EXPECT_EQ(dimmed(5), 1);
  EXPECT_EQ(dimmed(7), 0);
  EXPECT_EQ(dimmed(3), 0);
}

TEST_F(MenuStateTest, EvaluationEntriesFollowTheChooserAndTheMeasuringSystem) {
  open(4, 4);
  int chooser = NewPanel(0, "chooser", 0, 0, 200, 200), options = NewPanel(0, "options", 0, 0, 200, 200);
  // The controls are addressed by number further down, which relies on NewCtrl counting up from 1
  // on a fresh panel.
  for (int button = 1; button <= 13; button++) NewCtrl(chooser, CTRL_COMMAND_BUTTON, "", 0, 0);
  for (int control = 1; control <= 15; control++) NewCtrl(options, CTRL_CHECK_BOX, "", 0, 0);
  // The first element is the options panel's handle. The buttons keep the array's address, so it
  // must outlive the dimmer runs below.
  int record[4] = {options, 0, 0, 0};
  // Only these three buttons get a record. Entry 87 stays dimmed because the button it depends on
  // has none.
  for (int button : {13, 10, 2}) SetCtrlAttribute(chooser, button, ATTR_CALLBACK_DATA, static_cast<void *>(record));
  int flags[20] = {0};
  flags[2] = 1;   // harmonics
  flags[3] = 1;   // flicker
  flags[14] = 1;  // trigger records by their second flag
  Standins_SetEvaluationChooser(chooser, flags);
  SetCtrlAttribute(options, 7, ATTR_DIMMED, 1);
  struct Case {
    int system;
    bool upperHarmonics;
  } cases[] = {{1, false}, {2, true}};
  for (const Case &c : cases) {
    ServiceDoubles_SetMessystem(c.system);
    DimmerFunction(g_MenuHandle, 0);
    EXPECT_EQ(dimmed(18), 0);
    EXPECT_EQ(dimmed(20), 0);
    EXPECT_EQ(dimmed(55), 0);
    // Entry 86 is checked under system 2 alone; the remaining expectations hold for both systems.
    if (c.upperHarmonics) {
      EXPECT_EQ(dimmed(86), 0) << c.system;
    }
    EXPECT_EQ(dimmed(112), 0);
    EXPECT_EQ(dimmed(114), 0);
    EXPECT_EQ(dimmed(118), 1) << "follows the options panel's control 7";
    EXPECT_EQ(dimmed(323), 0);
    EXPECT_EQ(dimmed(130), 1) << "no flag";
    EXPECT_EQ(dimmed(87), 1) << "no record on its button";
  }
  // A dimmed button dims its entry whatever the flags say.
  SetCtrlAttribute(chooser, 13, ATTR_DIMMED, 1);
  // Entry 18 was offered in both rounds above and only button 13 has changed since, so the button
  // is what dims it now.
  DimmerFunction(g_MenuHandle, 0);
  EXPECT_EQ(dimmed(18), 1);
}

// The level-time entries name their variables: each is offered while the
// evaluation's info buffer holds it, as the evaluation's lookup finds it.
const void *g_lookedUpRecord = nullptr;
// Stands in for the evaluation's lookup: 3 means found, -1 not found. The match is exact, so the
// blank at the end of a name counts. The record is kept so that the test can see whose evaluation
// was asked.
int fake_lookup(const void *record, const char *name) {
  g_lookedUpRecord = record;
  const std::string wanted = name;
  return wanted == "Urms " || wanted == "maxIrms " ? 3 : -1;
}

TEST_F(MenuStateTest, VariableEntriesAskTheEvaluationsLookup) {
  open(4, 4);
  int chooser = NewPanel(0, "chooser", 0, 0, 200, 200);
  for (int button = 1; button <= 13; button++) NewCtrl(chooser, CTRL_COMMAND_BUTTON, "", 0, 0);
  int record[4] = {0, 0, 0, 0};
  // Button 9 carries this evaluation's record, and the same address must later arrive in the
  // lookup.
  SetCtrlAttribute(chooser, 9, ATTR_CALLBACK_DATA, static_cast<void *>(record));
  int flags[20] = {0};
  flags[4] = 1;  // level-time evaluation
  Standins_SetEvaluationChooser(chooser, flags);
  // Without the evaluation nothing is found.
  DimmerFunction(g_MenuHandle, 0);
  // Entry 130 needs the flag alone and is offered before any lookup is registered; 132 also needs
  // its variable to be found.
  EXPECT_EQ(dimmed(130), 0);
  EXPECT_EQ(dimmed(132), 1);
  // The present table is fetched and one member replaced, so the other services stay as they were.
  ShellServices services = ShellServices_Get();
  services.GetInfoBufferFromEvaluationName = fake_lookup;
  ShellServices_Register(services);
  DimmerFunction(g_MenuHandle, 0);
  EXPECT_EQ(g_lookedUpRecord, static_cast<const void *>(record));
  EXPECT_EQ(dimmed(132), 0);
  // 136 and 176 ask for names the fake does not know and stay dimmed, while 132 and 164 change
  // over.
  EXPECT_EQ(dimmed(136), 1);
  EXPECT_EQ(dimmed(164), 0);
  EXPECT_EQ(dimmed(176), 1);
}

TEST_F(MenuStateTest, GraphMenuPressesTheToolPanelsButtons) {
  open(4, 4);
  // Handle 0 means there is no tool panel, and every graph entry listed below is dimmed.
  Standins_SetGraphToolPanel(0);
  DimmerFunction(g_MenuHandle, 0);
  for (int entry : {543, 544, 545, 547, 548, 549, 550, 551, 552, 554, 555, 556})
    EXPECT_EQ(dimmed(entry), 1) << "no graph is open: " << entry;
  int tools = NewPanel(0, "tools", 0, 0, 100, 400);
  for (int control = 1; control <= 21; control++) NewCtrl(tools, CTRL_TOGGLE_BUTTON, "", 0, 0);
  Standins_SetGraphToolPanel(tools);
  DimmerFunction(g_MenuHandle, 0);
  // A new panel stays hidden until it is displayed, and a hidden tool panel counts the same as
  // none.
  EXPECT_EQ(dimmed(547), 1) << "the tool panel is hidden";
  DisplayPanel(tools);
  // Control 5 belongs to entry 544, so that entry alone is dimmed while 543 and 547 stay offered.
  SetCtrlAttribute(tools, 5, ATTR_DIMMED, 1);
  DimmerFunction(g_MenuHandle, 0);
  EXPECT_EQ(dimmed(544), 1) << "zoom out follows its button";
  EXPECT_EQ(dimmed(543), 0);
  EXPECT_EQ(dimmed(547), 0);
  cvi_input_menu_pick(g_MenuHandle, 547);
  cvi_test_run_until_idle();
  int value = 0;
  GetCtrlVal(tools, 9, &value);
  EXPECT_EQ(value, 1) << "the relative-time switch was toggled first";
  // Tool panel, control 9 and a final 1 are what the handler received. It ran after the switch had
  // changed, as a click on the button itself would have it.
  EXPECT_EQ(Standins_PanelCalls().back(), "zeit_abs_rel " + std::to_string(tools) + " 9 1");
  cvi_input_menu_pick(g_MenuHandle, 543);
  cvi_test_run_until_idle();
  EXPECT_EQ(Standins_PanelCalls().back(), "ZoomIn " + std::to_string(tools) + " 4 1");
}

TEST_F(MenuStateTest, ConnectionMarksByLinkAndGenerationCode) {
  const std::vector<int> markable = {571, 572, 573, 574, 558, 560, 561, 562, 563, 565, 567, 568};
  struct Case {
    int configuredType, activeType, link, code;
    std::vector<int> checked;
    int connectedDevice;
  };
  // Code 569 marks just the link's item and takes the device from the active type. Codes 558 and
  // 563 mark their own entry as well, and give device 1 and 4. The link chooses the item: under
  // 558, link 1 gives 560 and link 2 gives 561; under 563, link 3 gives 568. A link or code that
  // fits nothing leaves no marks and device 0.
  const Case cases[] = {
      {1, 2, 1, 569, {571}, 2},  // the selection sub-menu: the code follows the active type
      {1, 1, 1, 569, {571}, 1},
      {1, 1, 3, 569, {573}, 1},
      {3, 4, 2, 558, {558, 561}, 1},
      {3, 4, 1, 558, {558, 560}, 1},
      {3, 4, 3, 563, {563, 568}, 4},
      {3, 4, 1, 563, {563, 565}, 4},
      {1, 2, 4, -1, {574}, 0},  // a local drive (its item is offered with active type 2)
      {3, 4, 0, 563, {}, 0},    // no link clears every mark
      {3, 4, 5, 563, {}, 0},
      {3, 4, 1, 600, {}, 0},    // an unknown code marks nothing
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("link " + std::to_string(c.link) + " code " + std::to_string(c.code));
    open(c.configuredType, c.activeType);
    DimmerFunction(g_MenuHandle, 0);  // the entries of other program types gone
    // Every mark is set beforehand, so one that the call fails to clear shows up in the result.
    // Entries this program type lacks are passed over by the status check below.
    for (int item : markable) SetMenuBarAttribute(g_MenuHandle, item, ATTR_CHECKED, 1);  // an earlier connection
    // No case expects 6, so a device that was left unwritten is noticed.
    Set_ConnectedDevice(6);
    Set_AttrChecked_Menu1Transfer(c.link, c.code);
    std::vector<int> checked;
    for (int item : markable) {
      int value = 0;
      if (GetMenuBarAttribute(g_MenuHandle, item, ATTR_CHECKED, &value) >= 0 && value) checked.push_back(item);
    }
    // The markable items are not in numeric order, so both lists are sorted before they are
    // compared.
    std::sort(checked.begin(), checked.end());
    std::vector<int> expected = c.checked;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(checked, expected);
    EXPECT_EQ(Get_ConnectedDevice(), c.connectedDevice);
  }
}

}  // namespace
