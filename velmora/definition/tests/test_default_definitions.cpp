// The default definitions the installation ships ("euro.vdf" of the folders
// "vdf_31" and "vdf_34", listed in "def-file.ini"): each reads through its
// program type's template as a default definition, holds the European
// nominal values and EN 50160 limits, and is exactly what the program's own
// writer makes of it, so "New definition" starts from a sound file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "definition_fixture.h"
#include "shell/vlm695.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const fs::path kConfig = fs::path(VELMORA_SOURCE_DIR) / "config";

}  // namespace

TEST_F(DefinitionTest, TheShippedDefaultDefinitionsHoldEuropeanValues) {
  struct Case {
    const char *templateName, *folder;
    int deviceType;
  } cases[] = {{"ini7100.def", "vdf_31", 4}, {"ini7140.def", "vdf_34", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.folder);
    useTemplateText(slurp(kConfig / c.templateName));
    std::string shipped = (kConfig / c.folder / "euro.vdf").string();
    ASSERT_EQ(read_def(shipped.c_str(), 0, 0, 1), 0);
    SetDefDataCurrentBuffer(1);
    float voltage = 0, frequency = 0, harmonics[4] = {};
    EXPECT_EQ(get_float("nominalVoltage", 1, &voltage), 0);
    EXPECT_EQ(get_float("nominalFreq", 1, &frequency), 0);
    EXPECT_FLOAT_EQ(voltage, 230.0f);
    EXPECT_FLOAT_EQ(frequency, 50.0f);
    // EN 50160: the 3rd harmonic up to 5 %, the 5th up to 6 % of the nominal voltage.
    ASSERT_EQ(get_float("harmlim", 4, harmonics), 0);
    EXPECT_FLOAT_EQ(harmonics[1], 5.0f);
    EXPECT_FLOAT_EQ(harmonics[3], 6.0f);
    int device = 0;
    EXPECT_EQ(get_int("DeviceType", 1, &device), 0);
    EXPECT_EQ(device, c.deviceType) << "the program type's recorder";
    char description[200] = "";
    get_string("description", 0, description, sizeof description);
    EXPECT_NE(std::string(description).find("Europe"), std::string::npos) << description;
    SetDefDataCurrentBuffer(0);

    // Read as the opened definition and written again: the same bytes (the
    // writer ends its file with one more line end).
    ASSERT_EQ(read_def(shipped.c_str(), 0, 0, 0), 0);
    ASSERT_GT(write_def(file("written.vdf").c_str(), 0, 1), 0);
    std::string a = slurp(shipped), b = slurp(file("written.vdf"));
    for (std::string *text : {&a, &b})
      while (text->size() >= 2 && text->compare(text->size() - 2, 2, "\r\n") == 0) text->resize(text->size() - 2);
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) at++;
    EXPECT_EQ(at, std::max(a.size(), b.size())) << "shipped: \"" << a.substr(at > 40 ? at - 40 : 0, 80) << "\"\nwritten: \""
                                                << b.substr(at > 40 ? at - 40 : 0, 80) << "\"";
  }
  // The chooser offers it.
  char name[1000] = "";
  ReadIniFile((kConfig / "def-file.ini").c_str(), "Europe", "file", name, "", 0);
  EXPECT_STREQ(name, "euro.vdf");
}
