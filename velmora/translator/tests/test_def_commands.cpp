// The hardware configuration and configure commands, read back from the
// rendered document with xmllint.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "translator/def_commands.h"
#include "translator_fixture.h"
#include "xml/tests/xml_check.h"

namespace {

// The table is kept beside the document because the builder writes to it as well: it sets scales
// to 0 and probe types to "OFF", and the tests compare both sides.
struct Built {
  ic_table table;
  std::string doc;
  int result;
};

// Presets the table, then lets prepare override entries, and only then builds, so a test's changes
// reach the command. The text is rendered before the tree is freed. Since prepare is a plain
// function pointer, only lambdas without captures can be passed.
Built hardware(int system, int computed, uint32_t coupling = 0, void (*prepare)(ic_table *) = nullptr) {
  Built b;
  reset_ic_table(&b.table);
  EXPECT_EQ(set_ic_table(&b.table, system, computed, 0), 0);
  if (prepare) prepare(&b.table);
  kxp_form_node *root = kxp_form_init("", "");
  b.result = cv1_def_add_hw_config(root, &b.table, coupling);
  b.doc = render_list(root);
  kxp_form_free_all(root);
  EXPECT_EQ(xmllint_complaints(b.doc), "");
  return b;
}

const char kHw[] = "/list/command[@type='set_hardware_configuration']";

TEST(HardwareCommand, SystemZeroWithTheComputedThirdCurrent) {
  // Every input gets a real probe type after the preset, so the "OFF" read back at input 6 can
  // only come from the builder replacing "100A".
  Built b = hardware(0, 1, 0, [](ic_table *t) {
    for (int i = 0; i < 8; i++) std::strcpy(t->probe_types[i], i < 4 ? "600V" : "100A");
  });
  ASSERT_EQ(b.result, 0);
  const std::string hw = kHw;
  EXPECT_EQ(text(b.doc, hw + "/description"), "Set input configuration");
  EXPECT_EQ(text(b.doc, hw + "/system"), "0");
  // The mask keeps all eight bits although input 6 is sent as "OFF".
  EXPECT_EQ(text(b.doc, hw + "/mask"), "000000ff");
  EXPECT_EQ(text(b.doc, hw + "/channels"), "11");
  EXPECT_EQ(texts(b.doc, hw + "/probe_types/value"),
            (std::vector<std::string>{"600V", "600V", "600V", "600V", "100A", "100A", "OFF", "100A"}));
  EXPECT_EQ(text(b.doc, hw + "/probe_change_timeout"), "5000");
  EXPECT_EQ(texts(b.doc, hw + "/offsets/value"), std::vector<std::string>(8, "0"));
  EXPECT_EQ(texts(b.doc, hw + "/scales/value"), (std::vector<std::string>{"1", "1", "1", "1", "1", "1", "0", "1"}));
  EXPECT_EQ(text(b.doc, "count(" + hw + "/matrix/value)"), "88");
  EXPECT_EQ(b.table.scales[6], 0);
  EXPECT_STREQ(b.table.probe_types[6], "OFF");
  // The element order the recorder reads.
  EXPECT_EQ(xmllint_xpath(b.doc, "count(" + hw + "/*)"), "10");
  EXPECT_EQ(text(b.doc, "name(" + hw + "/*[5])"), "probe_types");
  EXPECT_EQ(text(b.doc, "name(" + hw + "/*[10])"), "matrix");
  EXPECT_EQ(text(b.doc, "count(" + hw + "/transient_sample_rate)"), "0");
}

TEST(HardwareCommand, MatrixRowIsTheInputAndColTheChannel) {
  Built b = hardware(0, 1);
  const std::string m = std::string(kHw) + "/matrix/value";
  // Channel 9 (the computed third current) is -I1 - I2: inputs 4 and 5.
  EXPECT_EQ(text(b.doc, m + "[@row='4' and @col='9']"), "-1");
  EXPECT_EQ(text(b.doc, m + "[@row='5' and @col='9']"), "-1");
  EXPECT_EQ(text(b.doc, m + "[@row='6' and @col='9']"), "0");
  // Channels outer: the first eight values are channel 0's, inputs 0 to 7.
  EXPECT_EQ(xmllint_xpath(b.doc, "count((" + m + ")[position() <= 8][@col='0'])"), "8");
  // Value n, counted from 1, has row (n - 1) % 8 and column (n - 1) / 8: value 8 is row 7 of
  // column 0, value 9 opens column 1, and value 88 closes column 10.
  EXPECT_EQ(text(b.doc, "(" + m + ")[8]/@row"), "7");
  EXPECT_EQ(text(b.doc, "(" + m + ")[9]/@col"), "1");
  EXPECT_EQ(text(b.doc, "(" + m + ")[88]/@col"), "10");
}

TEST(HardwareCommand, ForcedAndSwitchedOffInputs) {
  struct Case {
    int system, computed;
    const char *off;  // inputs sent as "OFF", as digits
  };
  // The computed flag switches off one more input on system 2 (input 6) and on system 4 (input 5),
  // but none on systems 1 and 3. Digits are collected in rising order, so "26" means inputs 2 and
  // 6.
  static const Case cases[] = {{1, 1, ""}, {3, 1, ""}, {2, 0, "2"}, {2, 1, "26"}, {4, 0, "1"}, {4, 1, "15"}, {0, 0, ""}};
  for (const auto &c : cases) {
    Built b = hardware(c.system, c.computed);
    std::string off;
    for (int i = 0; i < 8; i++)
      if (text(b.doc, std::string(kHw) + "/probe_types/value[@id='" + std::to_string(i) + "']") == "OFF") {
        off += static_cast<char>('0' + i);
        EXPECT_EQ(b.table.scales[i], 0);
      }
    EXPECT_EQ(off, c.off) << "system " << c.system << " computed " << c.computed;
  }
  Built one = hardware(1, 0);
  EXPECT_EQ(text(one.doc, std::string(kHw) + "/channels"), "14");
  // One value for each pair of input and channel: 8 * 14 here, against 8 * 11 = 88 on system 0.
  EXPECT_EQ(text(one.doc, "count(" + std::string(kHw) + "/matrix/value)"), "112");
}

TEST(HardwareCommand, ProbeTypeHoldingOffIsSentAsItStandsWithScaleZero) {
  Built b = hardware(0, 0, 0, [](ic_table *t) {
    // A type that merely contains "OFF" is enough to bring the scale to 0.
    std::strcpy(t->probe_types[3], "XOFFX");
    t->scales[1] = 1.0 / 3.0;
  });
  const std::string hw = kHw;
  EXPECT_EQ(text(b.doc, hw + "/probe_types/value[@id='3']"), "XOFFX");
  EXPECT_EQ(text(b.doc, hw + "/scales/value[@id='3']"), "0");
  EXPECT_EQ(b.table.scales[3], 0);
  // Fractions are cut to six digits with rounding: 1/3 gives 0.333333 and -2/3 gives -0.666667.
  EXPECT_EQ(text(b.doc, hw + "/scales/value[@id='1']"), "0.333333");
  Built two = hardware(2, 0);
  EXPECT_EQ(text(two.doc, hw + "/matrix/value[@row='0' and @col='0']"), "-0.666667");
}

TEST(HardwareCommand, CouplingBits) {
  // 0x81 sets bits 0 and 7, so those two inputs are DC coupled. 0x100 is bit 8, which belongs to
  // no input and must change nothing.
  Built b = hardware(0, 0, 0x81 | 0x100);
  EXPECT_EQ(texts(b.doc, std::string(kHw) + "/coupling/value"),
            (std::vector<std::string>{"DC", "AC", "AC", "AC", "AC", "AC", "AC", "DC"}));
}

TEST(HardwareCommand, TransientSampleRate) {
  struct Case {
    double rate;
    const char *sent;  // empty: no element
  };
  // Rates are rounded to the nearest whole number; zero and negative rates leave the element out.
  static const Case cases[] = {{499999.5, "500000"}, {12800.4, "12800"}, {0, ""}, {-5, ""}};
  // Static, because a lambda can use such a variable without capturing it and so still converts to
  // the function pointer that hardware() takes.
  static double rate;
  for (const auto &c : cases) {
    rate = c.rate;
    Built b = hardware(0, 0, 0, [](ic_table *t) { t->transient_sample_rate = rate; });
    const std::string element = std::string(kHw) + "/transient_sample_rate";
    EXPECT_EQ(text(b.doc, "count(" + element + ")"), *c.sent ? "1" : "0") << c.rate;
    EXPECT_EQ(text(b.doc, element), c.sent);
  }
  rate = 1e16;  // beyond what the command carries: refused, not wrapped
  Built huge = hardware(0, 0, 0, [](ic_table *t) { t->transient_sample_rate = rate; });
  EXPECT_NE(huge.result, 0);
  EXPECT_EQ(text(huge.doc, "count(//transient_sample_rate)"), "0");
}

// A rate beyond any integer (a corrupt "Abtastfreq") refuses the command
// instead of sending a wrapped number.
TEST(HardwareCommand, AnImpossibleSampleRateRefusesTheCommand) {
  // 1e30 is beyond even a 64-bit integer (about 9.2e18). Converting such a double is undefined in
  // C++, so the range has to be checked before the conversion.
  Built b = hardware(0, 0, 0, [](ic_table *t) { t->transient_sample_rate = 1e30; });
  EXPECT_NE(b.result, 0);
  EXPECT_EQ(b.doc.find("<transient_sample_rate>"), std::string::npos);
}

TEST(ConfigureCommand, FrequencyModeAndFlagMask) {
  struct Case {
    double frequency;
    const char *frequencyClass;
  };
  // 55 is the last frequency of class 0. The command carries this class, not the frequency itself.
  static const Case cases[] = {{50, "0"}, {55, "0"}, {55.01, "1"}, {60, "1"}};
  for (const auto &c : cases) {
    kxp_form_node *root = kxp_form_init("", "");
    ASSERT_EQ(cv1_def_add_configure(root, c.frequency, 4, 8282112), 0);
    std::string doc = render_list(root);
    kxp_form_free_all(root);
    const std::string cmd = "/list/command[@type='request_configure']";
    EXPECT_EQ(text(doc, cmd + "/frequency"), c.frequencyClass) << c.frequency;
    EXPECT_EQ(texts(doc, cmd + "/*"),
              (std::vector<std::string>{"Configure system parameters", c.frequencyClass, "4", "0", "0", "8282112"}));
    // name() of an empty node set is "", so flag_mask, the sixth child, is also the last.
    EXPECT_EQ(text(doc, "name(" + cmd + "/*[7])"), "");
    EXPECT_EQ(text(doc, "name(" + cmd + "/*[6])"), "flag_mask");
  }
}

TEST(Builders, AFailedAdditionStopsTheCommand) {
  // A node whose children cannot be added: the null root.
  ic_table t;
  reset_ic_table(&t);
  set_ic_table(&t, 2, 1, 0);
  EXPECT_NE(cv1_def_add_hw_config(nullptr, &t, 0), 0);
  EXPECT_STREQ(t.probe_types[2], "OFF");  // the table changes are still made
  EXPECT_EQ(t.scales[6], 0);
  EXPECT_NE(cv1_def_add_configure(nullptr, 50, 4, 0), 0);
}

}  // namespace
