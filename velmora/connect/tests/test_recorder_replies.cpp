// The readers of the recorder's replies: words land in their fields, cut to
// the field widths, whatever the reply holds.
#include <gtest/gtest.h>

#include <string>

#include "connect/recorder_replies.h"

namespace {

TEST(LinkRecorderReplies, TypeWordsByCount) {
  struct Case {
    std::string reply, name, type, serial;
  };
  const Case cases[] = {
      {"OK rec01 CORVAN2 4711", "rec01", "CORVAN2", "4711"},
      {"OK 4711 CORVAN2 ", "", "CORVAN2", "4711"},
      {"OK 4711", "", "", "4711"},
      {"OK", "", "", ""},
      {"", "", "", ""},
      // Each word keeps to its field; the rest of a long word is read as the next one.
      {"OK " + std::string(25, 'n') + " T S", std::string(20, 'n'), "nnnnn", "T"},
      {"OK a b " + std::string(40, 's'), "a", "b", std::string(15, 's')},
  };
  for (const Case &c : cases) {
    RecorderTypeWords w;
    ConnectReply_NetworkType(c.reply.c_str(), &w);
    EXPECT_EQ(w.name, c.name) << c.reply;
    EXPECT_EQ(w.type, c.type) << c.reply;
    EXPECT_EQ(w.serial, c.serial) << c.reply;
  }
  RecorderTypeWords w;
  ConnectReply_SerialType("OK 0123456789AB CORVAN1", &w);
  EXPECT_STREQ(w.serial, "012345678");
  EXPECT_STREQ(w.type, "9AB");
  char name[10];
  ConnectReply_LinkName("VLM4711XYZ other words\r\n", name);
  EXPECT_STREQ(name, "VLM4711XY");
}

TEST(LinkRecorderReplies, NumbersAtTheStart) {
  EXPECT_EQ(ConnectReply_BaudRate("9600"), 9600);
  EXPECT_EQ(ConnectReply_BaudRate("19200\r\n"), 19200);
  EXPECT_EQ(ConnectReply_BaudRate("OK 9600"), 0);
  EXPECT_EQ(ConnectReply_BaudRate("-5"), 0);
  EXPECT_EQ(ConnectReply_BaudRate("99999999999999999999"), 0);
  EXPECT_EQ(ConnectReply_VersionHead("20051107 V3.2", 13), 20051107);
  EXPECT_EQ(ConnectReply_VersionHead("1234567890", 10), 12345678);  // only 8 bytes count
  EXPECT_EQ(ConnectReply_VersionHead("", 0), 0);
}

}  // namespace
