// The filters of the file-selection popup: which files each one lists.
#include <gtest/gtest.h>

#include "cvi_file_filters.h"

using cvi::FileFilter;
using cvi::file_filter_matches;
using cvi::file_filters;

namespace {

// The names of the filters in order, and for each the files of one folder it lists.
struct Case {
  const char *spec, *types;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> listed;
};

const std::vector<std::string> kFolder = {"north.def", "SOUTH.DEF", "euro.vdf", "notes.txt", "readme", "def", "x.def.bak"};

std::vector<std::string> listed_by(const FileFilter &f) {
  std::vector<std::string> out;
  for (const std::string &name : kFolder)
    if (file_filter_matches(f, name)) out.push_back(name);
  return out;
}

}  // namespace

TEST(FileFilters, EachFilterListsTheFilesOfItsPatterns) {
  const std::vector<std::string> defs = {"north.def", "SOUTH.DEF"};
  const std::vector<std::string> defsAndVdf = {"north.def", "SOUTH.DEF", "euro.vdf"};
  const std::vector<std::string> vdf = {"euro.vdf"};
  const std::vector<std::string> all = kFolder;
  const Case cases[] = {
      // File > Open: the spec lists both kinds, each labelled type its own.
      {"*.def;*.vdf", "Definitions (*.def);Default definitions (*.vdf)",
       {"*.def;*.vdf", "Definitions (*.def)", "Default definitions (*.vdf)", "All files (*.*)"},
       {defsAndVdf, defs, vdf, all}},
      // Bare patterns in the type list, the spec's repeat dropped.
      {"*.def", "*.def", {"*.def", "All files (*.*)"}, {defs, all}},
      {"*.vdf", "*.def;*.vdf", {"*.vdf", "*.def", "All files (*.*)"}, {vdf, defs, all}},
      // Several patterns inside one label, separated by ";" or ",".
      {"", "Definitions (*.def;*.vdf)", {"Definitions (*.def;*.vdf)", "All files (*.*)"}, {defsAndVdf, all}},
      {"", "Definitions (*.def, *.vdf)", {"Definitions (*.def, *.vdf)", "All files (*.*)"}, {defsAndVdf, all}},
      // A proposed file name is no filter; "*.*" stands once, for every file.
      {"EN50160_Protocol.txt", "*.txt", {"*.txt", "All files (*.*)"}, {{"notes.txt"}, all}},
      {"*.*", "", {"*.*"}, {all}},
      {"", "", {"All files (*.*)"}, {all}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.spec) + " | " + c.types);
    std::vector<FileFilter> filters = file_filters(c.spec, c.types);
    std::vector<std::string> names;
    for (const FileFilter &f : filters) names.push_back(f.name);
    EXPECT_EQ(names, c.names);
    ASSERT_EQ(filters.size(), c.listed.size());
    for (size_t i = 0; i < filters.size(); i++) EXPECT_EQ(listed_by(filters[i]), c.listed[i]) << filters[i].name;
  }
}

TEST(FileFilters, CaseFreeGlobsMatchBothCasesOfTheSameNames) {
  EXPECT_EQ(cvi::glob_ignoring_case("*.def"), "*.[dD][eE][fF]");
  EXPECT_EQ(cvi::glob_ignoring_case("*.*"), "*");
  EXPECT_EQ(cvi::glob_ignoring_case("a1_?.txt"), "[aA]1_?.[tT][xX][tT]");
}
