// The device search against a fake responder on 127.0.0.1:30000: the query
// byte for byte, the result table, the station editor's merge and the
// reachability test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "fake_responder.h"
#include "link/device_search.h"
#include "link/search_dialog.h"
#include "link/station_editor.h"
#include "link_fixture.h"
#include "shell/messages.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

namespace {

// The query as the recorders' service expects it, with its NUL.
const std::string kQuery = std::string(
    "<?xml version=\"1.0\"?>\n\n<command_set>\n  <description>Get name of device for network poll</description>\n"
    "  <command type=\"get_device_name\">\n    <description>Get device name</description>\n  </command>\n"
    "</command_set>") + std::string(1, '\0');

std::string loopback(int n) { return "127.0." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 2); }

// The helpers read the tables through the run-time's own calls, so the tests see what a user
// would. Rows and columns count from 1, and a point takes the column first.
class DeviceSearchTest : public LinkTest {
 protected:
  std::string cell(int panel, int table, int column, int row) {
    char text[128] = "";
    GetTableCellVal(panel, table, MakePoint(column, row), text);
    return text;
  }
  int rows(int panel, int table) {
    int n = 0;
    GetNumTableRows(panel, table, &n);
    return n;
  }
  int background(int panel, int table, int column, int row) {
    // Stays -1 if the attribute cannot be read, which matches none of the colours expected in the
    // tests.
    int colour = -1;
    GetTableCellAttribute(panel, table, MakePoint(column, row), ATTR_TEXT_BGCOLOR, &colour);
    return colour;
  }
  // A point inside a row of the table, found through the run-time's own geometry.
  bool pointInRow(int panel, int table, int row, int *y, int *x) {
    int top = 0, left = 0, height = 0, width = 0;
    GetCtrlBoundingRect(panel, table, &top, &left, &height, &width);
    *x = left + width / 4;
    // Walks down pixel by pixel, a quarter of the width in from the left, until the run-time
    // reports the wanted row. A row that is not visible gives false and leaves *y untouched.
    for (int probe = top; probe < top + height; probe++) {
      Point cell{};
      if (GetTableCellFromPoint(panel, table, MakePoint(*x, probe), &cell) >= 0 && cell.y == row) {
        *y = probe;
        return true;
      }
    }
    return false;
  }
  // Opens the search dialog and searches behind 127.0.0.1.
  int searchInDialog() {
    int panel = Panel_Search_IP_Addresses();
    EXPECT_GT(panel, 0);
    SetCtrlVal(panel, kSearchAddress, "127.0.0.1");
    // Calls the button's callback directly. The search has finished all its passes when this
    // returns, so the tests can read the table at once.
    Search_IP_Search(panel, kSearchButton, EVENT_COMMIT, nullptr, 0, 0);
    return panel;
  }
};

