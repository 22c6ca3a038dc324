/*
 * Gives each definition test empty buffers, a fresh registry of files and a template, and clears
 * them again afterwards because they are global state that would reach the next test. The template
 * is always written to ini.def in the test's folder, with referencename pointing at it, so a test
 * can change templates midway or delete the file. Entries can also be installed directly, without
 * the parser, and snapshots taken around a call show whether it changed anything.
 */
#include "definition_fixture.h"

#include <cstdio>

#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "program_services.h"
#include "shell/velmora_main.h"

void DefinitionTest::SetUp() {
  ShellTest::SetUp();
  Velmora_RegisterServices();  // the real registry, as the program has it
  installBuiltMessages();
  writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
  DefData_ResetForTests();
  DefFile_ResetForTests();
  Create_new_Registr_def_object();
  useTemplate("template.def");
}

void DefinitionTest::TearDown() {
  DefData_ResetForTests();
  DefFile_ResetForTests();
  referencename[0] = '\0';
  ShellTest::TearDown();
}

std::string DefinitionTest::data(const std::string &name) const {
  return readFile(std::string(DEFINITION_TEST_DIR) + "/data/" + name);
}

void DefinitionTest::useTemplate(const std::string &dataFile) { useTemplateText(data(dataFile)); }

void DefinitionTest::useTemplateText(const std::string &text) {
  writeFile(file("ini.def"), text);
  std::snprintf(referencename, sizeof referencename, "%s", file("ini.def").c_str());
}

// Each offset is taken before its key is appended: A with value 1 and B with value 2 give
// "A\n1\nB\n2\n" and offsets 0 and 4. The installed buffer becomes the current one.
void DefinitionTest::install(int buffer, const std::vector<std::pair<std::string, std::vector<std::string>>> &entries) {
  std::string text;
  std::vector<int> keys;
  for (const auto &e : entries) {
    keys.push_back(static_cast<int>(text.size()));
    text += e.first + "\n";
    for (const auto &v : e.second) text += v + "\n";
  }
  ASSERT_TRUE(DefData_Install(buffer, text.c_str(), keys.data(), static_cast<int>(keys.size())));
}

std::string DefinitionTest::snapshot() {
  std::string s = std::string(DefData_Text(0)) + "|" + DefData_Text(1) + "|" + DefAppendix() + "|" +
                  std::to_string(DefData_CurrentBuffer());
  // The tables, seen through the accessors of both buffers.
  int current = DefData_CurrentBuffer();
  for (int b : {0, 1}) {
    SetDefDataCurrentBuffer(b);
    for (const char *key : {"description", "DeviceType", "MeanInterval", "Limits", "CHSensortype3", "Messystem"}) {
      char value[256];
      s += "|" + std::to_string(get_string(key, 1, value, sizeof value)) + value;
    }
  }
  // The loop switched tables, so the caller's choice is put back; otherwise taking a snapshot
  // would itself change the state.
  SetDefDataCurrentBuffer(current);
  return s;
}

bool DefinitionTest::same_files(const std::string &a, const std::string &b) {
  std::string command = "cmp -s " + shell_quote(a) + " " + shell_quote(b);
  return std::system(command.c_str()) == 0;
}
