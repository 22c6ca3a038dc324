// Every key the program's code names with a literal (get_*/put_* calls, the
// CPU-load estimate's tables) is in the definition templates the
// installation ships, with at least the number of values it reads: a put
// never adds a key, and a key missing from the template is missing from
// every definition read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "definition/def_file.h"
#include "definition_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string read_whole_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Key -> the most values any code reads or writes.
std::map<std::string, int> keys_named_by_code() {
  std::map<std::string, int> keys;
  const std::regex call(R"re((?:get|put)_(?:int|uint|float|string)\(\s*"([A-Za-z][A-Za-z0-9_]*)"\s*,\s*(\d+))re");
  const std::regex single(R"re((?:read_switch|read_float)\(\s*"([A-Za-z][A-Za-z0-9_]*)")re");
  const std::regex vectorRow(R"re(\{\s*"([A-Za-z][A-Za-z0-9_]*)"\s*,\s*(\d+)\s*,\s*[0-9.]+\s*,\s*-?\d+\s*\})re");
  for (const auto &entry : fs::recursive_directory_iterator(VELMORA_SOURCE_DIR)) {
    const fs::path &p = entry.path();
    if (p.extension() != ".cpp" || p.string().find("/tests/") != std::string::npos ||
        p.string().find("/fuzz/") != std::string::npos || p.filename() == "shell_standins.cpp")
      continue;
    std::string text = read_whole_file(p);
    for (const std::regex *r : {&call, &vectorRow})
      for (std::sregex_iterator it(text.begin(), text.end(), *r), end; it != end; ++it) {
        int n = std::stoi((*it)[2]);
        int &known = keys[(*it)[1]];
        known = std::max(known, n);
      }
    for (std::sregex_iterator it(text.begin(), text.end(), single), end; it != end; ++it) {
      int &known = keys[(*it)[1]];
      known = std::max(known, 1);
    }
  }
  return keys;
}

}  // namespace

TEST(TemplateKeys, EveryKeyTheCodeNamesIsInEachTemplate) {
  std::map<std::string, int> named = keys_named_by_code();
  ASSERT_GT(named.size(), 40u);
  ASSERT_TRUE(named.count("DeviceType") && named.count("RmsTrigvect") && named.count("TimeTrgPeriod"));
  for (const char *name : {"ini7100.def", "ini7140.def"}) {
    std::string text = read_whole_file(fs::path(VELMORA_SOURCE_DIR) / "config" / name);
    ASSERT_FALSE(text.empty()) << name;
    ParsedDefinition parsed;
    std::string why;
    ASSERT_TRUE(DefFile_Parse(text.data(), text.size(), &parsed, &why)) << name;
    std::map<std::string, int> counts;
    for (size_t i = 0; i < parsed.keys.size(); i++) {
      size_t start = static_cast<size_t>(parsed.keys[i]);
      size_t end = i + 1 < parsed.keys.size() ? static_cast<size_t>(parsed.keys[i + 1]) : parsed.text.size();
      std::string entry = parsed.text.substr(start, end - start);
      std::string key = entry.substr(0, entry.find('\n'));
      int lines = 0;
      for (char c : entry) lines += c == '\n';
      counts[key] = lines - 1;
      EXPECT_EQ(key.find("Appendix"), std::string::npos) << name << " " << key;
    }
    for (const auto &[key, n] : named) {
      ASSERT_TRUE(counts.count(key)) << key << " is missing from " << name;
      EXPECT_GE(counts[key], n) << key << " in " << name;
    }
  }
}
