// The station list: "station.ini" read and written, the active station and
// what the rest of the program asks of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "link/tests/link_fixture.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/status_line.h"
#include "stations/station_list.h"

namespace {

// One file content and the rows it must load as. An empty file text means that "station.ini" is
// deleted before loading, not written empty.
struct StationsCase {
  const char *what;
  std::string file;
  std::vector<std::vector<std::string>> expected;  // name, serial, address, modem
};

// The loaded stations as rows to compare, checking on the way that each record carries its own
// slot index. The list must exist, so callers assert that first.
std::vector<std::vector<std::string>> loaded() {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < g_StationList->Count; i++) {
    const StationRecord *r = g_StationList->Stations[i];
    EXPECT_EQ(r->ListIndex, i);
    rows.push_back({r->Name, r->SerialNumber, r->TcpIpAddress, r->Modem});
  }
  return rows;
}

class StationListTest : public LinkTest {};

TEST_F(StationListTest, StationFilesLoadInFileOrderWhateverTheSectionNames) {
  // Longer than Name, which has 52 bytes and so keeps 51 characters. In the same case the serial
  // number keeps 15 of its 20 letters, the address 15 of 17 characters and the modem number 20 of
  // 25 digits.
  const std::string longName(70, 'N');
  const StationsCase cases[] = {
      {"arbitrary names in file order",
       "[Zulu]\nStationName = \"First\"\nTyp = \"Other\"\nSerialNumber = \"K100\"\nTcpIpAddress = \"10.1.1.1\"\n"
       "Modem = \"0123\"\n\n[Alpha]\nStationName = \"Second\"\nSerialNumber = \"K200\"\n",
       {{"First", "K100", "10.1.1.1", "0123"}, {"Second", "K200", "", ""}}},
      {"a section without StationName keeps its name",
       "[STATION_00]\nStationName = \"Named\"\n\n[Plant 7]\nSerialNumber = \"X\"\n",
       {{"Named", "", "", ""}, {"Plant 7", "X", "", ""}}},
      {"texts longer than their fields are cut to them",
       "[S]\nStationName = \"" + longName + "\"\nSerialNumber = \"ABCDEFGHIJKLMNOPQRST\"\n"
       "TcpIpAddress = \"192.168.100.100.7\"\nModem = \"0123456789012345678901234\"\n",
       {{longName.substr(0, 51), "ABCDEFGHIJKLMNO", "192.168.100.100", "01234567890123456789"}}},
      {"no file gives an empty list", "", {}},
  };
  for (const StationsCase &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file.empty())
      std::remove(file("station.ini").c_str());
    else
      writeStations(c.file);
    // Each pass loads over the list of the pass before, so stations left from an earlier case
    // would show up in the rows.
    ASSERT_EQ(InitStations(), 0);
    ASSERT_NE(g_StationList, nullptr);
    EXPECT_STREQ(g_StationList->IniFileName, "station.ini");
    // Loading selects no station; that takes a call of SetStationAttr.
    EXPECT_EQ(g_StationList->Active, nullptr);
    EXPECT_STREQ(g_DirectStation->Name, "direct");
    EXPECT_EQ(loaded(), c.expected);
  }
  // None of these files exceeds the slots, so nothing is reported, not even for the missing file.
  EXPECT_TRUE(cvi_test_popups().empty());
}

TEST_F(StationListTest, AFileOfMoreThanHundredStationsLoadsTheFirstHundredAndSaysHowManyWereLeft) {
  writeStations(stationSections(101));
  ASSERT_EQ(InitStations(), 0);
  ASSERT_EQ(g_StationList->Count, 100);
  // The names count from 0, so the last slot holds Station99 and the 101st section is the one left
  // out, hence the 1 that ends the message below.
  EXPECT_STREQ(g_StationList->Stations[99]->Name, "Station99");
  auto popups = cvi_test_popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].title, LRST(50.030f));
  EXPECT_EQ(popups[0].message, std::string(LRST(50.031f)) + " 1");
}

