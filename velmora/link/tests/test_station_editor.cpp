// The station editor against the run-time's test driver: the table, the
// selection rules of New, Change and Delete, OK and Cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "link/station_editor.h"
#include "link_fixture.h"
#include "shell/messages.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

namespace {

// Runs the station editor through its own callbacks and reads back the table, the entry fields and
// the station list. open() has to come first: it writes a station file, loads it into
// g_StationList and stores the panel the other helpers use. New, Change and Delete alter the list
// in memory at once; OK writes it to the file, and Cancel loads it from there again. Table rows
// count from 1 and list entries from 0, so row r shows Stations[r - 1].
class StationEditorTest : public LinkTest {
 protected:
  // The file must be loaded before the panel opens, because the table is filled from the list. A
  // failed ASSERT here leaves only this helper, not the test that called it.
  void open(int stations) {
    writeStations(stationSections(stations));
    ASSERT_EQ(InitStations(), 0);
    panel_ = Panel_EditStation();
    ASSERT_GT(panel_, 0);
  }
  std::vector<std::string> tableNames() {
    int rows = 0;
    GetNumTableRows(panel_, kEditStationTable, &rows);
    std::vector<std::string> names;
    for (int r = 1; r <= rows; r++) {
      // A cell is given as column, then row; column 1 holds the name.
      char text[80] = "";
      GetTableCellVal(panel_, kEditStationTable, MakePoint(1, r), text);
      names.push_back(text);
    }
    return names;
  }
  std::vector<std::string> listNames() {
    std::vector<std::string> names;
    for (int i = 0; i < g_StationList->Count; i++) {
      // Checks on the way that each station's stored index matches its position, which a deletion
      // in the middle has to restore.
      EXPECT_EQ(g_StationList->Stations[i]->ListIndex, i);
      // The blank in front matches the table's text, so both name lists can be compared with the
      // same expectation.
      names.push_back(std::string(" ") + g_StationList->Stations[i]->Name);
    }
    return names;
  }
  int selected() {
    Rect selection{};
    GetTableSelection(panel_, kEditStationTable, &selection);
    return selection.top;
  }
  std::string field(int control) {
    char text[80] = "";
    GetCtrlVal(panel_, control, text);
    return text;
  }
  void select(int row) {
    // One row high, from column 1 to the right edge: the whole row is selected.
    SetTableSelection(panel_, kEditStationTable, MakeRect(row, 1, 1, VAL_TO_EDGE));
  }
  // Calls the button's callback directly with a commit event, so the effect is there on return
  // without running the event loop.
  void press(int (*button)(int, int, int, void *, int, int)) { button(panel_, 0, EVENT_COMMIT, nullptr, 0, 0); }
  // Sets all four fields, since they otherwise still hold the selected station's values and New or
  // Change would take those over.
  void fill(const char *name, const char *serial, const char *address, const char *modem) {
    SetCtrlVal(panel_, kEditStationName, name);
    SetCtrlVal(panel_, kEditStationSerial, serial);
    SetCtrlVal(panel_, kEditStationTcpIp, address);
    SetCtrlVal(panel_, kEditStationModem, modem);
  }
  int panel_ = 0;
};

TEST_F(StationEditorTest, OpensWithTheTableAndTheFirstStationSelected) {
  open(3);
  EXPECT_EQ(tableNames(), (std::vector<std::string>{" Station0", " Station1", " Station2"}));
  EXPECT_EQ(selected(), 1);
  EXPECT_EQ(field(kEditStationName), "Station0");
  EXPECT_EQ(field(kEditStationTcpIp), "10.0.0.1");
  int colour = 0;
  GetTableCellAttribute(panel_, kEditStationTable, MakePoint(4, 1), ATTR_TEXT_BGCOLOR, &colour);
  // The selected row has its own background colour; the row below it stays white.
  EXPECT_EQ(colour, 0xFFFFC0);
  GetTableCellAttribute(panel_, kEditStationTable, MakePoint(4, 2), ATTR_TEXT_BGCOLOR, &colour);
  EXPECT_EQ(colour, 0xFFFFFF);
  int width = 0, w[4] = {0};
  GetCtrlAttribute(panel_, kEditStationTable, ATTR_WIDTH, &width);
  for (int c = 1; c <= 4; c++) GetTableColumnAttribute(panel_, kEditStationTable, c, ATTR_COLUMN_WIDTH, &w[c - 1]);
  EXPECT_EQ(w[0], width * 40 / 100);
  EXPECT_EQ(w[1], width * 17 / 100);
  EXPECT_EQ(w[2], width * 20 / 100);
  // The fourth column takes what is left, including the parts lost in the integer divisions. A
  // width of 555 would give 222, 94, 111 and 128.
  EXPECT_EQ(w[0] + w[1] + w[2] + w[3], width);
  int length = 0;
  GetCtrlAttribute(panel_, kEditStationName, ATTR_MAX_ENTRY_LENGTH, &length);
  EXPECT_EQ(length, 50);
  GetCtrlAttribute(panel_, kEditStationModem, ATTR_MAX_ENTRY_LENGTH, &length);
  EXPECT_EQ(length, 20);
}

// After the last row is deleted the selection moves up to the new last row. After a middle row is
// deleted the row number stays and now shows the station that moved up. With no station left the
// fields are emptied.
TEST_F(StationEditorTest, DeleteKeepsTheSelectionOnTheRowThatStays) {
  const struct {
    const char *what;
    int stations, row;
    std::vector<std::string> left;
    int selectedAfter;
    std::string fieldAfter;
  } cases[] = {
      {"the last of three", 3, 3, {" Station0", " Station1"}, 2, "Station1"},
      {"the middle of three", 3, 2, {" Station0", " Station2"}, 2, "Station2"},
      {"the only station", 1, 1, {}, 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    open(c.stations);
    select(c.row);
    press(EditStations_Delete);
    EXPECT_EQ(tableNames(), c.left);
    EXPECT_EQ(listNames(), c.left);
    // An empty table has no row to be selected, so only the fields are checked then.
    if (c.selectedAfter) {
      EXPECT_EQ(selected(), c.selectedAfter);
    }
    EXPECT_EQ(field(kEditStationName), c.fieldAfter);
    // Closes the panel and drops the deletion, so the next case can open its own.
    press(EditStations_Cancel);
  }
}

TEST_F(StationEditorTest, NewAndChangeNameStationsByTheirIndexWhenTheNameIsEmpty) {
  open(2);
  fill("", " K9 ", "10.1.1.1", "");
  press(EditStations_New);
  // The third name is made from the index 2, as "Station 2" with a blank inside, unlike the
  // "Station0" form from the file.
  EXPECT_EQ(listNames(), (std::vector<std::string>{" Station0", " Station1", " Station 2"}));
  // The blanks around the serial number are removed before it is stored.
  EXPECT_STREQ(g_StationList->Stations[2]->SerialNumber, "K9");
  EXPECT_EQ(selected(), 3);

  fill("   ", "", "", "");
  press(EditStations_New);
  // New replaces only an empty name; three blanks count as a name and are kept.
  EXPECT_STREQ(g_StationList->Stations[3]->Name, "   ");

  select(2);
  fill("   ", " S ", "10.2.2.2", "0815");
  press(EditStations_Change);
  // Change treats the same three blanks as empty and names the station by its index: row 2 is
  // index 1.
  EXPECT_STREQ(g_StationList->Stations[1]->Name, "Station 1");
  EXPECT_STREQ(g_StationList->Stations[1]->TcpIpAddress, "10.2.2.2");
  EXPECT_STREQ(g_StationList->Stations[1]->SerialNumber, "S");
  EXPECT_EQ(selected(), 2);
  EXPECT_EQ(tableNames()[1], " Station 1");
}

TEST_F(StationEditorTest, AMalformedAddressBlocksNewAndChange) {
  open(1);
  for (auto button : {EditStations_New, EditStations_Change}) {
    // Both buttons run in one test, so earlier popups are cleared for the count of one to hold for
    // this press.
    cvi_test_clear_popups();
    // 300 does not fit in one part of an address, which ends at 255.
    fill("X", "", "10.1.300.1", "");
    press(button);
    EXPECT_EQ(g_StationList->Count, 1);
    EXPECT_STREQ(g_StationList->Stations[0]->Name, "Station0");
    auto popups = cvi_test_popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, LRST(50.007f));
    EXPECT_EQ(popups[0].message, LRST(50.008f));
    // The refused entry stays in the field, where it can be corrected.
    EXPECT_EQ(field(kEditStationTcpIp), "10.1.300.1");
  }
}

TEST_F(StationEditorTest, TheHundredAndFirstStationIsRefused) {
  // 100 stations fill the list, so the next New meets the limit.
  open(100);
  fill("One more", "", "", "");
  press(EditStations_New);
  EXPECT_EQ(g_StationList->Count, 100);
  EXPECT_EQ(tableNames().size(), 100u);
  auto popups = cvi_test_popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].message, LRST(50.032f));
  FoundDevice found{};
  std::snprintf(found.Name, sizeof found.Name, "K1");
  std::snprintf(found.Address, sizeof found.Address, "10.5.5.5");
  // Inserting a device found by the search meets the same limit and returns 0, with the count
  // unchanged.
  EXPECT_EQ(EditStations_InsertFoundInTable(&found), 0);
  EXPECT_EQ(g_StationList->Count, 100);
  // The total over both refusals.
  EXPECT_EQ(cvi_test_beeps(), 2);
}

