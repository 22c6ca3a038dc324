// The network connection popup and the connection over it, against the
// scripted fake recorder: what the active station, the status line, the
// menu marks, the panel state and the login show afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/cv1_frame.h"
#include "connect/connection_dialogs.h"
#include "connect/recorder_login.h"
#include "connect_fixture.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "link/netbios_client.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/status_line.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

namespace {

class LinkNetworkConnectionTest : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    ASSERT_EQ(InitStations(), 0);
  }
  // The user fills the second generation's popup and presses OK.
  void connect(const char *name, const char *address) {
    int panel = TransferEthernetPopupPanel(kCodeSecondGeneration, "", "", 0);
    ASSERT_GT(panel, 0);
    SetCtrlVal(panel, kEthernetName, name);
    cvi_input_set_and_commit(panel, kEthernetAddress, address);
    cvi_test_run_until_idle();
    cvi_input_commit(panel, kEthernetOk);
    cvi_test_run_until_idle();
  }
  // The replies are queued in the order the program asks: the time first, then the device. The
  // time equals the pinned PC clock, so no message about differing clocks disturbs the popup
  // counts.
  void recorderAnswers(const std::string &deviceInfo) {
    expectReply("get_time", recorder_time_reply(pinned_unix_seconds()));
    expectReply("get_device_info", deviceInfo);
  }
  static std::string statusField(int field) {
    char text[256] = "";
    GetCtrlVal(GetStatusLinePanel(), StatusZeile_FieldControl(field), text);
    return text;
  }
  // A failed attempt must leave neither a connection flag of the listed kinds nor the TCP
  // interface set, and must not go on to the login.
  static void expectNotConnected() {
    for (int kind : {1, 2, 3, 4, 6}) EXPECT_EQ(get_verbindflag(kind), 0) << kind;
    EXPECT_EQ(g_Interface_tcp, 0);
    EXPECT_EQ(cvi_test_find_panel("PWD_LOGIN"), 0);
  }
};

TEST_F(LinkNetworkConnectionTest, SecondGenerationConnectsAndOffersTheLogin) {
  recorderAnswers("<success/><name>rec01</name><type>CORVAN2</type><serial>4711</serial>");
  connect("REC01", "127.0.0.1");

  ASSERT_EQ(get_verbindflag(4), 1);
  const StationRecord *active = g_StationList->Active;
  EXPECT_EQ(active, g_DirectStation);
  EXPECT_EQ(active->Link, 1);
  // The address is built from the IP address, not from the name REC01 that was typed with it.
  EXPECT_STREQ(active->DeviceAddress, "\\\\127.0.0.1\\komm");
  EXPECT_STREQ(active->SerialNumber, "4711");
  EXPECT_STREQ(active->TcpIpAddress, "127.0.0.1");
  EXPECT_EQ(g_Interface_tcp, 1);
  EXPECT_EQ(kommline, 3);
  EXPECT_TRUE(checked(563));
  EXPECT_TRUE(checked(565));
  EXPECT_FALSE(checked(560));
  EXPECT_EQ(Get_ConnectedDevice(), 4);
  // The search is case-sensitive: "rec01" comes from the recorder's own answer, whereas the user
  // typed "REC01".
  EXPECT_NE(statusField(6).find("rec01"), std::string::npos);
  // The clocks agree, and the logout answered without an exchange.
  EXPECT_TRUE(shown().empty()) << shown().front();
  EXPECT_EQ(commandTypes(), (std::vector<std::string>{"get_time", "get_device_info"}));

  // The fields are kept under the second generation's tag only.
  int again = TransferEthernetPopupPanel(kCodeSecondGeneration, "", "", 1);
  char name[64] = "", address[64] = "";
  GetCtrlVal(again, kEthernetName, name);
  GetCtrlVal(again, kEthernetAddress, address);
  EXPECT_STREQ(name, "REC01");
  EXPECT_STREQ(address, "127.0.0.1");
  int first = TransferEthernetPopupPanel(kCodeFirstGeneration, "", "", 1);
  // The buffer still holds "REC01" from the popup above, so the empty string expected next has to
  // come from this control.
  GetCtrlVal(first, kEthernetName, name);
  EXPECT_STREQ(name, "");

  // The login is up; cancelled, the session stays anonymous.
  int login = cvi_test_find_panel("PWD_LOGIN");
  ASSERT_GT(login, 0);
  cvi_input_commit(login, kLoginCancel);
  cvi_test_run_until_idle();
  EXPECT_EQ(cvi_test_find_panel("PWD_LOGIN"), 0);
  EXPECT_STREQ(_auth_user, "anonymous");
  EXPECT_EQ(get_verbindflag(4), 1);
}

