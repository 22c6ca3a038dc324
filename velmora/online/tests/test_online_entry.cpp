// The online display's entry: the definition of the connected recorder is
// found (folder station: its first "*.def"; otherwise the name the recorder
// gives to "GETDEFNAME") and read before the online panel is built; a
// refused or unreadable definition shows its message and builds nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/cv1_active_measurement.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "online/online_panel.h"
#include "online_panel_fixture.h"
#include "shell/messages.h"
#include "shell/velmora_main.h"

namespace {

class OnlineEntryTest : public OnlineModuleTest {
 protected:
  void TearDown() override {
    ActiveDefName.active = 0;
    OnlineModuleTest::TearDown();
  }
  // The one popup shown since the last clear: title and text.
  std::pair<std::string, std::string> onlyPopup() {
    const std::vector<CviPopupShown> popups = cvi_test_popups();
    EXPECT_EQ(popups.size(), 1u);
    if (popups.empty()) return {};
    return {popups.back().title, popups.back().message};
  }
};

TEST_F(OnlineEntryTest, TheRecordersDefinitionIsReadByItsNameAndLength) {
  for (const char *reply : {"OK meas.def 4711", "OK meas.def\r\n4711"}) {
    SCOPED_TRACE(reply);
    connectAs(1, "DEV");
    replies_["GETDEFNAME"] = reply;
    sent_.clear();
    reads_.clear();
    MenuCallback_Online(0, 581, nullptr, 0);
    EXPECT_EQ(sent_, std::vector<std::string>{"GETDEFNAME"});
    EXPECT_EQ(reads_, std::vector<std::string>{"DEV\\meas.def 1 4711"});
    EXPECT_GT(onlinePanel(), 0);
    EXPECT_STREQ(g_DefFileName, LRST(60.080f));
    EXPECT_TRUE(cvi_test_popups().empty());
    Online_Pan_Close(onlinePanel(), 0, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(onlinePanel(), 0);
  }
}

TEST_F(OnlineEntryTest, ANameThatIsNoPlainDefinitionNameIsRefusedAndNothingRead) {
  struct Case {
    std::string reply;
    int reads;  // read_def fails for the one whose file is not as long as named
  };
  const Case cases[] = {
      {"OK ..\\x.def 10", 0},
      {"OK C:\\x.def 10", 0},
      {"OK " + std::string(296, 'n') + ".def 10", 0},
      {"OK meas.def 4711", 1},
  };
  connectAs(1, "DEV");
  readResult_ = -1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reply.substr(0, 30));
    replies_["GETDEFNAME"] = c.reply;
    reads_.clear();
    cvi_test_clear_popups();
    MenuCallback_Online(0, 581, nullptr, 0);
    EXPECT_EQ(static_cast<int>(reads_.size()), c.reads);
    const auto [title, text] = onlyPopup();
    EXPECT_EQ(title, LRST(60.083f));
    EXPECT_EQ(text.rfind(std::string(LRST(60.082f)) + ": DEV\\", 0), 0u) << text;
    EXPECT_EQ(onlinePanel(), 0);
  }
}

TEST_F(OnlineEntryTest, NoMeasurementOnTheRecorderShowsItsMessage) {
  // Its escaped line break becomes a real one.
  const std::string expected = [] {
    std::string text = LRST(60.092f);
    const size_t at = text.find("\\n");
    if (at != std::string::npos) text.replace(at, 2, "\n");
    return text;
  }();
  ASSERT_NE(expected.find('\n'), std::string::npos);
  struct Case {
    int kind;
    const char *reply;
    int active;
  };
  const Case cases[] = {{1, "NOK", 1}, {4, "OK meas.def 4711", 0}, {4, "N", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reply);
    connectAs(c.kind, "DEV");
    ActiveDefName.active = c.active;
    replies_["GETDEFNAME"] = c.reply;
    reads_.clear();
    cvi_test_clear_popups();
    MenuCallback_Online(0, 581, nullptr, 0);
    EXPECT_TRUE(reads_.empty());
    EXPECT_EQ(onlyPopup(), std::make_pair(std::string(LRST(60.093f)), expected));
    EXPECT_EQ(onlinePanel(), 0);
  }
  // The active measurement of a second-generation recorder is read.
  ActiveDefName.active = 1;
  replies_["GETDEFNAME"] = "OK meas.def 4711";
  MenuCallback_Online(0, 581, nullptr, 0);
  EXPECT_EQ(reads_, std::vector<std::string>{"DEV\\meas.def 1 4711"});
  EXPECT_GT(onlinePanel(), 0);
}

TEST_F(OnlineEntryTest, AFolderStationUsesItsFirstDefinition) {
  const std::string folder = dir_ + "/s";
  // The station list keeps 30 characters of an address.
  if (folder.size() > 30) GTEST_SKIP() << "the test folder's path is longer than a station address";
  std::filesystem::create_directories(folder);
  connectAs(6, folder.c_str());
  MenuCallback_Online(0, 581, nullptr, 0);
  EXPECT_EQ(onlyPopup(), std::make_pair(std::string(LRST(60.074f)), std::string(LRST(60.075f))));
  EXPECT_TRUE(reads_.empty());
  EXPECT_EQ(onlinePanel(), 0);

  writeFile(folder + "/b.def", "b");
  writeFile(folder + "/a.DEF", "a");
  writeFile(folder + "/0.txt", "c");
  MenuCallback_Online(0, 581, nullptr, 0);
  EXPECT_TRUE(sent_.empty()) << "a folder station is not asked";
  EXPECT_EQ(reads_, std::vector<std::string>{folder + "\\a.DEF 0 0"});
  EXPECT_GT(onlinePanel(), 0);
}

}  // namespace
