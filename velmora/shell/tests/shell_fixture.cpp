#include "shell_fixture.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cvi_callbacks.h"
#include "cvi_clock.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "service_doubles.h"
#include "shell/connection_display.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

namespace fs = std::filesystem;

void ShellTest::SetUp() {
  const char *base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmora_shell_XXXXXX";
  char *made = mkdtemp(pattern.data());
  ASSERT_NE(made, nullptr);
  dir_ = made;
  fs::create_directories(dir_ + "/message");
  cvi_test_reset();
  cvi_set_project_dir(dir_.c_str());
  cvi_set_panel_file_dir(VELMORA_UIR_DIR);
  Vlm695_ResetForTests();
  ServiceDoubles_Reset();
  Vlm695_RegisterCallbacks();
  ConnectionDisplay_Register();
}

void ShellTest::TearDown() {
  FreeMemoryConnectionList();
  Set_init_change_def(0);
  cvi_test_reset();
  Vlm695_ResetForTests();
  std::error_code ec;
  // Start-up makes the program folder current; it is about to go.
  fs::current_path(fs::temp_directory_path(), ec);
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

void ShellTest::connectAs(int kind, const char *address) {
  if (!g_StationList) {
    ASSERT_EQ(InitStations(), 0);
  }
  SetStationAttr(0, 0, 6, 0);  // the direct-connection record is the active station
  SetDirectDevice(kind, address, "", "", kind == 0 ? 0 : 1, "");
}

void ShellTest::useStations(const std::vector<std::array<std::string, 3>> &stations) {
  std::string text;
  for (size_t i = 0; i < stations.size(); i++)
    text += "[S" + std::to_string(i) + "]\nStationName = \"" + stations[i][0] + "\"\nTcpIpAddress = \"" +
            stations[i][1] + "\"\nModem = \"" + stations[i][2] + "\"\n";
  writeFile(file("station.ini"), text);
  ASSERT_EQ(InitStations(), 0);
}

void ShellTest::writeFile(const std::string &path, const std::string &content) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string ShellTest::readFile(const std::string &path) const {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void ShellTest::installBuiltMessages() const {
  fs::copy_file(std::string(VELMORA_BUILT_MESSAGES) + "/msg_usa.dat", messageFile("msg_usa.dat"),
                fs::copy_options::overwrite_existing);
  fs::copy_file(std::string(VELMORA_BUILT_MESSAGES) + "/language.dat", messageFile("language.dat"),
                fs::copy_options::overwrite_existing);
}

// The writer's files are kept by what made them (the writer itself, the key
// and the texts): most tests of a suite ask for the same few, each in a
// process of its own, and a Python start costs more than the test. A file is
// taken from the cache only where all it was made from is the same.
static std::string read_whole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

static std::string message_cache_dir() {
  const char *base = std::getenv("TMPDIR");
  return std::string(base && *base ? base : "/tmp") + "/velmora_msgfile_cache";
}

// Written beside its final name and renamed, so a test beside this one finds
// the whole file or none.
static void put_whole(const std::string &path, const std::string &content) {
  std::string temporary = path + "." + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) return;
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) fs::remove(temporary, ec);
}

void ShellTest::writeMessages(const std::string &fileName, const std::string &key,
                              const std::vector<std::string> &lines) const {
  std::string source = file("messages.txt");
  std::string text;
  for (const auto &l : lines) text += l + "\n";
  writeFile(source, text);
  std::string made = read_whole(std::string(SHELL_TEST_DIR) + "/msgfile_writer.py") + "\n" + key + "\n" + text;
  uint64_t hash = 1469598103934665603ULL;  // FNV-1a
  for (unsigned char c : made) hash = (hash ^ c) * 1099511628211ULL;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  const std::string cached = message_cache_dir() + "/" + name;
  std::error_code ec;
  if (fs::exists(cached + ".from", ec) && read_whole(cached + ".from") == made) {
    fs::copy_file(cached + ".dat", messageFile(fileName), fs::copy_options::overwrite_existing, ec);
    if (!ec) return;
  }
  run_python("msgfile_writer.py", shell_quote(source) + " " + key + " " + shell_quote(messageFile(fileName)));
  if (::testing::Test::HasFailure()) return;
  fs::create_directories(message_cache_dir(), ec);
  // The file first, then what it was made from: a ".from" always has its file.
  put_whole(cached + ".dat", read_whole(messageFile(fileName)));
  put_whole(cached + ".from", made);
}

void ShellTest::useMessages(const std::vector<std::string> &lines) {
  writeMessages("msg_usa.dat", "usa", lines);
  writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
}

void ShellTest::loadMainWindow() {
  g_MainPanelHandle = NewPanel(0, "main", 0, 0, 600, 800);
  ASSERT_GT(g_MainPanelHandle, 0);
  g_MenuHandle = LoadMenuBar(g_MainPanelHandle, "MainWin_.uir", 1);
  ASSERT_GT(g_MenuHandle, 0);
}

std::vector<std::string> ShellTest::popupTitles() const {
  std::vector<std::string> titles;
  for (const auto &p : cvi_test_popups()) titles.push_back(p.title);
  return titles;
}

std::string shell_quote(const std::string &text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string run_python(const std::string &script, const std::string &args) {
  std::string command = "python3 " + shell_quote(std::string(SHELL_TEST_DIR) + "/" + script) + " " + args;
  std::string output;
  FILE *p = popen(command.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return output;
  }
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
  int status = pclose(p);
  EXPECT_EQ(status, 0) << command;
  return output;
}