TEST_F(DeviceSearchTest, DialogListsEachDeviceOnceInNameOrderWithTheNewestRowHighlighted) {
  // The argument is the number of the query, counted from 0. Mike answers each of the three passes
  // and Alpha the last two, which makes the replies repeat, yet each device may take only one row.
  FakeResponder responder([](int query) {
    std::vector<FakeReply> replies = {{"127.0.0.2", device_reply("Mike")}};
    if (query >= 1) replies.push_back({"127.0.0.3", device_reply("Alpha")});
    if (query >= 2) {
      replies.push_back({"127.0.0.4", device_reply("ABCDEFGHIJKLMNOPQRSTUVWXYZ")});  // 26 characters
      replies.push_back({"127.0.0.5", "<command_set><name>half"});              // no complete name element
    }
    return replies;
  });
  // Without a working responder the search would only run into its time-outs and fail further down
  // for an unclear reason.
  ASSERT_TRUE(responder.ready());
  int panel = searchInDialog();

  auto queries = responder.queries();
  ASSERT_EQ(queries.size(), 3u);
  for (const std::string &q : queries) EXPECT_EQ(q, kQuery);

  // Name order, byte-wise: the empty name first, then the cut long name.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {" ", " 127.0.0.5"}, {" ABCDEFGHIJKLMNOPQRST", " 127.0.0.4"}, {" Alpha", " 127.0.0.3"}, {" Mike", " 127.0.0.2"}};
  ASSERT_EQ(rows(panel, kSearchTable), 4);
  for (int r = 1; r <= 4; r++) {
    EXPECT_EQ(cell(panel, kSearchTable, 1, r), expected[r - 1].first) << r;
    EXPECT_EQ(cell(panel, kSearchTable, 2, r), expected[r - 1].second) << r;
  }
  // The newest row (the last reply of the last pass) is selected and coloured.
  Rect selection{};
  GetTableSelection(panel, kSearchTable, &selection);
  EXPECT_EQ(selection.top, 1);
  EXPECT_EQ(background(panel, kSearchTable, 1, 1), 0xFFFFC0);
  EXPECT_EQ(background(panel, kSearchTable, 2, 1), 0xFFFFC0);
  EXPECT_EQ(background(panel, kSearchTable, 1, 2), 0xFFFFFF);
  int dimmed = -1;
  GetCtrlAttribute(panel, kSearchConnect, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 0);

  // Connect hands the trimmed name and address of the active row on.
  SetTableSelection(panel, kSearchTable, MakeRect(3, 1, 1, VAL_TO_EDGE));
  Search_IP_Connect(panel, kSearchConnect, EVENT_COMMIT, nullptr, 0, 0);
  auto calls = Standins_LinkCalls();
  // Keeps the index of the last call but one from wrapping around when too few calls were
  // recorded.
  ASSERT_GE(calls.size(), 2u);
  // Name and address must be handed over before the confirmation that follows. The blanks in front
  // of the cell texts are gone.
  EXPECT_EQ(calls[calls.size() - 2], "TransferEthernetPopupPanel 563 [Alpha] [127.0.0.3] 1");
  EXPECT_EQ(calls.back(), "EtherNet_OK " + std::to_string(EVENT_COMMIT) + " 563");
  // Connecting also closes the dialog and gives up the result list.
  EXPECT_EQ(cvi_test_find_panel("SEARCH_IP"), 0);
  EXPECT_EQ(m_IpAdrSearchResult, nullptr);
}

TEST_F(DeviceSearchTest, ADoubleClickConnectsOrWithDirectConnectionSearchesBehindTheRowsAddress) {
  FakeResponder responder([](int) {
    // Mike answers from the searched address itself, so a search behind its row reaches the responder again.
    return std::vector<FakeReply>{{"127.0.0.1", device_reply("Mike")}, {"127.0.0.3", device_reply("Alpha")}};
  });
  ASSERT_TRUE(responder.ready());
  int panel = searchInDialog();
  ASSERT_EQ(rows(panel, kSearchTable), 2);
  int y = -1, x = -1;

  // Direct connection checked: a click takes the row's address into the
  // address field, a double click searches behind it.
  SetCtrlVal(panel, kSearchDirect, 1);
  ASSERT_TRUE(pointInRow(panel, kSearchTable, 2, &y, &x));
  cvi_input_click(panel, kSearchTable, y, x);
  // Clicks made through the input functions take effect only when the run-time handles its events,
  // so the queue has to run empty before anything is checked.
  cvi_test_run_until_idle();
  char address[64] = "";
  GetCtrlVal(panel, kSearchAddress, address);
  EXPECT_STREQ(address, "127.0.0.1");  // "Mike" sorts after "Alpha"
  EXPECT_EQ(background(panel, kSearchTable, 1, 2), 0xFFFFC0);
  EXPECT_EQ(background(panel, kSearchTable, 1, 1), 0xFFFFFF);
  // Still the three queries of the first search: a single click only fills the address field.
  EXPECT_EQ(responder.queries().size(), 3u);
  EXPECT_TRUE(Standins_LinkCalls().empty());

  // The field is emptied so that the double click has to take the address from the row; a search
  // with the old field content would otherwise look the same.
  SetCtrlVal(panel, kSearchAddress, "");
  cvi_input_double_click(panel, kSearchTable, y, x);
  cvi_test_run_until_idle();
  EXPECT_EQ(responder.queries().size(), 6u);  // searched again, three passes
  EXPECT_TRUE(Standins_LinkCalls().empty());  // and did not connect
  EXPECT_EQ(cvi_test_find_panel("SEARCH_IP"), panel);

  // Unchecked: a double click connects to the clicked row and closes the dialog.
  SetCtrlVal(panel, kSearchDirect, 0);
  // Row 1 is Alpha, so the point found for row 2 is no longer of use.
  ASSERT_TRUE(pointInRow(panel, kSearchTable, 1, &y, &x));
  cvi_input_double_click(panel, kSearchTable, y, x);
  cvi_test_run_until_idle();
  auto calls = Standins_LinkCalls();
  // Exactly two calls also shows that none of the earlier clicks connected.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "TransferEthernetPopupPanel 563 [Alpha] [127.0.0.3] 1");
  EXPECT_EQ(calls[1], "EtherNet_OK " + std::to_string(EVENT_COMMIT) + " 563");
  EXPECT_EQ(cvi_test_find_panel("SEARCH_IP"), 0);
  EXPECT_EQ(responder.queries().size(), 6u);
}

