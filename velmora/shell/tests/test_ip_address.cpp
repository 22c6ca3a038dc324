// The address rule as one table: the connection dialogs' check and the
// TCP/IP settings popup's check must agree on every text.
#include <string>

#include <gtest/gtest.h>

#include "shell/ip_address_text.h"

namespace {

struct AddressCase {
  const char *text;
  bool valid;
};

const AddressCase kAddresses[] = {
    {"192.168.1.10", true},
    {"127.0.0.1", true},
    {"255.255.255.255", true},
    {"0.0.0.1", true},
    {"0.0.0.0", false},    // all zeros
    {"1.2.3", false},      // three numbers
    {"1.2.3.4.5", false},  // five numbers
    {"1..3.4", false},     // an empty component
    {"1.2..3.4", false},
    {".1.2.3.4", false},   // a leading dot
    {"1.2.3.4.", false},   // a trailing dot
    {" 1.2.3.4", false},   // a leading blank
    {"1.2.3.4 ", false},   // a trailing blank
    {"1.2 .3.4", false},
    {"1.2.3.256", false},  // a number above 255
    {"1.2.3.99999999999999999999", false},
    {"1.2.3.4x", false},   // characters after the fourth number
    {"1.2.x.4", false},
    {"-1.2.3.4", false},
    {"", false},
};

TEST(IpAddressText, OneRuleForBothChecks) {
  for (const AddressCase &c : kAddresses) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(IP_Address_FormatCheck(c.text), c.valid ? 0 : 1);
    EXPECT_EQ(check_correct_ip(c.text), c.valid ? 1 : 0);
  }
  EXPECT_EQ(IP_Address_FormatCheck(nullptr), 1);
  EXPECT_EQ(check_correct_ip(nullptr), 0);
}

TEST(IpAddressText, BlanksAndPointsBothWays) {
  char text[] = "192 168 1 10";
  EXPECT_EQ(remove_points(text, 1), 0);
  EXPECT_STREQ(text, "192.168.1.10");
  EXPECT_EQ(IP_Address_FormatCheck(text), 0);
  EXPECT_EQ(remove_points(text, 0), 0);
  EXPECT_STREQ(text, "192 168 1 10");
}

}  // namespace
