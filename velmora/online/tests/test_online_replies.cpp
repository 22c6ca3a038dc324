// The two readers of the recorder's text in the online panel's module: the
// definition name of a "GETDEFNAME" reply and the time offset in the head
// line of an online reply; and the channel captions by measuring system.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "definition/def_registry.h"
#include "online/online_panel.h"
#include "online_panel_fixture.h"
#include "shell/messages.h"
#include "shell/velmora_main.h"

namespace {

// Seconds since 1900 of "d.m.y h:m:s", from the evaluation's independent script.
uint32_t utc_1900(const std::string &when) {
  return static_cast<uint32_t>(std::stoul(run_python("../../evaluation/tests/utc_seconds.py", "'" + when + "'")));
}

TEST(OnlineReplies, DefinitionNamesThatArePlainFileNamesAreTaken) {
  struct Case {
    std::string reply;
    int result;
    const char *name;
    long length;
  };
  const std::string longest = std::string(251, 'a') + ".def";  // 255 characters
  const std::string tooLong = std::string(296, 'a') + ".def";  // 300 characters
  const Case cases[] = {
      {"OK meas.def 4711", 0, "meas.def", 4711},
      {"OK meas.def\r\n4711", 0, "meas.def", 4711},  // the translator's form
      {"OK MEAS.DEF 12", 0, "MEAS.DEF", 12},
      {"OK " + longest + " 7", 0, longest.c_str(), 7},
      {"OK ..\\x.def 10", -1, "", 0},
      {"OK C:\\x.def 10", -1, "", 0},
      {"OK sub/x.def 10", -1, "", 0},
      {"OK a..b.def 10", -1, "", 0},
      {"OK " + tooLong + " 10", -1, "", 0},
      {"OK " + std::string(252, 'a') + ".def 10", -1, "", 0},  // 256 characters
      {"OK meas.txt 10", -1, "", 0},
      {"OK .def 10", -1, "", 0},
      {"OK meas.def", -1, "", 0},
      {"OK meas.def 0", -1, "", 0},
      {"OK meas.def -4711", -1, "", 0},
      {"OK", -1, "", 0},
      {"", -1, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reply.substr(0, 40));
    char name[kOnlineDefNameMax + 1] = "stale";
    long length = 99;
    EXPECT_EQ(OnlineEntry_ParseDefName(c.reply.c_str(), name, sizeof name, &length), c.result);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(length, c.length);
  }
  char small[8] = "";
  long length = 0;
  EXPECT_EQ(OnlineEntry_ParseDefName("OK measure.def 5", small, sizeof small, &length), -1) << "a name must fit";
}

TEST(OnlineReplies, TheTimeOffsetIsTheHeadLinesTimeMinusItsCount) {
  const uint32_t noon = utc_1900("17.5.2008 12:00:00");
  EXPECT_EQ(static_cast<uint32_t>(get_online_UNC("OK 1000 2008 5 17 138 12 0 0")), noon - 1000u);
  EXPECT_EQ(static_cast<uint32_t>(get_online_UNC("OK 1000 2008 5 17 138 12 0 0")), 3420013400u);
  EXPECT_EQ(static_cast<uint32_t>(get_online_UNC("OK 1000 2008 5 17 138 12 0 0\r\nUL1 IL1\r\n")), noon - 1000u);
  // A count above the time wraps modulo 2^32, as the readers take it.
  EXPECT_EQ(static_cast<uint32_t>(get_online_UNC("OK 4000000000 2008 5 17 138 12 0 0")),
            static_cast<uint32_t>(noon - 4000000000u));
  // Fields that do not read stay 0; a garbled line gives a number, no crash.
  get_online_UNC("OK");
  get_online_UNC("OK 1 -2147483648 -2147483648 2147483647 0 2147483647 2147483647 2147483647");
  EXPECT_EQ(get_online_UNC(nullptr), 0);
}

class OnlineCaptions : public OnlineModuleTest {};

TEST_F(OnlineCaptions, ChannelsAreNamedByTheMeasuringSystem) {
  struct Case {
    int system;
    const char *channel;
    float message;  // 0: the buffer stays
  };
  const Case cases[] = {
      {3, "UL1", 60.002f}, {1, "IMP", 60.030f}, {0, "UL1", 60.001f}, {2, "UL3", 60.009f},
      {4, "IL2", 60.021f}, {3, "UMP", 60.014f}, {5, "UL1", 0},       {-1, "UL1", 0},
      {3, "UL4", 0},       {3, "ul1", 0},       {0, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.system) + " " + c.channel);
    messystemflag = c.system;
    char caption[kMessageResultSize] = "as it was";
    map_online_channel_names(caption, c.channel);
    EXPECT_STREQ(caption, c.message != 0 ? LRST(c.message) : "as it was");
  }
  EXPECT_NE(std::string(LRST(60.001f)), std::string(LRST(60.002f))) << "the two systems name the channel differently";
}

}  // namespace