TEST_F(LinkNetworkConnectionTest, TwoTypeWordsMakeTheFirstTheSerialNumber) {
  // Without a serial element two words remain, "4711" and "CORVAN2". The first would be the name
  // if there were three; with two it is taken as the serial number and the name stays empty.
  recorderAnswers("<success/><name>4711</name><type>CORVAN2</type>");
  connect("", "127.0.0.1");
  ASSERT_EQ(get_verbindflag(4), 1);
  EXPECT_STREQ(g_StationList->Active->SerialNumber, "4711");
  EXPECT_NE(statusField(6), "4711");  // no recorder name: the kind's text stands there
}

TEST_F(LinkNetworkConnectionTest, RefusedTypeOrSilentRecorderLeavesNoConnection) {
  struct Case {
    const char *what;
    std::string time, deviceInfo;
    float message, title;
  };
  // The first case passes the clock step and fails on the type; the second fails on the clock, so
  // its empty deviceInfo means that no second reply is queued. A reply left over would be taken by
  // a later connection.
  const Case cases[] = {
      {"unknown type", recorder_time_reply(pinned_unix_seconds()),
       "<success/><name>rec01</name><type>CORVANX</type><serial>4711</serial>", 47.117f, 47.118f},
      {"no time", "<failure>busy</failure>", "", 47.065f, 47.066f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    cvi_test_clear_popups();
    expectReply("get_time", c.time);
    if (!c.deviceInfo.empty()) expectReply("get_device_info", c.deviceInfo);
    connect("REC01", "127.0.0.1");
    expectNotConnected();
    ASSERT_EQ(cvi_test_popups().size(), 1u);
    EXPECT_EQ(cvi_test_popups()[0].title, LRST(c.title));
    // Comparing the first 12 characters of the text is enough to tell the messages apart from each
    // other without fixing what the program adds to them.
    EXPECT_NE(cvi_test_popups()[0].message.find(std::string(LRST(c.message)).substr(0, 12)), std::string::npos);
    EXPECT_FALSE(checked(563));
  }
  // The silent recorder's message names it.
  std::string silent = LRST(47.064f);
  // Popups are cleared at the start of each pass, not at its end, so the entry read here is from
  // the last case. "no time" must therefore stay last in the table.
  EXPECT_NE(cvi_test_popups()[0].message.find(silent + " 127.0.0.1 "), std::string::npos);
}

TEST_F(LinkNetworkConnectionTest, UnreachableRecorderIsNamedAndNotConnected) {
  // A first-generation name that no NetBIOS mapping knows.
  int panel = TransferEthernetPopupPanel(kCodeFirstGeneration, "NOWHERE", "", 0);
  cvi_input_commit(panel, kEthernetOk);
  cvi_test_run_until_idle();
  expectNotConnected();
  std::string expected = LRST(47.061f);
  expected += " NOWHERE ";
  expected += LRST(47.062f);
  const std::string title = LRST(47.063f);
  // Other messages may be shown as well, so the whole list is searched; title and message have to
  // match in the same popup.
  bool named = false;
  for (const CviPopupShown &p : cvi_test_popups())
    if (p.title == title && p.message == expected) named = true;
  EXPECT_TRUE(named) << (cvi_test_popups().empty() ? "" : "[" + cvi_test_popups().back().title + "][" + cvi_test_popups().back().message + "]");
  // The name fails to resolve, so the fake recorder must not have seen a single connection.
  EXPECT_EQ(recorder_->connectionCount(), 0);
}

TEST_F(LinkNetworkConnectionTest, PopupFollowsTheGeneration) {
  // The first generation has no address field; its buttons move up.
  int second = TransferEthernetPopupPanel(kCodeSecondGeneration, "", "", 1);
  int first = TransferEthernetPopupPanel(kCodeFirstGeneration, "", "", 1);
  // visible starts at 1, so the 0 expected below can only come from the control.
  int visible = 1, firstTop = 0, secondTop = 0, firstHeight = 0, secondHeight = 0;
  GetCtrlAttribute(first, kEthernetAddress, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);
  GetCtrlAttribute(first, kEthernetOk, ATTR_TOP, &firstTop);
  GetCtrlAttribute(second, kEthernetOk, ATTR_TOP, &secondTop);
  GetPanelAttribute(first, ATTR_HEIGHT, &firstHeight);
  GetPanelAttribute(second, ATTR_HEIGHT, &secondHeight);
  EXPECT_LT(firstTop, secondTop);
  // The panel shrinks by exactly the distance the OK button moves up, which keeps the margin below
  // the buttons the same in both generations.
  EXPECT_EQ(secondHeight - firstHeight, secondTop - firstTop);

  // OK stays dimmed while the address is malformed, and a commit then does nothing.
  int dimmed = 0;
  GetCtrlAttribute(second, kEthernetOk, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);
  int panel = TransferEthernetPopupPanel(kCodeSecondGeneration, "", "", 0);
  // Three parts leave OK dimmed and four release it. The order matters: the second pass shows that
  // the button is switched back on after a malformed entry.
  for (const char *text : {"1.2.3", "192.168.1.10"}) {
    cvi_input_set_and_commit(panel, kEthernetAddress, text);
    cvi_test_run_until_idle();
    GetCtrlAttribute(panel, kEthernetOk, ATTR_DIMMED, &dimmed);
    EXPECT_EQ(dimmed, std::string(text) == "1.2.3" ? 1 : 0) << text;
  }
  SetCtrlVal(panel, kEthernetAddress, "1..3.4");
  EXPECT_EQ(EtherNet_OK(panel, kEthernetOk, EVENT_COMMIT, reinterpret_cast<void *>(kCodeSecondGeneration), 0, 0), -1);
  EXPECT_EQ(recorder_->connectionCount(), 0);

  // The name field takes letters in upper case and digits; Enter moves on.
  struct Key {
    int typed;
    const char *field;  // the field's text afterwards
  };
  // The rows build on each other: a, Z and 7 give "AZ7", the three characters after them are
  // refused and leave it as it is, and backspace takes it to "AZ". A row moved or dropped changes
  // the texts expected of the rows after it.
  const Key keys[] = {{'a', "A"},  {'Z', "AZ"}, {'7', "AZ7"}, {'-', "AZ7"},
                      {' ', "AZ7"}, {'.', "AZ7"}, {VAL_BACKSPACE_VKEY, "AZ"}};
  int nameField = TransferEthernetPopupPanel(kCodeFirstGeneration, "", "", 0);
  // Keys go to the active control, so the field needs the focus before the first one is sent.
  SetActiveCtrl(nameField, kEthernetName);
  SetCtrlVal(nameField, kEthernetName, "");
  for (const Key &k : keys) {
    cvi_input_key(nameField, k.typed);
    cvi_test_run_until_idle();
    char text[64] = "";
    GetCtrlVal(nameField, kEthernetName, text);
    EXPECT_STREQ(text, k.field) << k.typed;
  }
  cvi_input_key(nameField, VAL_ENTER_VKEY);
  cvi_test_run_until_idle();
  EXPECT_NE(GetActiveCtrl(nameField), kEthernetName);
  EXPECT_EQ(recorder_->connectionCount(), 0);  // Enter did not press OK
}

TEST_F(LinkNetworkConnectionTest, StoredStationStaysActiveWhenItsPopupIsCancelled) {
  useStations({{{"North", "10.0.0.7", "0301"}}, {{"South", "10.0.0.8", "0302"}}});
  // Station numbers count from zero, so 1 is the second entry, South.
  std::int32_t *south = get_station_number(1);
  ASSERT_NE(south, nullptr);
  Menu1TransferCx2_ConPreDefStation_Ethernet(g_MenuHandle, 565, south, 0);
  int panel = cvi_test_find_panel("CONNECT_NET");
  ASSERT_GT(panel, 0);
  char address[64] = "";
  GetCtrlVal(panel, kEthernetAddress, address);
  EXPECT_STREQ(address, "10.0.0.8");
  // The station becomes active as soon as its popup opens, before OK. Cancel does not take that
  // back, and the flags below show that an active station is not yet a connected one.
  EXPECT_STREQ(g_StationList->Active->Name, "South");
  cvi_input_commit(panel, kEthernetCancel);
  cvi_test_run_until_idle();
  EXPECT_STREQ(g_StationList->Active->Name, "South");
  for (int kind : {1, 2, 3, 4, 6}) EXPECT_EQ(get_verbindflag(kind), 0);

  // The modem popup of station 0 is filled from the third value of its entry, "0301", and not from
  // its address. Opening it also moves the active station from South to North.
  Menu1TransferSelect_ConPreDefStation_Modem(g_MenuHandle, 573, get_station_number(0), 0);
  int modem = cvi_test_find_panel("CONNECT_MODEM");
  ASSERT_GT(modem, 0);
  char number[32] = "";
  GetCtrlVal(modem, kModemNumber, number);
  EXPECT_STREQ(number, "0301");
  EXPECT_STREQ(g_StationList->Active->Name, "North");
}

TEST_F(LinkNetworkConnectionTest, MenuItemsOpenTheirDialogsOrRefuse) {
  struct Case {
    int item;
    const char *panel;  // constant name, or null for the not-available message
  };
  // Several items share a popup, for example 560 and 565, so an entry names the panel and not the
  // generation it is opened for.
  const Case cases[] = {{560, "CONNECT_NET"},    {561, "CONNECT_SERIAL"}, {562, "CONNECT_MODEM"},
                        {565, "CONNECT_NET"},    {566, "SEARCH_IP"},      {567, nullptr},
                        {568, nullptr},          {571, "CONNECT_NET"},    {572, "CONNECT_SERIAL"},
                        {573, "CONNECT_MODEM"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    cvi_test_clear_popups();
    int panel = ConnectDevice(g_MenuHandle, c.item, nullptr, 0);
    if (c.panel) {
      EXPECT_EQ(panel, cvi_test_find_panel(c.panel));
      // The popup has to go before the next pass: 560 and 571 look for the same panel name, and
      // one left open could be found in place of the new one.
      DiscardPanel(panel);
    } else {
      EXPECT_LE(panel, 0);
      EXPECT_TRUE(shownText(LRST(47.173f)));
    }
  }
  // Item 574 is the local drive, which asks for a folder instead of opening one of the panels
  // above; no answer is queued and no version file written, so it returns -1.
  EXPECT_EQ(ConnectDevice(g_MenuHandle, 574, nullptr, 0), -1);

  // With a second-generation recorder the recorder settings items refuse
  // outside the debug mode; nothing is sent.
  connectAs(4, "\\\\127.0.0.1\\komm");
  for (int item : {587, 588, 589}) {
    cvi_test_clear_popups();
    MenuCallback_Transfer(g_MenuHandle, item, nullptr, 0);
    EXPECT_TRUE(shownText(LRST(47.173f))) << item;
  }
  // This covers the whole test: neither opening the popups nor the refused settings items may
  // reach the recorder.
  EXPECT_EQ(recorder_->connectionCount(), 0);
}

}  // namespace

namespace {

// Until the serial link exists its stand-in answers as a silent recorder.
TEST_F(LinkNetworkConnectionTest, SilentSerialLineOrModemLeavesNoConnection) {
  int serial = ConnectDevice(g_MenuHandle, 561, nullptr, 0);
  ASSERT_GT(serial, 0);
  int port = 0, baud = 0;
  GetCtrlVal(serial, kSerialPort, &port);
  GetCtrlVal(serial, kSerialBaud, &baud);
  // With nothing stored yet the popup offers port 1 and 57600 baud. Both are changed below, so
  // that the stored values cannot be mistaken for these defaults.
  EXPECT_EQ(port, 1);
  EXPECT_EQ(baud, 57600);
  cvi_input_set_and_commit(serial, kSerialPort, 2);
  cvi_input_set_and_commit(serial, kSerialBaud, 19200);
  cvi_input_commit(serial, kSerialOk);
  cvi_test_run_until_idle();
  char text[32] = "";
  ReadAppIniFile("RS232", "Corvan_ComPort", text, "", 0);
  // The settings are stored although the connection fails, so the user need not enter them again.
  EXPECT_STREQ(text, "2");
  ReadAppIniFile("RS232", "Corvan_BaudRate", text, "", 0);
  EXPECT_STREQ(text, "19200");
  // kommline keeps the line that was tried, 1 for serial and 2 for the modem below, even without a
  // connection; whether one exists is told by get_verbindflag.
  EXPECT_EQ(kommline, 1);
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  EXPECT_EQ(cvi_test_popups()[0].title, std::string(LRST(47.069f)) + " ");
  EXPECT_EQ(cvi_test_find_panel("CONNECT_SERIAL"), 0);
  EXPECT_EQ(get_verbindflag(1), 0);
  // The next popup starts with the stored values.
  int again = ConnectCorvanSerial(kCodeFirstGeneration);
  GetCtrlVal(again, kSerialPort, &port);
  EXPECT_EQ(port, 2);
  DiscardPanel(again);

  cvi_test_clear_popups();
  int modem = TransferModemPopupPanel(kCodeFirstGeneration);
  // The blank is part of the number: the popup opened at the end must give "0301 4711" back
  // unchanged, after the failed call.
  SetCtrlVal(modem, kModemNumber, "0301 4711");
  cvi_input_commit(modem, kModemOk);
  cvi_test_run_until_idle();
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  EXPECT_EQ(cvi_test_popups()[0].title, std::string(LRST(47.071f)) + " ");
  EXPECT_EQ(kommline, 2);
  EXPECT_EQ(get_verbindflag(1), 0);
  int modemAgain = TransferModemPopupPanel(kCodeFirstGeneration);
  char number[32] = "";
  GetCtrlVal(modemAgain, kModemNumber, number);
  EXPECT_STREQ(number, "0301 4711");
  EXPECT_EQ(recorder_->connectionCount(), 0);
}

}  // namespace