TEST_F(StationEditorTest, OkWritesTheFileAndCancelRestoresIt) {
  open(2);
  fill("Added", "", "", "");
  press(EditStations_New);
  press(EditStations_Cancel);
  EXPECT_EQ(g_StationList->Count, 2);

  // Opened again without writing a new station file, so the editor works on what Cancel restored.
  panel_ = Panel_EditStation();
  SetCtrlVal(panel_, kEditStationBroadcast, "192.168.7.255");
  fill("Added", "", "", "");
  press(EditStations_New);
  press(EditStations_OK);
  EXPECT_EQ(cvi_test_find_panel("STATIONS"), 0);
  // Reads the file anew, so the third station must come from what OK wrote and not from memory.
  ASSERT_EQ(InitStations(), 0);
  EXPECT_EQ(g_StationList->Count, 3);
  EXPECT_STREQ(g_StationList->Stations[2]->Name, "Added");
  char broadcast[64] = "";
  // The broadcast address is kept in the application's ini file, apart from the stations.
  ReadAppIniFile("PROGRAM", "BroadCastAddress", broadcast, "", 0);
  EXPECT_STREQ(broadcast, "192.168.7.255");
}

TEST_F(StationEditorTest, ADeletedActiveStationStaysReadableUntilTheListIsRebuilt) {
  open(2);
  ASSERT_EQ(SetStationAttr(1, 0, 3, 0), 0);
  // The address given here is what get_device must still return after the deletion below.
  SetDirectDevice(4, "\\\\10.0.0.2\\komm", "SN1", "10.0.0.2", 1, "1.0");
  select(2);
  press(EditStations_Delete);
  // The entry has left the list, yet the active device still refers to it. Its data must therefore
  // stay valid until the rebuild and cannot be released by Delete.
  ASSERT_EQ(g_StationList->Count, 1);
  char address[64] = "";
  int kind = 0;
  get_device(0, &kind, address, nullptr);
  EXPECT_STREQ(address, "\\\\10.0.0.2\\komm");
  EXPECT_EQ(kind, 4);
  press(EditStations_Cancel);  // rebuilds the list
  get_device(0, &kind, address, nullptr);
  EXPECT_STREQ(address, "");
}

