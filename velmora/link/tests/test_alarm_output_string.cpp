// The two forms of an alarm output's terms, converted both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/alarm_output_string.h"

namespace {

std::string convert(const std::string &text, int direction) {
  char buffer[kAlarmOutputStringMax + 1] = "";
  std::strncpy(buffer, text.c_str(), kAlarmOutputStringMax);
  EXPECT_EQ(ConvertOutputString(buffer, direction), 0);
  return buffer;
}

TEST(AlarmOutputString, BothFormsOfATerm) {
  struct Case {
    const char *file, *display;
  } const cases[] = {
      {"101C67108865", "0x65:0x04000001"},  // a linked box (bit 26) and channel 1
      {"110C4095", "0x6E:0x0FFF"},          // twelve channels: the short mask form
      {"2C65535", "0x02:0xFFFF"},
      {"140C65536", "0x8C:0x00010000"},     // just past the short form
      {"101C4294967295", "0x65:0xFFFFFFFF"},
      {"85C1 69C2", "0x55:0x0001 0x45:0x0002"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(convert(c.file, 1), c.display) << c.file;
    EXPECT_EQ(convert(c.display, 0), c.file) << c.display;
  }
}

TEST(AlarmOutputString, BlanksAndStrayWords) {
  EXPECT_EQ(convert("  85C1    69C2  ", 1), "0x55:0x0001 0x45:0x0002");
  EXPECT_EQ(convert("   ", 1), "");
  EXPECT_EQ(convert("85C1 junk 69C2 7C", 1), "0x55:0x0001 0x45:0x0002");
  EXPECT_EQ(convert("0x55:0x0001 0x45", 0), "85C1");
}

TEST(AlarmOutputString, DisplayFormKeepsWholeTermsWithinItsRoom) {
  // Sixty file terms of 3 characters grow to 11 each: 41 of them with their
  // blanks take 491 characters, 42 would take 503.
  std::string file;
  for (int k = 0; k < 60; k++) file += (k ? " " : "") + std::string("1C1");
  std::string display = convert(file, 1);
  EXPECT_LE(display.size(), static_cast<size_t>(kAlarmOutputStringMax));
  EXPECT_EQ(display.size(), 41u * 11 + 40);  // 41 whole terms: 491 characters
  EXPECT_EQ(display.substr(display.size() - 11), "0x01:0x0001");
}

}  // namespace
