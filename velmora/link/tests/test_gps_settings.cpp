// GPS settings: receiver keywords and their baud rates, the clamps, the
// file text byte for byte, and the readers of the file and of GETGPS.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/gps_settings.h"

namespace {

// Covers the GPS settings helpers, with each test working on local structs and buffers. A keyword
// cut from a list entry decides the baud rate. A settings struct is turned into file text and read
// back, and a recorder reply fills the same struct, from which the SETGPS command is then built.
// The readers start from a struct set by GpsSettings_Defaults, so a field that still holds its
// default shows what a reader left alone.
TEST(GpsSettings, ReceiverKeywordsAndBaudRates) {
  struct Case {
    const char *entry, *keyword;
    int baud;
  } const cases[] = {
      {"Meinberg receiver (MEINBERG)", "MEINBERG", 9600},
      {"  Hopf clock ( HOPF ) extra", "HOPF", 9600},
      {"Trimble (TRIMBLE)", "TRIMBLE", 19200},
      {"  GARMIN  ", "GARMIN", 19200},  // no parentheses: the whole entry
      {"open (MEINBERG", "MEINBERG", 9600},
      {"meinberg (meinberg)", "meinberg", 19200},
  };
  for (const Case &c : cases) {
    // The "?" makes a call that writes nothing fail the comparison below.
    char keyword[kGpsReceiverMax + 1] = "?";
    GpsSettings_ReceiverKeyword(c.entry, keyword, sizeof keyword);
    EXPECT_STREQ(keyword, c.keyword) << c.entry;
    // The lookup takes the keyword just extracted and minds its case: "MEINBERG" gives 9600,
    // "meinberg" gives 19200.
    EXPECT_EQ(GpsSettings_BaudRate(keyword), c.baud) << c.entry;
  }
}

TEST(GpsSettings, Clamps) {
  EXPECT_DOUBLE_EQ(GpsSettings_ClampPulseTime(0.5), 1.0);
  EXPECT_DOUBLE_EQ(GpsSettings_ClampPulseTime(80), 70.0);
  EXPECT_DOUBLE_EQ(GpsSettings_ClampPulseTime(12.5), 12.5);
  EXPECT_EQ(GpsSettings_ClampTzOffset(90000), 86400);
  EXPECT_EQ(GpsSettings_ClampTzOffset(-90000), -86400);
  EXPECT_EQ(GpsSettings_ClampTzOffset(-3600), -3600);
}

TEST(GpsSettings, FileTextByteForByteAndBack) {
  GpsSettings_t s;
  GpsSettings_Defaults(&s);
  std::strcpy(s.receiver, "HOPF");
  s.pulseSlope = 1;
  s.pulseTime = 10.0;
  s.tzOffset = -3600;
  char text[256];
  const char expected[] = "GPSRECEIVER: HOPF\r\nPULSESLOPE: 1\r\nPULSETIME: 10.0\r\nTZOFFSET: -3600\r\n";
  ASSERT_EQ(GpsSettings_FileText(&s, text, sizeof text), static_cast<int>(std::strlen(expected)));
  EXPECT_STREQ(text, expected);
  // The text is 19 + 15 + 17 + 17 = 68 bytes, so 20 bytes cannot hold it, and the result is -1
  // instead of a shortened length.
  char small[20];
  EXPECT_EQ(GpsSettings_FileText(&s, small, sizeof small), -1);

  GpsSettings_t read;
  GpsSettings_Defaults(&read);
  ASSERT_EQ(GpsSettings_ReadFileText(expected, &read), 0);
  EXPECT_STREQ(read.receiver, "HOPF");
  EXPECT_EQ(read.pulseSlope, 1);
  EXPECT_DOUBLE_EQ(read.pulseTime, 10.0);
  EXPECT_EQ(read.tzOffset, -3600);
}

TEST(GpsSettings, FileReaderKeepsWithinTheReceiverField) {
  GpsSettings_t read;
  GpsSettings_Defaults(&read);
  // The keys stand in another order than the writer's, with bare line feeds and extra blanks
  // before the value.
  std::string text = "TZOFFSET: 7200\nGPSRECEIVER:   " + std::string(200, 'X') + "\nPULSESLOPE: 0\n";
  EXPECT_EQ(GpsSettings_ReadFileText(text.c_str(), &read), -1);  // PULSETIME missing: unknown
  EXPECT_EQ(std::strlen(read.receiver), static_cast<size_t>(kGpsReceiverMax));
  // The fields found are stored although the result is -1, so a caller must not take -1 to mean an
  // untouched struct.
  EXPECT_EQ(read.tzOffset, 7200);
  EXPECT_DOUBLE_EQ(read.pulseTime, 1.0);
}

TEST(GpsSettings, RecorderRepliesAndTheSetCommand) {
  GpsSettings_t s;
  GpsSettings_Defaults(&s);
  EXPECT_EQ(GpsSettings_ReadReply("NOK no right", &s), -1);
  EXPECT_EQ(GpsSettings_ReadReply("OK MEINBERG 1", &s), -1);
  EXPECT_STREQ(s.receiver, "");  // a short reply changes nothing
  ASSERT_EQ(GpsSettings_ReadReply("OK MEINBERG 1 2.5 3600", &s), 0);
  EXPECT_STREQ(s.receiver, "MEINBERG");
  EXPECT_EQ(s.pulseSlope, 1);
  EXPECT_DOUBLE_EQ(s.pulseTime, 2.5);
  EXPECT_EQ(s.tzOffset, 3600);
  char command[128];
  ASSERT_GT(GpsSettings_SetCommand(&s, command, sizeof command), 0);
  // The last word is the baud rate that goes with the receiver; changing the receiver to TRIMBLE
  // below turns it into 19200.
  EXPECT_STREQ(command, "SETGPS MEINBERG 1 2.5 3600 9600");
  std::strcpy(s.receiver, "TRIMBLE");
  s.pulseTime = 1.0;
  GpsSettings_SetCommand(&s, command, sizeof command);
  EXPECT_STREQ(command, "SETGPS TRIMBLE 1 1.0 3600 19200");
  // All four values are present, so the receiver's length alone makes this fail, where the file
  // reader cuts a long one to fit.
  std::string longReply = "OK " + std::string(100, 'Y') + " 0 1.0 0";
  EXPECT_EQ(GpsSettings_ReadReply(longReply.c_str(), &s), -1);  // a receiver past its field does not read as one
}

}  // namespace