TEST_F(DeviceSearchTest, AtMostHundredDevicesAreCollected) {
  FakeResponder responder([](int) {
    std::vector<FakeReply> replies;
    // The names run from R1000 to R1119. With four digits throughout, byte order and number order
    // agree.
    for (int i = 0; i < 120; i++) replies.push_back({loopback(i), device_reply("R" + std::to_string(1000 + i))});
    return replies;
  });
  ASSERT_TRUE(responder.ready());
  int count = -1;
  FoundDevice *found = nullptr;
  // The last argument 0 only collects the devices; the editor tests pass 1 to have them merged
  // into the station list.
  ASSERT_EQ(IP_Addresse_Suchen("127.0.0.1", &count, &found, 0), 0);
  EXPECT_EQ(count, 100);
  ASSERT_NE(found, nullptr);
  // Strictly ascending names prove the order and also that the repeated replies of later passes
  // added no device twice.
  for (int i = 0; i < 100; i++) {
    EXPECT_EQ(found[i].Name[0], 'R');
    if (i > 0) {
      EXPECT_LT(std::strcmp(found[i - 1].Name, found[i].Name), 0);
    }
  }
  // The array belongs to the caller.
  std::free(found);
}

TEST_F(DeviceSearchTest, ASilentNetworkEndsAfterThreeTimeoutsWithTheNotFoundMessage) {
  FakeResponder responder([](int) { return std::vector<FakeReply>{}; });
  ASSERT_TRUE(responder.ready());
  int count = -1;
  FoundDevice *found = nullptr;
  auto start = std::chrono::steady_clock::now();
  // Finding nobody is no error: the result is still 0, and the count and the popup tell the
  // outcome.
  ASSERT_EQ(IP_Addresse_Suchen("127.0.0.1", &count, &found, 0), 0);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Three times 500 ms is 1.5 seconds; the bound leaves a little room for timers that fire early.
  EXPECT_GE(seconds, 1.4);  // three receive time-outs of 500 ms
  EXPECT_EQ(count, 0);
  EXPECT_EQ(responder.queries().size(), 3u);
  auto popups = cvi_test_popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].title, LRST(47.168f));
  EXPECT_EQ(popups[0].message, LRST(47.169f));
  EXPECT_EQ(cvi_test_beeps(), 1);
  std::free(found);
}

