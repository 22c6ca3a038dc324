// The calibration's reply readers and command texts, against replies built
// here the way the recorder lays them out.
#include <gtest/gtest.h>

#include <string>

#include "servicepanels/calibration_replies.h"

namespace {

// Pads the text with blanks to 128 characters and adds CR LF, so each block takes 130 bytes. The
// text may hold 128 characters at most: beyond that the unsigned subtraction wraps and std::string
// throws.
std::string calibration_block(const std::string &text) { return text + std::string(128 - text.size(), ' ') + "\r\n"; }

// Probe texts count from 1 while records count from 0, so records[0] must come back as "probe 1".
// With 8 blocks the values start at byte 4 + 8 * 130 = 1044.
std::string eegain(int blocks, const std::string &values) {
  std::string reply = "OK\r\n";
  for (int i = 0; i < blocks; i++) reply += calibration_block("probe " + std::to_string(i + 1));
  return reply + values;
}

const char kEightGains[] = "\n1.0\r\n2.0\r\n3.0\r\n4.0\r\n5.0\r\n6.0\r\n7.0\r\n8.25\r\n";

}  // namespace

// A right is granted by the flag at its own position or by the fourth flag. "OK 0 0 1" still
// grants right 3 although the fourth flag is absent, while right 5 is refused even with all four
// flags set.
TEST(StationCalibrationReplies, RightsGrantTheirOwnNumberOrFullAdministration) {
  struct Case {
    const char *reply;
    int right, granted;
  } cases[] = {
      {"OK 1 1 1 1", 3, 1}, {"OK 0 0 1 0", 3, 1}, {"OK 0 0 0 1", 3, 1}, {"OK 1 1 0 0", 3, 0},
      {"OK 0 0 1 0", 4, 0}, {"OK 0 0 0 1", 4, 1}, {"NOK", 3, 0},        {"OK 0 0 1", 3, 1},
      {"OK 1", 3, 0},       {"", 3, 0},           {"OK 1 0 0 0", 1, 1}, {"OK 1 1 1 1", 5, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(Cal_RightGranted(c.reply, c.right), c.granted) << c.reply << " right " << c.right;
}

// Kinds 1 and 4 share setup A, and an unknown kind such as 5 gives a null pointer. The other tests
// dereference the result directly because they ask for known kinds.
TEST(StationCalibrationReplies, SetupsFollowTheCalibrationKind) {
  ASSERT_NE(Cal_SetupFor(1, 1), nullptr);
  EXPECT_EQ(Cal_SetupFor(1, 1)->name, 'A');
  EXPECT_EQ(Cal_SetupFor(4, 4)->name, 'A');
  EXPECT_EQ(Cal_SetupFor(2, 1)->name, 'B');
  EXPECT_EQ(Cal_SetupFor(2, 1)->channels, 40);
  EXPECT_EQ(Cal_SetupFor(3, 1)->name, 'C');
  EXPECT_STREQ(Cal_SetupFor(3, 1)->extraCommand, "READSENSID 1");
  EXPECT_EQ(Cal_SetupFor(5, 1), nullptr);
}

TEST(StationCalibrationReplies, ProbeTextsAndGainsAreReadAtTheirStrides) {
  CalChannel records[8] = {};
  ASSERT_EQ(Cal_ReadValues(eegain(8, kEightGains).c_str(), *Cal_SetupFor(1, 1), records), 1);
  EXPECT_EQ(Cal_Trimmed(records[0].probe), "probe 1");
  EXPECT_EQ(std::string(records[7].probe).size(), 128u);  // kept as it stands
  EXPECT_FLOAT_EQ(records[0].gain, 1.0f);
  EXPECT_FLOAT_EQ(records[2].gain, 3.0f);
  EXPECT_FLOAT_EQ(records[7].gain, 8.25f);
}

// Each reply breaks off at a different stage of the layout. A reader has to check the whole reply
// before it stores the first value, or a refused reply would leave half-filled records.
TEST(StationCalibrationReplies, ShortRepliesAreRefusedAndStoreNothing) {
  const CalSetup &a = *Cal_SetupFor(1, 1);
  const std::string cases[] = {
      "OK",
      eegain(3, ""),                                   // blocks missing
      eegain(8, ""),                                   // no gains
      eegain(8, "\n1.0\r\n2.0\r\n3.0\r\n"),            // gains missing
      eegain(8, "\n1.0\r\n2.0                   3.0"),  // no line end within 20
      eegain(7, "") + std::string(100, ' '),           // last block cut
  };
  for (const std::string &reply : cases) {
    CalChannel records[8] = {};
    // The mark 42 occurs in none of the replies, so finding it afterwards proves that the gain was
    // not touched.
    records[0].gain = 42;
    EXPECT_EQ(Cal_ReadValues(reply.c_str(), a, records), 0) << reply.size();
    EXPECT_FLOAT_EQ(records[0].gain, 42.0f);
    EXPECT_STREQ(records[0].probe, "");
  }
  CalChannel records[8] = {};
  EXPECT_EQ(Cal_ReadSensorTexts(eegain(7, "").c_str(), 8, records), 0);
  EXPECT_STREQ(records[0].sensor, "");
}

TEST(StationCalibrationReplies, SensorTextsAreTrimmed) {
  CalChannel records[8] = {};
  std::string reply = "OK\r\n";
  // Only the second block carries text. The others are 128 blanks and must come back empty, while
  // the double blank inside the text survives the trimming.
  for (int i = 0; i < 8; i++) reply += calibration_block(i == 1 ? "PT 100/5A  s/n 77" : "");
  ASSERT_EQ(Cal_ReadSensorTexts(reply.c_str(), 8, records), 1);
  EXPECT_STREQ(records[1].sensor, "PT 100/5A  s/n 77");
  EXPECT_STREQ(records[0].sensor, "");
}

TEST(StationCalibrationReplies, FortyChannelsCarryGainsAndSecondFactors) {
  // The runs of 'g' and 'f' are filler the reader has to step over: 21 bytes before the gains and
  // 17 before the second factors. Letters cannot pass for numbers, so a wrong offset shows up.
  std::string reply = "OK\r\n" + std::string(21, 'g');
  for (int i = 0; i < 40; i++) reply += std::to_string(i + 1) + ".5\r\n";
  reply += std::string(17, 'f');
  for (int i = 0; i < 40; i++) reply += "-" + std::to_string(i) + ".25\r\n";
  CalChannel records[40] = {};
  const CalSetup &b = *Cal_SetupFor(2, 1);
  ASSERT_EQ(Cal_ReadValues(reply.c_str(), b, records), 1);
  EXPECT_FLOAT_EQ(records[0].gain, 1.5f);
  EXPECT_FLOAT_EQ(records[39].gain, 40.5f);
  EXPECT_FLOAT_EQ(records[0].factor2, 0.25f * -1);
  EXPECT_FLOAT_EQ(records[39].factor2, -39.25f);
  std::string write = Cal_GainWrite(b, records);
  // The 40 gains come first and the 40 second factors follow, which is why 4.050000e+01 stands
  // right before -2.500000e-01 in the next check.
  EXPECT_EQ(write.rfind("SETGAIN 1.500000e+00 2.500000e+00 ", 0), 0u) << write;
  EXPECT_NE(write.find(" 4.050000e+01 -2.500000e-01 "), std::string::npos);
  // The tail is 13 characters of number, a blank, CR and LF, 16 in all: the blank after the last
  // value belongs to the format.
  EXPECT_EQ(write.substr(write.size() - 16), "-3.925000e+01 \r\n");
  int values = 0;
  // Each value in exponent form holds one small 'e', and the capital E of SETGAIN does not count,
  // so the sum is the number of values: 40 + 40.
  for (char c : write) values += c == 'e';
  EXPECT_EQ(values, 80);
}

TEST(StationCalibrationReplies, TextWritesKeepTheirFormats) {
  EXPECT_EQ(Cal_ProbeWrite(2, "clamp 1000 A"), "WRITESENSID 2 clamp 1000 A\r\n");
  EXPECT_EQ(Cal_SensorWrite(8, "x"), "WRITESENSIDX  8 1 x\r\n");
  // 200 characters are cut to 128, the width of a text block in the replies.
  std::string longText(200, 'z');
  EXPECT_EQ(Cal_ProbeWrite(1, longText.c_str()), "WRITESENSID 1 " + std::string(128, 'z') + "\r\n");
}
