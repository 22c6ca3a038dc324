// Titles, curve names, harmonic suffixes and export tree texts, with the
// program's message file (texts written out here as the file holds them)
// and with message texts far longer than the places they go into.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graph/graph_titles.h"
#include "graph_panel_fixture.h"
#include "shell/custom_memory.h"
#include "shell/messages.h"
#include "shell/tests/service_doubles.h"

namespace {

// Compares whole output strings for texts assembled from a diagram's name, its numbers and the
// message texts. Each test gets a fresh diagram and steers the result by overwriting its name,
// titles, harmonic number or file kind. The curve-name tests, and the one with overlong texts, put
// their own messages in place first and then reset the message module, in that order, before they
// ask for a text. Expected cuts are worked out from the length limits of the destinations.
class GraphTitles : public GraphPanelTest {
 protected:
  void SetUp() override {
    GraphPanelTest::SetUp();
    d = constructor_graph_datastruct(1, 4, 4, 0, nullptr, 3);
  }
  void TearDown() override {
    // The diagram goes before the base class tears down, the reverse of the set-up order.
    graph_free_diagram(d);
    GraphPanelTest::TearDown();
  }
  void name(const char *n) { std::snprintf(d->name, sizeof d->name, "%s", n); }
  std::string title(const char *n, int kind) {
    char record[30] = "";
    std::snprintf(record, sizeof record, "%s", n);
    char text[kGraphTitleSize];
    // Fills the buffer with 'x' beforehand, so a missing terminating zero would show as extra
    // characters in the returned string.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(GraphTitel(record, kind, text), 0);
    return text;
  }
  graph_datastruct *d = nullptr;
};

TEST_F(GraphTitles, TitleByGraphKindExtremeAndSystem) {
  struct Case {
    const char *name;
    int kind;
    const char *expected;
  };
  // A leading 1 or 2 adds the system at the end, and "Max" or "Min" behind it selects the extreme.
  // A 3 is not a system digit, so "3MaxU" gets neither. Kinds without a title give "--?--", still
  // followed by the system.
  static const Case cases[] = {
      {"1MaxU", 0, "Level-time maxima - System 1"},
      {"2MinU", 5, "Probability of minima - System 2"},
      {"URms", 0, "Level-time diagram"},
      {"MaxU", 17, "24-hour maxima"},
      {"1Min", 18, "Daily minima - System 1"},
      {"2URms", 19, "Feeder bars - System 2"},
      {"MaxU", 14, "Harmonic RMS values"},
      {"1U", 8, "Harmonic maxima - System 1"},
      {"U", 15, "Phasor diagram"},
      {"Spect", 1, "Spectrum"},
      {"U", 12, "Zero sequence"},
      {"U", 11, "Positive sequence"},
      {"U", 13, "Negative sequence"},
      {"U", 6, "Probability bars"},
      {"P", 9, "Active-power spectrum"},
      {"Q", 10, "Reactive-power spectrum"},
      {"URms", 16, "--?--"},
      {"1URms", 3, "--?-- - System 1"},
      // Only the three characters after the digit count.
      {"3MaxU", 0, "Level-time diagram"},
  };
  for (const Case &c : cases) EXPECT_EQ(title(c.name, c.kind), c.expected) << c.name << " kind " << c.kind;
}

TEST_F(GraphTitles, HarmonicSuffixOfSpectrumDiagrams) {
  struct Case {
    const char *name;
    int harmonic;
    const char *expected;
  };
  // The name has to begin with "Spect": "1Spect U" gets no suffix. Numbers below 10 get a leading
  // zero, and 0 stands for the total.
  static const Case cases[] = {
      {"Spect U", 7, "U harmonic H07"},  {"Spect U", 12, "U harmonic H12"}, {"Spect U", 0, "U harmonic Total"},
      {"Spect U", 9, "U harmonic H09"},  {"URms", 7, "U harmonic"},         {"1Spect U", 7, "U harmonic"},
  };
  for (const Case &c : cases) {
    name(c.name);
    d->harmonic_number = c.harmonic;
    // Set anew for each case because the suffix is appended in place.
    char text[kHarmonicTextSize] = "U harmonic";
    MessGrosse_ZusatzTextHarmonischeAnfugen(d, text);
    EXPECT_STREQ(text, c.expected) << c.name << " " << c.harmonic;
  }
}

TEST_F(GraphTitles, ExportTreeTextTakesTheCaptionWithoutUnit) {
  name("1Spect U");
  std::strcpy(d->y_title, "  U harmonic [V]");
  std::strcpy(d->x_title, "Probability [%]");
  char text[kCurveNameSize];
  // The leading blanks and " [V]" are dropped: 10 characters of caption and 9 of " System 1" make
  // the returned length 19.
  EXPECT_EQ(Corvan1_ExcelExportTreeText(d, text), static_cast<int>(std::strlen("U harmonic System 1")));
  EXPECT_STREQ(text, "U harmonic System 1");
  name("Spect U");
  d->harmonic_number = 3;
  Corvan1_ExcelExportTreeText(d, text);
  EXPECT_STREQ(text, "U harmonic H03");
  name("2URms");
  // With id 5 in buffer 0 the caption is taken from the x title instead, again without its unit.
  d->buffers[0].id = 5;
  Corvan1_ExcelExportTreeText(d, text);
  EXPECT_STREQ(text, "Probability System 2");
}

// The quantity words and feeder names come from a message file of our own.
class CurveNames : public GraphTitles {
 protected:
  // The base set-up runs first; then the cached messages are replaced, a tab standing between
  // number and text.
  void SetUp() override {
    GraphTitles::SetUp();
    useCachedMessages({"2.002\tFeeder ", "2.004\tL", "2.007\tmaximum", "2.009\tline", "2.013\tActive power",
                 "2.020\tFeeder sum", "5.087\tSys. 1", "5.088\tSys. 2"});
    Messages_ResetForTests();
  }
};

TEST_F(CurveNames, PartsAreAssembledInBitOrder) {
  name("1P max Line Abgang 2");  // feeder 3 of the installation
  char text[kCurveNameSize];
  struct Case {
    int parts;
    const char *expected;
  };
  // The parts are bits: 1 quantity, 2 unit, 4 feeder, 8 phase and 16 system. So 21 = 16 + 4 + 1
  // leaves out the unit and the phase.
  static const Case cases[] = {
      {31, "Active power line maximum [W] Feeder 3 (L2) Sys. 1"},
      {1, "Active power line maximum"},
      {2, "[W]"},
      {4, "Feeder 3"},
      {8, "(L2)"},
      {16, "Sys. 1"},
      {21, "Active power line maximum Feeder 3 Sys. 1"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Graph_KurvenNamenErmitteln(d, 0, 2, 0, c.parts, text), 0);
    EXPECT_STREQ(text, c.expected) << c.parts;
  }
  // A feeder argument replaces the diagram's feeder.
  Graph_KurvenNamenErmitteln(d, 5, 1, 0, 12, text);
  EXPECT_STREQ(text, "Feeder 5 (L1)");
}

TEST_F(CurveNames, SystemDigitsAreDroppedAndTheLastOneCounts) {
  char text[kCurveNameSize];
  name("12URms");
  Graph_KurvenNamenErmitteln(d, 0, 1, 0, 16, text);
  EXPECT_STREQ(text, "Sys. 2");
  name("2URms");
  // The prefix 1 before "2URms" reads like "12URms", and the last digit again decides.
  Graph_KurvenNamenErmitteln(d, 0, 1, 1, 16, text);
  EXPECT_STREQ(text, "Sys. 2") << "the prefix number goes before the name";
  name("1URms");
  Graph_KurvenNamenErmitteln(d, 0, 1, 0, 16, text);
  EXPECT_STREQ(text, "Sys. 1");
  name("URms");
  Graph_KurvenNamenErmitteln(d, 0, 1, 0, 16, text);
  EXPECT_STREQ(text, "");
}

TEST_F(CurveNames, FeederSumOfTheFeederMeasurement) {
  name("P rms Line NoName 0");
  // Feeders 1, 2, 3 and 5 are set. Neighbours are joined into a range and the single one follows,
  // which gives "1-3 5".
  const int flags[kGraphFeeders] = {1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(d->feeder_sum_flags, flags, sizeof flags);
  char text[kCurveNameSize];
  d->file_type_kind = 11;
  Graph_KurvenNamenErmitteln(d, 0, 1, 0, 4, text);
  EXPECT_STREQ(text, "Feeder sum (1-3 5)");
  d->file_type_kind = 3;
  Graph_KurvenNamenErmitteln(d, 0, 1, 0, 4, text);
  EXPECT_STRNE(text, "Feeder sum (1-3 5)") << "only the feeder measurement sums feeders";
}

// Message texts of 150 characters stop at their places' limits.
TEST_F(GraphTitles, OverlongMessageTextsAreCut) {
  const std::string longText(150, 'W');
  useCachedMessages({"5.060\t" + longText, "5.061\t" + longText, "5.063\t" + longText, "5.087\t" + longText,
               "5.088\t" + longText, "5.089\t" + longText, "5.090\t" + longText, "5.091\t" + longText});
  Messages_ResetForTests();
  // The system text is cut to 19 characters wherever it is used, here in titles, curve names and
  // tree texts.
  const std::string system19(19, 'W');
  EXPECT_EQ(title("2URms", 16), "--?-- - " + system19);
  std::string t = title("1MaxU", 0);
  // The maxima text alone fills the 99 characters, so nothing of the system text fits behind it.
  EXPECT_EQ(t.size(), 99u);
  EXPECT_EQ(t, std::string(99, 'W'));

  char text[kCurveNameSize];
  name("12URms");
  Graph_KurvenNamenErmitteln(d, 0, 1, 0, 16, text);
  EXPECT_EQ(std::string(text), system19);

  name("Spect U");
  d->harmonic_number = 0;
  char harmonic[kHarmonicTextSize] = "U";
  MessGrosse_ZusatzTextHarmonischeAnfugen(d, harmonic);
  // Seven characters of the message survive; a harmonic number is added behind them and not cut
  // away.
  EXPECT_STREQ(harmonic, "U WWWWWWW");
  d->harmonic_number = 11;
  std::strcpy(harmonic, "U");
  MessGrosse_ZusatzTextHarmonischeAnfugen(d, harmonic);
  EXPECT_STREQ(harmonic, "U WWWWWWW11");
  // A text near its limit takes the suffix only up to 49 characters.
  std::string full(45, 'a');
  std::strcpy(harmonic, full.c_str());
  MessGrosse_ZusatzTextHarmonischeAnfugen(d, harmonic);
  // 45 characters, a blank and the first 3 of the suffix make 49.
  EXPECT_EQ(std::strlen(harmonic), 49u);

  name("1Spect U");
  std::strcpy(d->y_title, "U [V]");
  Corvan1_ExcelExportTreeText(d, text);
  EXPECT_EQ(std::string(text), "U " + system19);
}

}  // namespace