TEST_F(StationEditorTest, FirstGenerationTypesHideTheNetworkFieldsAndKeepTheBroadcastSetting) {
  WriteAppIniFile("PROGRAM", "BroadCastAddress", "10.255.255.255", 0);
  // Set before open(), because the panel decides on its visible fields while it is built.
  SetProgrammType(1);
  open(1);
  for (int control : {kEditStationTcpIp, kEditStationBroadcast, kEditStationSearch}) {
    int visible = 1;
    GetCtrlAttribute(panel_, control, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 0) << control;
  }
  EXPECT_EQ(tableNames().size(), 1u);
  // With the broadcast field hidden, OK must leave the ini entry alone instead of writing the
  // field's content over it.
  press(EditStations_OK);
  char broadcast[64] = "";
  ReadAppIniFile("PROGRAM", "BroadCastAddress", broadcast, "", 0);
  EXPECT_STREQ(broadcast, "10.255.255.255");
}

TEST_F(StationEditorTest, FieldFiltersAndArrowKeys) {
  open(3);
  // Ctrl+A is no typed character: it passes each filter and selects the
  // field's text, which the next character replaces.
  const struct {
    int control;
    const char *typed;
    const char *kept;
    const char *over;
  } cases[] = {
      {kEditStationSerial, "K2-a_b c", "K2a_bc", "Z"},
      {kEditStationModem, "0(89)-12", "08912", "7"},
      {kEditStationTcpIp, "10.a.1,2", "10..12", "9"},
      {kEditStationName, "A b-c", "A b-c", "N"},
  };
  for (const auto &c : cases) {
    SetCtrlVal(panel_, c.control, "");
    SetActiveCtrl(panel_, c.control);
    cvi_input_type(panel_, c.typed);
    // Typed keys are queued; the field may be read only after the events have run.
    cvi_test_run_until_idle();
    EXPECT_EQ(field(c.control), c.kept);
    cvi_input_key(panel_, VAL_MENUKEY_MODIFIER | 'A');
    cvi_input_type(panel_, c.over);
    cvi_test_run_until_idle();
    EXPECT_EQ(field(c.control), c.over) << "typed over " << c.kept << " after Ctrl+A";
  }
  SetActiveCtrl(panel_, kEditStationSerial);
  cvi_input_key(panel_, VAL_ENTER_VKEY);
  cvi_test_run_until_idle();
  // Enter moves the focus on from the field.
  EXPECT_NE(GetActiveCtrl(panel_), kEditStationSerial);

  select(1);
  // Up on the first row stays there, and the third Down below stays on row 3: the selection does
  // not wrap round.
  EditStations_PanelCallBack(panel_, EVENT_KEYPRESS, nullptr, VAL_UP_ARROW_VKEY, 0);
  EXPECT_EQ(selected(), 1);
  for (int i = 0; i < 3; i++) EditStations_PanelCallBack(panel_, EVENT_KEYPRESS, nullptr, VAL_DOWN_ARROW_VKEY, 0);
  EXPECT_EQ(selected(), 3);
  EXPECT_EQ(field(kEditStationName), "Station2");
}

