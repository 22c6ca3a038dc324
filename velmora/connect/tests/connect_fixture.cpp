/*
 * Puts the shell's global state at a known start for each dialog test and resets it afterwards,
 * and plays a first-generation recorder through two files. SetUp runs the base fixture first and
 * then sets settings, callbacks and link state; TearDown resets them before the base's own
 * teardown. MailboxRecorder installs itself as the mailbox's poll hook: a poll that finds do.txt
 * records and removes it, then writes the answer to done.txt. For the second generation,
 * expectReply queues answers on recorder_, and commandTypes reads the requests back from its
 * connections.
 */
#include "connect_fixture.h"

#include <cstdio>
#include <cstring>
#include <regex>

#include "commands/cv1_bindings.h"
#include "commands/cv1_frame.h"
#include "connect/connect_partners.h"
#include "connect/connection_dialogs.h"
#include "cvi_settings.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "link/mailbox_channel.h"
#include "link/mailbox_emulation.h"
#include "link/netbios_client.h"
#include "shell/program_type.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"

const char kPinnedTime[] = "2024-01-01 00:00:00";

long long pinned_unix_seconds(void) { return 1704067200; }  // date -u -d '2024-01-01' +%s

// Both times are built from the same UTC fields, so local and utc show no offset; the epoch
// seconds stand in the utc part only. 1704067200 gives year 2024, month 1, day 1 and zeros,
// without padding.
std::string recorder_time_reply(long long unixSeconds) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm u{};
  gmtime_r(&t, &u);
  auto part = [&](void) {
    return "<date><year>" + std::to_string(u.tm_year + 1900) + "</year><month>" + std::to_string(u.tm_mon + 1) +
           "</month><day>" + std::to_string(u.tm_mday) + "</day></date><time><hours>" + std::to_string(u.tm_hour) +
           "</hours><minutes>" + std::to_string(u.tm_min) + "</minutes><seconds>" + std::to_string(u.tm_sec) +
           "</seconds></time>";
  };
  return "<success/><local>" + part() + "</local><utc>" + part() + "<seconds>" + std::to_string(unixSeconds) +
         "</seconds></utc>";
}

void ConnectTest::SetUp() {
  Cv2Test::SetUp();
  cvi_settings_use_text((std::string("[Timeouts]\nConnect = 5\nRead = 5\n[Clock]\nPinnedTime = ") + kPinnedTime + "\n").c_str());
  ASSERT_EQ(Cv1Commands_Bind(), 0);
  ConnectionDialogs_RegisterCallbacks();
  ConnectPartners_Register(ConnectPartners{});
  Set_ProgrammType(4);
  DisablePing = 1;
  setkomm(0);
}

void ConnectTest::TearDown() {
  // The password popups a test left open go as a person's close would take
  // them: their masked fields' records with them.
  for (const char *name : {"PWD_LOGIN", "PWD_USERS", "PWD_LIST"})
    while (int panel = cvi_test_find_panel(name)) DiscardPanel(panel);
  DisablePing = 0;
  g_Interface_tcp = 0;
  setkomm(0);
  std::strcpy(_auth_user, _def_user);
  _auth_secret[0] = '\0';
  for (EmulSlot &slot : emul_tab) slot.host[0] = '\0';
  Set_ProgrammType(0);
  Set_ConnectedDevice(0);
  ConnectPartners_Register(ConnectPartners{});
  Cv2Test::TearDown();
}

void ConnectTest::expectReply(const std::string &type, const std::string &inner) {
  recorder_->script(answer({"<?xml version=\"1.0\"?>\n<command_set_result><command type=\"" + type + "\"><result>" +
                            inner + "</result></command></command_set_result>"}));
}

bool ConnectTest::shownText(const std::string &part) const {
  for (const std::string &text : popupTexts())
    if (text.find(part) != std::string::npos) return true;
  return false;
}

bool ConnectTest::checked(int item) const {
  int on = 0;
  GetMenuBarAttribute(g_MenuHandle, item, ATTR_CHECKED, &on);
  return on != 0;
}

// regex_search stops at the first match, so a request adds at most one type, and one without a
// match adds none.
std::vector<std::string> ConnectTest::commandTypes() {
  std::vector<std::string> types;
  std::regex type("<command type=\"([a-z_]+)\"");
  for (const FakeConnection &c : recorder_->connections()) {
    std::smatch m;
    if (std::regex_search(c.request, m, type)) types.push_back(m[1]);
  }
  return types;
}

// The poll hook is a static function without an object, so it finds its instance here; one
// recorder may live at a time.
static MailboxRecorder *g_current = nullptr;

MailboxRecorder::MailboxRecorder(std::string folder) : folder_(std::move(folder)) {
  g_current = this;
  Mailbox_SetPollHook(&MailboxRecorder::poll);
}

MailboxRecorder::~MailboxRecorder() {
  Mailbox_SetPollHook(nullptr);
  g_current = nullptr;
}

void MailboxRecorder::poll() {
  if (g_current) g_current->step();
}

void MailboxRecorder::step() {
  std::string doPath = folder_ + "/do.txt";
  FILE *command = std::fopen(doPath.c_str(), "rb");
  if (!command) return;
  char text[4096] = {};
  size_t n = std::fread(text, 1, sizeof text - 1, command);
  std::fclose(command);
  commands.push_back(std::string(text, n));
  std::remove(doPath.c_str());
  // A set respond leaves the script untouched. Past the last reply the answer is NOK and next_
  // stays, so a reply added later is still the next one used.
  std::string answer = respond ? respond(commands.back()) : next_ < replies_.size() ? replies_[next_++] : "NOK";
  FILE *reply = std::fopen((folder_ + "/done.txt").c_str(), "wb");
  std::fwrite(answer.data(), 1, answer.size(), reply);
  std::fclose(reply);
}
