/*
 * Runs the settings panel and the item list editor without a user. SetUp loads the real main
 * window, openEditor enters a list path in the settings panel and fires the editor's callback, and
 * saveEditor answers the file dialog in advance. Saved lists are read back by a separate Python
 * script, so the program's own ini reader does not vouch for its writer.
 */
#include "export_fixture.h"

#include <cstdio>
#include <sstream>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "reports/export_item_list.h"
#include "reports/export_settings.h"
#include "shell/cfg.h"
#include "shell/main_window.h"
#include "shell/program_type.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"

// "<absent>" tells a missing key from one with an empty value. When a key occurs twice, the first
// one is returned.
std::string IniRead::value(const std::string &section, const std::string &key) const {
  auto it = items.find(section);
  if (it == items.end()) return "<absent>";
  for (const auto &kv : it->second)
    if (kv.first == key) return kv.second;
  return "<absent>";
}

std::vector<std::string> IniRead::keys(const std::string &section) const {
  std::vector<std::string> out;
  auto it = items.find(section);
  if (it != items.end())
    for (const auto &kv : it->second) out.push_back(kv.first);
  return out;
}

void ExportTest::SetUp() {
  DefinitionTest::SetUp();
  // Must precede the loading of panels whose controls name these callbacks.
  ExportSettings_RegisterCallbacks();
  Set_ProgrammType(2);
  set_add_ini_on(0);
  // The program's own main panel: the editor's buttons are its controls 2 to 5.
  g_MainPanelHandle = LoadPanel(0, "MainWin_.uir", 4);
  ASSERT_GT(g_MainPanelHandle, 0);
  g_MenuHandle = LoadMenuBar(g_MainPanelHandle, "MainWin_.uir", 1);
  ASSERT_GT(g_MenuHandle, 0);
}

void ExportTest::TearDown() {
  // An editor left open by a test is closed before its items are freed and before the base fixture
  // is torn down.
  if (tree_already_open) quit_proto(0, 0, EVENT_COMMIT, nullptr, 0, 0);
  ExportItems_Free();
  tree_already_open = 0;
  set_add_ini_on(0);
  global_tree_ini_path[0] = '\0';
  DefinitionTest::TearDown();
}

IniRead ExportTest::readIni(const std::string &path, bool unescape) const {
  IniRead read;
  const std::string command = "python3 " + shell_quote(pq_joined_path(EXPORT_TEST_DIR, "/export_ini.py")) + " " + shell_quote(path) +
                              (unescape ? " --unescape" : "");
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return read;
  }
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(p), 0) << command;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("S\t", 0) == 0) {
      read.sections.push_back(line.substr(2));
    } else if (line.rfind("K\t", 0) == 0) {
      std::string rest = line.substr(2);
      // The first two tabs separate section, key and value; later tabs stay in the value. For
      // "EXPORT", "TempPath" and a value, a is 6 and b is 15, so the key is the 8 characters from
      // position 7.
      size_t a = rest.find('\t'), b = rest.find('\t', a + 1);
      read.items[rest.substr(0, a)].push_back({rest.substr(a + 1, b - a - 1), rest.substr(b + 1)});
    }
  }
  return read;
}

int ExportTest::openSettings() {
  Start_ExportConfig();
  // Start_ExportConfig does not return the panel, so its handle is looked up by name.
  return cvi_test_find_panel("PROTO_2");
}

int ExportTest::openEditor(const std::string &listPath) {
  int settings = cvi_test_find_panel("PROTO_2");
  // A settings panel that is already open is reused, so opening a second list does not stack
  // another panel.
  if (!settings) settings = openSettings();
  SetCtrlVal(settings, kProto2ConfigFile, listPath.c_str());
  return Proto_2_Editor(settings, kProto2Editor, EVENT_COMMIT, nullptr, 0, 0);
}

int ExportTest::saveEditor(const std::string &path) {
  // The answer must be waiting before close_proto asks for the file name.
  cvi_test_queue_popup_answer(VAL_NEW_FILE_SELECTED, path.c_str());
  return close_proto(GetParentPanel(), 3, EVENT_COMMIT, nullptr, 0, 0);
}