TEST_F(StationEditorTest, AClickOnACellSelectsItsRow) {
  open(3);
  int top = 0, left = 0, height = 0, width = 0;
  GetCtrlBoundingRect(panel_, kEditStationTable, &top, &left, &height, &width);
  // A point inside the third row, found through the run-time's own geometry.
  int y = -1, x = left + width / 4;
  // Goes down one pixel at a time and stops at the first one that belongs to row 3, so the test
  // does not depend on row or header heights.
  for (int probe = top; probe < top + height && y < 0; probe++) {
    Point cell{};
    if (GetTableCellFromPoint(panel_, kEditStationTable, MakePoint(x, probe), &cell) >= 0 && cell.y == 3) y = probe;
  }
  ASSERT_GE(y, 0);
  // The click takes y before x, the reverse of MakePoint.
  cvi_input_click(panel_, kEditStationTable, y, x);
  cvi_test_run_until_idle();
  EXPECT_EQ(selected(), 3);
  EXPECT_EQ(field(kEditStationName), "Station2");
  int colour = 0;
  GetTableCellAttribute(panel_, kEditStationTable, MakePoint(1, 3), ATTR_TEXT_BGCOLOR, &colour);
  EXPECT_EQ(colour, 0xFFFFC0);
  // The first row, selected when the panel opened, must lose its colour again.
  GetTableCellAttribute(panel_, kEditStationTable, MakePoint(1, 1), ATTR_TEXT_BGCOLOR, &colour);
  EXPECT_EQ(colour, 0xFFFFFF);
}

}  // namespace
