// The self-test report: each tag's text, written out by hand from the
// report's rules, with the labels showing as their message numbers.
#include <gtest/gtest.h>

#include <string>

#include "service/selftest_report.h"
#include "service_fixture.h"

namespace {

// The input is passed as a begin and end pointer, so its length comes from the range. The check on
// the return value covers every conversion made through this helper.
std::string convert(const std::string &text) {
  std::string out;
  EXPECT_EQ(convert_selftest(text.data(), text.data() + text.size(), &out), 0);
  return out;
}

class StationSelftestReport : public ServiceTest {};

TEST_F(StationSelftestReport, EachTagAsTheReportShowsIt) {
  // Some rows need tracing. 2049 is 2048 + 1, so bits 0 and 11 are set; bits 0 to 7 are the
  // outputs and 8 to 11 the inputs, which gives O0 and I3. A free space of -1 drops the bracketed
  // part. After E even a Z line and a "%s" come out as they went in, so the text must not serve as
  // a format.
  struct Case {
    const char *name, *input, *expected;
  } cases[] = {
      {"two-digit year 99", "Z 07.11.99 08:05:03\n", "49.024 07.11.1999 08:05:03\n"},
      {"four-digit year", "Z 1.2.2024 13:4:5\n", "49.024 01.02.2024 13:04:05\n"},
      {"disk without free space known", "K 2000 -1\n", "2000 MB\n"},
      {"disk with free space", "K 2000 512\n", "2000 MB (512 MB free)\n"},
      {"outputs and inputs of 2049", "A 2049\n",
       "O0: 1\nO1: 0\nO2: 0\nO3: 0\nO4: 0\nO5: 0\nO6: 0\nO7: 0\n\r\nI0: 0\nI1: 0\nI2: 0\nI3: 1\n"},
      {"supply with maximum", "U 12.5 13\n", "49.035 12.50V, Max. 13.00V \n"},
      {"supply with one value", "U 5\n", "49.036  5.00V\n"},
      {"the rest after E unchanged", "L\nE\nZ 1.1.1 1:1:1\nfree text %s\n", "\nZ 1.1.1 1:1:1\nfree text %s\n"},
      {"type, name, MAC, GPS", "G CORVAN2\nN rec01\nM 00:11:22:33:44:55\nP MEINBERG\n",
       "49.047:  CORVAN2 \n49.131 rec01\nMAC-Addr: 00:11:22:33:44:55\nGPS:  MEINBERG \n\n"},
      {"hint line keeps its end, short ones skipped", "H\nH fan slow\r\n", "3.047: fan slow\r\n"},
      {"boards", "B 1 0 3 1\n", "49.025\n49.026\n49.029 10 MHz\n49.030\n\n"},
      {"digital groups", "D 0 1 2 7 25\n",
       "Digital I/O\nGroup 1: Empty\nGroup 2: 12 Inputs\nGroup 3: 12 Outputs\nGroup 4: Delay: 25\n\n"},
      {"channels", "O 3 -12\nR 2 1.5\nV 1 0.25\nS 4 LEM-200A\n",
       "49.031 3: -12 LSBs\n49.032 2:    1.50 LSBs\n49.033 1: 2.500000e-01 V/LSB\n49.034 4: LEM-200A\n"},
      {"current, temperature, load", "I 0.125\nT 41.5\nC 37\n", "49.038  0.125A\n49.037 41.50C\n49.062    37%\n"},
      {"unknown tags skipped", "X 1\nQ\n", ""},
      {"a line that does not scan keeps the earlier values", "K 100 50\nK x\n",
       "100 MB (50 MB free)\n100 MB (50 MB free)\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(convert(c.input), c.expected) << c.name;
}

TEST_F(StationSelftestReport, LongWordsStayWithinTheirFields) {
  // A sensor word longer than its report column is cut at 128 characters;
  // a line over 255 characters continues as the next line.
  std::string word(300, 'w');
  // The first 255 characters hold "S 1 " and 251 letters, still more than the 128 that fit. Only
  // the start of the output is compared, as the remainder is handled as a line of its own.
  std::string out = convert("S 1 " + word + "\n");
  EXPECT_EQ(out.rfind("49.034 1: " + std::string(128, 'w') + "\n", 0), 0u) << out.substr(0, 200);
}

TEST_F(StationSelftestReport, ANineThousandCharacterReportIsConvertedWhole) {
  // Boards and digital groups expand into several texts each, far past the
  // length of the self-test itself.
  std::string input, expected;
  // Each round adds 31 characters of input and 246 of expected text, so the loop ends after 291
  // rounds with 9021 characters in and 71586 out.
  while (input.size() < 9000) {
    // 4095 has all twelve bits set, so each output and input shows 1.
    input += "B 1 1 1 1\nD 3 3 3 3 100\nA 4095\n";
    expected += "49.025\n49.026\n49.027\n49.028 500 kHz\n49.030\n\n";
    expected += "Digital I/O\n";
    for (int g = 1; g <= 4; g++) expected += "Group " + std::to_string(g) + ": 6 analog Outputs\n";
    expected += "Delay: 100\n\n";
    for (int o = 0; o < 8; o++) expected += "O" + std::to_string(o) + ": 1\n";
    expected += "\r\n";
    for (int i = 0; i < 4; i++) expected += "I" + std::to_string(i) + ": 1\n";
  }
  std::string out = convert(input);
  EXPECT_GT(out.size(), input.size() + 5000);
  EXPECT_EQ(out, expected);
}

}  // namespace