TEST_F(StationListTest, SaveWritesExactlyTheListInNumberedSections) {
  writeStations("[Old one]\nStationName = \"A\"\n\n[Old two]\nStationName = \"B\"\nSerialNumber = \"SB\"\n\n"
                "[Old three]\nStationName = \"C\"\n");
  ASSERT_EQ(InitStations(), 0);
  // Eleven stations: the index gets its two digits past 9.
  for (int i = 3; i < 11; i++) {
    // Made by StationList_NewRecord because the next InitStations releases the slots with
    // std::free.
    g_StationList->Stations[i] = StationList_NewRecord(i);
    std::snprintf(g_StationList->Stations[i]->Name, 52, "New %d", i);
  }
  // SaveStations writes only the slots below Count, so without this the eight new stations would
  // be missing from the file.
  g_StationList->Count = 11;
  ASSERT_EQ(SaveStations(), 0);

  std::string expected;
  for (int i = 0; i < 11; i++) {
    char line[80];
    std::snprintf(line, sizeof line, "STATION_%02d StationName,Typ,SerialNumber,TcpIpAddress,Modem Corvan\n", i);
    expected += line;
  }
  // A Python script reads the file here, so this check does not rest on the ini functions that
  // wrote it.
  EXPECT_EQ(run_python("../../stations/tests/station_ini_check.py", shell_quote(file("station.ini"))), expected);

  // Loading the saved file again shows that order and texts survive although the section names
  // were replaced.
  ASSERT_EQ(InitStations(), 0);
  ASSERT_EQ(g_StationList->Count, 11);
  EXPECT_STREQ(g_StationList->Stations[1]->Name, "B");
  EXPECT_STREQ(g_StationList->Stations[1]->SerialNumber, "SB");
  EXPECT_STREQ(g_StationList->Stations[10]->Name, "New 10");
}

