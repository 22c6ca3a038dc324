// Every message the program asks for by a literal number stands in every
// shipped message file: a missing one shows as an empty caption or popup.
// The sources are read as text; "LRST(71.062f)" and "LRS(7, 145)" name the
// message "71.062" and "7.145".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string number(int section, int entry) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%03d", section, entry);
  return text;
}

// The messages the sources name, each with the first file naming it.
std::map<std::string, std::string> asked_for(const fs::path &root) {
  static const std::regex byFloat(R"(\bLRSTi?\(\s*([0-9]+)\.([0-9]{3})f?\s*[,)])");
  static const std::regex byPair(R"(\bLRS\(\s*([0-9]+)\s*,\s*([0-9]+)\s*\))");
  std::map<std::string, std::string> out;
  for (const auto &entry : fs::recursive_directory_iterator(root)) {
    const fs::path &path = entry.path();
    if (path.extension() != ".cpp" && path.extension() != ".h") continue;
    std::string where = path.string();
    if (where.find("/tests/") != std::string::npos || where.find("/fuzz/") != std::string::npos) continue;
    std::string text = read_file(path);
    for (const std::regex *re : {&byFloat, &byPair})
      for (auto it = std::sregex_iterator(text.begin(), text.end(), *re); it != std::sregex_iterator(); ++it)
        out.emplace(number(std::stoi((*it)[1]), std::stoi((*it)[2])), fs::relative(path, root).string());
  }
  return out;
}

std::set<std::string> defined_in(const fs::path &messageFile) {
  std::set<std::string> out;
  std::istringstream in(read_file(messageFile));
  static const std::regex line(R"(^([0-9]+)\.([0-9]+)\t)");
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_search(l, m, line)) out.insert(number(std::stoi(m[1]), std::stoi(m[2])));
  }
  return out;
}

TEST(ShippedMessageFiles, HoldEveryMessageTheProgramNames) {
  std::map<std::string, std::string> asked = asked_for(VELMORA_SOURCE_DIR);
  ASSERT_GT(asked.size(), 100u);  // the scan found the program's calls
  int files = 0;
  for (const auto &entry : fs::directory_iterator(VELMORA_MESSAGE_SOURCES)) {
    if (entry.path().extension() != ".txt") continue;
    files++;
    std::set<std::string> defined = defined_in(entry.path());
    std::string missing;
    for (const auto &[message, where] : asked)
      if (!defined.count(message)) missing += "\n  " + message + " (" + where + ")";
    EXPECT_TRUE(missing.empty()) << entry.path().filename() << " lacks" << missing;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