TEST_F(DeviceSearchTest, DirectConnectionSaveAndTheBroadcastField) {
  // Has to be stored before the dialog opens, as the test expects this address back after the
  // direct connection is switched off.
  WriteAppIniFile("PROGRAM", "BroadCastAddress", "10.1.15.255", 0);
  int panel = Panel_Search_IP_Addresses();
  ASSERT_GT(panel, 0);
  char address[64] = "";
  int mode = -1;
  SetCtrlVal(panel, kSearchDirect, 1);
  Search_IP_DirectConnection(panel, kSearchDirect, EVENT_COMMIT, nullptr, 0, 0);
  GetCtrlVal(panel, kSearchAddress, address);
  GetCtrlAttribute(panel, kSearchAddress, ATTR_CTRL_MODE, &mode);
  EXPECT_STREQ(address, "169.254.255.255");
  EXPECT_EQ(mode, VAL_INDICATOR);
  SetCtrlVal(panel, kSearchDirect, 0);
  Search_IP_DirectConnection(panel, kSearchDirect, EVENT_COMMIT, nullptr, 0, 0);
  GetCtrlVal(panel, kSearchAddress, address);
  GetCtrlAttribute(panel, kSearchAddress, ATTR_CTRL_MODE, &mode);
  EXPECT_STREQ(address, "10.1.15.255");
  // Unchecking brings back the stored address and makes the field editable again.
  EXPECT_EQ(mode, VAL_HOT);

  // A malformed address dims the search button and is not stored.
  int dimmed = -1;
  SetCtrlVal(panel, kSearchAddress, "10.1.15");
  Search_BroadCastAddress(panel, kSearchAddress, EVENT_VAL_CHANGED, nullptr, 0, 0);
  GetCtrlAttribute(panel, kSearchButton, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);

  // Save appends every found device to the station editor.
  writeStations("");
  // The empty station file has to be loaded first, so that the count of 2 below comes from the
  // save alone.
  ASSERT_EQ(InitStations(), 0);
  // The results are filled in by hand in place of a search. They come from the heap because
  // closing the dialog gives the list up.
  m_IpAdrSearchResult = static_cast<FoundDevice *>(std::calloc(kSearchSlots, sizeof(FoundDevice)));
  // An Index of -1 marks an unused slot, so only the first two entries may reach the editor.
  for (int i = 0; i < kSearchSlots; i++) m_IpAdrSearchResult[i].Index = i < 2 ? i : -1;
  std::snprintf(m_IpAdrSearchResult[0].Name, 24, "K2-A");
  std::snprintf(m_IpAdrSearchResult[0].Address, 16, "10.0.0.1");
  std::snprintf(m_IpAdrSearchResult[1].Name, 24, "K2-B");
  std::snprintf(m_IpAdrSearchResult[1].Address, 16, "10.0.0.2");
  Search_IP_Save(panel, kSearchSave, EVENT_COMMIT, nullptr, 0, 0);
  ASSERT_EQ(g_StationList->Count, 2);
  EXPECT_STREQ(g_StationList->Stations[1]->SerialNumber, "K2-B");
  int editor = cvi_test_find_panel("STATIONS");
  ASSERT_GT(editor, 0);
  // Leaves the editor without keeping the two stations, before the dialog underneath is closed.
  EditStations_Cancel(editor, kEditStationCancel, EVENT_COMMIT, nullptr, 0, 0);

  Search_IP_Close(panel, kSearchClose, EVENT_COMMIT, nullptr, 0, 0);
  char stored[64] = "";
  ReadAppIniFile("PROGRAM", "BroadCastAddress", stored, "", 0);
  // The field still held the incomplete "10.1.15" at closing, so the earlier address must remain
  // in the ini file.
  EXPECT_STREQ(stored, "10.1.15.255");
  EXPECT_EQ(m_IpAdrSearchResult, nullptr);
}

class EditorSearchTest : public DeviceSearchTest {
 protected:
  void SetUp() override {
    DeviceSearchTest::SetUp();
    // One known station whose address differs from what the responders report. The list must be
    // loaded before the editor panel opens on it.
    writeStations("[A]\nStationName = \"Plant\"\nSerialNumber = \"K2-0001\"\nTcpIpAddress = \"10.9.9.9\"\n");
    ASSERT_EQ(InitStations(), 0);
    editor_ = Panel_EditStation();
    ASSERT_GT(editor_, 0);
  }
  void search() {
    int count = 0;
    FoundDevice *found = nullptr;
    // The result and the count are ignored, since what matters is the change in the editor's list.
    IP_Addresse_Suchen("127.0.0.1", &count, &found, 1);
    std::free(found);
  }
  int editor_ = 0;
};

TEST_F(EditorSearchTest, AKnownNameAtAnotherAddressIsAskedAboutAndANewDeviceIsAppendedInBlue) {
  // The first device has the stored serial number at another address, the second is unknown.
  FakeResponder responder([](int) {
    return std::vector<FakeReply>{{"127.0.0.2", device_reply("K2-0001")}, {"127.0.0.3", device_reply("K2-0002")}};
  });
  ASSERT_TRUE(responder.ready());
  // Must be queued before the search, because the question comes up in the middle of it.
  cvi_test_queue_popup_answer(VAL_GENERIC_POPUP_BTN1, "");  // 50.014: update the stored station
  search();

  ASSERT_EQ(g_StationList->Count, 2);
  EXPECT_STREQ(g_StationList->Stations[0]->Name, "Plant");
  // Only the address is taken over; the user's name for the station stays.
  EXPECT_STREQ(g_StationList->Stations[0]->TcpIpAddress, "127.0.0.2");
  EXPECT_STREQ(g_StationList->Stations[1]->SerialNumber, "K2-0002");
  EXPECT_STREQ(g_StationList->Stations[1]->TcpIpAddress, "127.0.0.3");
  // A new station gets a made-up name, the translated word and a number, here 2 for the second
  // station in the list.
  EXPECT_EQ(std::string(g_StationList->Stations[1]->Name), std::string(LRST(50.019f)) + " 2");

  auto popups = cvi_test_popups();
  ASSERT_EQ(popups.size(), 1u);  // asked once: afterwards the station is known as it is
  EXPECT_EQ(popups[0].title, LRST(47.010f));
  const std::string nameLabel = LRST(50.015f), addressLabel = LRST(50.017f);
  EXPECT_EQ(popups[0].message, nameLabel + ": K2-0001\n\n" + addressLabel + ": 10.9.9.9 => 127.0.0.2");
  EXPECT_EQ(popups[0].buttons, (std::vector<std::string>{LRST(50.014f), LRST(50.012f), LRST(50.011f)}));

  int colour = -1;
  // Column 1 of row 2, the appended station.
  GetTableCellAttribute(editor_, kEditStationTable, MakePoint(1, 2), ATTR_TEXT_COLOR, &colour);
  EXPECT_EQ(colour, 0x0000FF);
  EXPECT_EQ(rows(editor_, kEditStationTable), 2);
  EXPECT_EQ(cell(editor_, kEditStationTable, 2, 2), " K2-0002");
}