TEST_F(StationListTest, GetDeviceHandsOutThirtyCharactersAndNothingWithoutActiveStation) {
  writeStations(stationSections(2));
  ASSERT_EQ(InitStations(), 0);

  // Recognisable values: without an active station get_device must leave both alone and empty only
  // the address.
  int kind = 77, link = 88;
  char address[64] = "stale";
  EXPECT_EQ(get_device(0, &kind, address, &link), 0);
  EXPECT_STREQ(address, "");
  EXPECT_EQ(kind, 77);
  EXPECT_EQ(link, 88);
  for (int k = 0; k <= 6; k++) EXPECT_EQ(get_verbindflag(k), 0);

  // The index plays no part for attribute 6, which selects the direct record.
  ASSERT_EQ(SetStationAttr(0, 0, 6, 0), 0);
  EXPECT_EQ(g_StationList->Active, g_DirectStation);
  const std::string forty = "\\\\K123456789\\komm\\abcdefghijklmnopqrstuv";
  ASSERT_EQ(forty.size(), 40u);
  SetDirectDevice(4, forty.c_str(), "K123", "10.0.0.9", 1, "2.1.7");
  // Asked twice because the first call shortens the address in the record; the second must still
  // deliver the same 30 characters.
  for (int call = 0; call < 2; call++) {
    // Leaves no terminator anywhere in the buffer, so the end of the string has to come from
    // get_device.
    std::memset(address, 'x', sizeof address);
    EXPECT_EQ(get_device(0, &kind, address, &link), 0);
    EXPECT_EQ(std::string(address), forty.substr(0, 30));
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(link, 1);
  }
  EXPECT_EQ(get_device(0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(get_verbindflag(4), 1);
  // A link is set, but the active record is of kind 4, so asking for kind 1 gives 0.
  EXPECT_EQ(get_verbindflag(1), 0);

  char text[64];
  EXPECT_EQ(GetFirmWareVersionFromActiveDevice(text), 0);
  EXPECT_STREQ(text, "2.1.7");
  EXPECT_EQ(ActiveStation_GetHostName(text), 0);
  EXPECT_STREQ(text, "direct");

  // A stored station made active.
  EXPECT_EQ(SetStationAttr(2, 0, 3, 0), -1);
  // With two stations the valid indexes are 0 and 1. The refused index 2 above left the direct
  // record active; this call replaces it.
  EXPECT_EQ(SetStationAttr(1, 0, 3, 0), 0);
  EXPECT_EQ(ActiveStation_GetHostName(text), 0);
  EXPECT_STREQ(text, "Station1");
  EXPECT_EQ(*get_station_number(1), 1);
  EXPECT_EQ(get_station_number(2), nullptr);
}

TEST_F(StationListTest, ResetEndsTheConnectionButKeepsTheKindAndClearsStatusAndMenuMarks) {
  writeStations("");
  ASSERT_EQ(InitStations(), 0);
  // Without an active record SetDirectDevice would write nothing and the checks below would have
  // no connection to end.
  SetStationAttr(0, 0, 6, 0);
  SetDirectDevice(4, "\\\\10.0.0.9\\komm", "K1", "10.0.0.9", 1, "1.0");
  // Fills the status line, so that finding its fields empty after the reset proves that they were
  // cleared.
  StatusZeile_InsertOnLineStatus(1, "K1", "CORVAN2", "10.0.0.9", "");
  EXPECT_EQ(get_verbindflag(4), 1);

  g_DirectStation->DeviceKind = 4;  // a kind left behind with no link
  g_DirectStation->Link = 0;
  EXPECT_EQ(get_verbindflag(4), 0);

  SetDirectDevice(4, "\\\\10.0.0.9\\komm", "K1", "10.0.0.9", 1, "1.0");
  Set_ConnectedDevice(4);
  // Sets kind and link to 0 and empties the texts. The menu mark and the status line belong to the
  // shell, which the list reaches only through its hooks.
  ASSERT_EQ(ResetDirectDevice(), 0);
  EXPECT_EQ(Get_ConnectedDevice(), 0);  // the connection menu cleared
  EXPECT_EQ(get_verbindflag(4), 0);
  char text[64];
  // Still 0, as the direct record stays active after a reset and only its version is empty. The -1
  // further down comes from having no active record at all.
  EXPECT_EQ(GetFirmWareVersionFromActiveDevice(text), 0);
  EXPECT_STREQ(text, "");
  for (int field = 5; field <= 11; field++) {
    // Starts as something other than empty, so a read that delivers nothing fails the check.
    char shown[256] = "?";
    GetCtrlVal(GetStatusLinePanel(), StatusZeile_FieldControl(field), shown);
    EXPECT_STREQ(shown, "") << "field " << field;
  }

  // Without a list or an active station nothing is written.
  FreeMemoryConnectionList();
  // First there is no list at all; after the reload below there is one, but with no active
  // station. Both must be accepted and give 0.
  EXPECT_EQ(SetDirectDevice(4, "x", "y", "z", 1, "v"), 0);
  writeStations("");
  InitStations();
  EXPECT_EQ(SetDirectDevice(4, "x", "y", "z", 1, "v"), 0);
  EXPECT_EQ(get_verbindflag(4), 0);
  EXPECT_EQ(GetFirmWareVersionFromActiveDevice(text), -1);
  EXPECT_STREQ(text, "");
}

TEST_F(StationListTest, SetDirectDeviceDimsTheConnectionButtonOnlyForKindZero) {
  writeStations("");
  ASSERT_EQ(InitStations(), 0);
  // The hook that reports the kind runs only when a record is active, so one has to be chosen
  // before the button can follow.
  SetStationAttr(0, 0, 6, 0);
  const int toolbar = GetMainToolbarPanel();
  ASSERT_GT(toolbar, 0);
  const struct {
    int kind;
    int dimmed;
  } cases[] = {{0, 1}, {4, 0}, {0, 1}, {1, 0}, {6, 0}, {2, 0}, {3, 0}};
  for (const auto &c : cases) {
    SetDirectDevice(c.kind, "", "", "", c.kind ? 1 : 0, "");
    // Neither of the two expected values, so a failed read cannot pass for a result.
    int dimmed = -1;
    GetCtrlAttribute(toolbar, 4, ATTR_DIMMED, &dimmed);
    EXPECT_EQ(dimmed, c.dimmed) << "kind " << c.kind;
  }
}

TEST_F(StationListTest, StationAttributesOfStoredStations) {
  writeStations("[A]\nStationName = \"Plant\"\nSerialNumber = \"K7\"\nTcpIpAddress = \"10.2.3.4\"\nModem = \"555\"\n");
  ASSERT_EQ(InitStations(), 0);
  char out[64];
  std::int32_t count = -1;
  // Index 5 lies outside a list of one station, yet the count is delivered, since attribute 1 does
  // not look at the index.
  EXPECT_EQ(GetStationAttr(5, 1, reinterpret_cast<char *>(&count)), 0);
  EXPECT_EQ(count, 1);
  const struct {
    int attribute;
    const char *text;
  } cases[] = {{2, "Plant"}, {3, "555"}, {5, "K7"}, {6, "10.2.3.4"}};
  for (const auto &c : cases) {
    std::strcpy(out, "unchanged");
    EXPECT_EQ(GetStationAttr(0, c.attribute, out), 0);
    EXPECT_STREQ(out, c.text);
    // The successful call above filled the buffer; it is set again to show that a refused index
    // writes nothing.
    std::strcpy(out, "unchanged");
    EXPECT_EQ(GetStationAttr(1, c.attribute, out), -1) << "index Count, attribute " << c.attribute;
    EXPECT_EQ(GetStationAttr(-1, c.attribute, out), -1);
    EXPECT_STREQ(out, "unchanged");
  }
  // Numbers with no text behind them: the call succeeds and leaves the buffer as it was.
  for (int attribute : {4, 0, 7}) {
    std::strcpy(out, "unchanged");
    EXPECT_EQ(GetStationAttr(0, attribute, out), 0);
    EXPECT_STREQ(out, "unchanged");
  }
}

TEST_F(StationListTest, VersionMatchFlagAndConfigStationsRebuildTheList) {
  EXPECT_EQ(Get_init_change_def(), 0);
  Set_init_change_def(1);
  EXPECT_EQ(Get_init_change_def(), 1);

  writeStations(stationSections(3));
  EXPECT_EQ(config_stations(0), 0);
  ASSERT_NE(g_StationList, nullptr);
  EXPECT_EQ(g_StationList->Count, 3);
  // Makes the second station active before the file shrinks to one. The rebuild frees that record,
  // so Active must come back null and not point at it.
  SetStationAttr(1, 0, 3, 0);
  writeStations(stationSections(1));
  EXPECT_EQ(config_stations(0), 0);
  EXPECT_EQ(g_StationList->Count, 1);
  EXPECT_EQ(g_StationList->Active, nullptr);
}

TEST_F(StationListTest, ConfigStationsClosesTheDownloadAndOnlinePanelsAndOpensTheEditorOnRequest) {
  const std::string panels = std::string(LINK_TEST_DIR) + "/link_panels.uir";
  int transfer = MyLoadPanel(0, panels.c_str(), 1, 0);
  int online = MyLoadPanel(0, panels.c_str(), 2, 0);
  ASSERT_GT(transfer, 0);
  ASSERT_GT(online, 0);
  // The panels must be shown before config_stations runs, since closing is expected of panels in
  // the collection.
  MyDisplayPanel(transfer, 0, 0, -1);  // shown panels are in the collection
  MyDisplayPanel(online, 0, 0, -1);
  writeStations(stationSections(2));
  // With 1 the editor opens after the list was rebuilt, so both the STATIONS panel and the two
  // stations are there afterwards.
  EXPECT_EQ(config_stations(1), 0);
  auto calls = Standins_PanelCalls();
  // The recorded calls carry the panel handle, so this also checks that each close function got
  // its own panel.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Transfer_Pan_Close " + std::to_string(transfer)), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Online_Pan_Close " + std::to_string(online)), calls.end());
  EXPECT_EQ(cvi_test_find_panel("TRANSFER"), 0);
  EXPECT_EQ(cvi_test_find_panel("ONLINE_ALL"), 0);
  EXPECT_GT(cvi_test_find_panel("STATIONS"), 0);
  EXPECT_EQ(g_StationList->Count, 2);
}

}  // namespace