TEST_F(EditorSearchTest, ALongNameSavedOnceIsRecognisedByTheNextSearch) {
  const std::string eighteen = "CORVAN2-0000000018";
  ASSERT_EQ(eighteen.size(), 18u);
  FakeResponder responder([&](int) { return std::vector<FakeReply>{{"127.0.0.7", device_reply(eighteen)}}; });
  ASSERT_TRUE(responder.ready());
  search();
  ASSERT_EQ(g_StationList->Count, 2);
  // The stored serial number keeps only 15 characters, so the name becomes CORVAN2-0000000 and no
  // longer equals what the device reports.
  EXPECT_EQ(std::string(g_StationList->Stations[1]->SerialNumber), eighteen.substr(0, 15));
  EditStations_OK(editor_, kEditStationOK, EVENT_COMMIT, nullptr, 0, 0);

  // Loads the list again from the file just saved, so the second search meets the shortened name
  // and not one still in memory.
  ASSERT_EQ(InitStations(), 0);
  editor_ = Panel_EditStation();
  cvi_test_clear_popups();
  search();
  EXPECT_EQ(g_StationList->Count, 2);  // neither appended again
  EXPECT_TRUE(cvi_test_popups().empty());  // nor asked about

  FoundDevice found{};
  std::snprintf(found.Name, sizeof found.Name, "%s", eighteen.c_str());
  std::snprintf(found.Address, sizeof found.Address, "127.0.0.7");
  // The full name of 18 characters has to match the stored 15. With the same address the answer is
  // -2, which leaves the list alone; with another address it is 1, the index this station has in
  // Stations.
  EXPECT_EQ(EditStations_CheckFoundInTable(&found), -2);
  std::snprintf(found.Address, sizeof found.Address, "127.0.0.8");
  EXPECT_EQ(EditStations_CheckFoundInTable(&found), 1);
}

class AddressTestTest : public LinkTest {};

TEST_F(AddressTestTest, AnswersFromTheAddressAnotherAddressOrNobody) {
  // The error numbers and texts are those of Windows sockets. An answer from another address does
  // not count as success, as it says nothing about the tested device.
  const struct {
    const char *what;
    const char *from;  // nullptr: silent
    int result;
    const char *text;
  } cases[] = {
      {"the tested address answers", "127.0.0.1", 0, "No Error."},
      {"another device answers", "127.0.0.2", 10064, "Remote host is down."},
      {"nobody answers", nullptr, 10060, "The connection timed out."},
  };
  // Shorter than the query of the search, without declaration and descriptions, but sent with its
  // closing NUL as well.
  const std::string shortQuery =
      std::string("<command_set><command type=\"get_device_name\"></command></command_set>") + std::string(1, '\0');
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each round builds its own responder, which is destroyed at the end of the round, so the
    // fixed port is free for the next one.
    FakeResponder responder([&](int) {
      return c.from ? std::vector<FakeReply>{{c.from, device_reply("K")}} : std::vector<FakeReply>{};
    });
    ASSERT_TRUE(responder.ready());
    char text[128] = "";
    // Up to 2 tries of 300 ms each.
    EXPECT_EQ(IP_Addresse_Testen("127.0.0.1", 2, 300, text), c.result);
    EXPECT_STREQ(text, c.text);
    auto queries = responder.queries();
    ASSERT_FALSE(queries.empty());
    EXPECT_EQ(queries[0], shortQuery);
    // The right answer ends the test after the first query, while the other two cases use up both
    // tries.
    EXPECT_EQ(queries.size(), c.result == 0 ? 1u : 2u);
  }
}

}  // namespace
