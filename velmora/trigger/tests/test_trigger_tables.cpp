// The per-phase tables on a balanced record built here in closed form:
// 230 V phases 120 degrees apart, currents of 10 A scaled by their header
// factor 0.01, 50 Hz sampled at 6400 Hz.
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "evaluation/tests/eval_buffer.h"
#include "evaluation/trigger_tables.h"
#include "trigger_test.h"

using namespace evalfix;

namespace {

// Builds a synthetic measurement record in memory, runs TriggerTables_Build on it and compares the
// text lines it writes with values worked out in closed form. The fixture's helpers append entries
// through the shared counter next and note their indices in entries, so every channel must be
// added before build() hands both over. The tests then cut the fixed-width lines apart with
// numbers() and compare with expect_close(). At this sampling interval one 50 Hz cycle is 6400 /
// 50 = 128 rows, so 1024 rows hold exactly 8 cycles.
const double kDt = 1.0 / 6400;

// The peak is rms * sqrt(2), so the RMS over whole cycles gives the argument back. Negative
// degrees delay the wave, which is how a lagging current is made.
std::vector<float> wave(int rows, double rms, double degrees) {
  std::vector<float> v(rows);
  for (int k = 0; k < rows; k++)
    v[k] = static_cast<float>(rms * std::sqrt(2.0) *
                              std::sin(2 * std::numbers::pi * 50 * k * kDt + degrees * std::numbers::pi / 180));
  return v;
}

// Drops the label of skip characters and splits the rest at blanks. A "---" becomes NAN and so
// still counts as a column; skip must not exceed the line length, or substr throws.
std::vector<double> numbers(const std::string &line, size_t skip) {
  std::istringstream in(line.substr(skip));
  std::vector<double> out;
  std::string word;
  while (in >> word) out.push_back(word == "---" ? NAN : std::stod(word));
  return out;
}

class TriggerTablesTest : public TriggerTest {
 protected:
  BufferPtr info = new_buffer();
  TriggerChannelEntries entries{};
  // Next free entry index; entry 0 is taken by Time.
  int next = 1;

  void SetUp() override {
    TriggerTest::SetUp();
    useTableCaptions();
    // Minus one marks a channel as absent. The zeros left by entries{} would instead point at
    // entry 0, the time axis.
    for (int k = 0; k < kTrgChannelTable; k++) entries.kanal[k] = entries.header[k] = entries.gain[k] = -1;
    name_entry(info.get(), 0, "Time");
    int e = next++;
    name_entry(info.get(), e, "Sampletime");
    set_slot(info.get(), e, 0, std::vector<float>{static_cast<float>(kDt)});
  }
  void voltage(int channel, const std::vector<float> &values) {
    const int e = next++;
    name_entry(info.get(), e, ("Kanal" + std::to_string(channel)).c_str());
    set_slot(info.get(), e, 0, values);
    entries.kanal[channel] = e;
    header(channel, "UL1 probe x 1.0");
  }
  // The current in amperes, stored raw under a header factor of 0.01.
  void current(int channel, const std::vector<float> &amperes) {
    std::vector<float> raw(amperes);
    // An RMS of 10 A is stored as 1000, which the header factor 0.01 turns back into 10.
    for (float &v : raw) v *= 100.0f;
    const int e = next++;
    name_entry(info.get(), e, ("Kanal" + std::to_string(channel)).c_str());
    set_slot(info.get(), e, 0, raw);
    entries.kanal[channel] = e;
    header(channel, "IL1 probe x 0.01");
  }
  void header(int channel, const char *text) {
    std::vector<char> line(128, '\0');
    std::snprintf(line.data(), line.size(), "%s", text);
    int e = next++;
    name_entry(info.get(), e, ("Header" + std::to_string(channel)).c_str());
    set_slot(info.get(), e, 0, line, 1, 128);
    entries.header[channel] = e;
    e = next++;
    name_entry(info.get(), e, ("Header_gain" + std::to_string(channel)).c_str());
    set_slot(info.get(), e, 0, std::vector<float>{1.0f});
    entries.gain[channel] = e;
  }
  // Gives all three phases a voltage but only the first a current: channel 5 pairs with voltage
  // channel 1.
  void balanced(int rows, double currentDegrees) {
    voltage(1, wave(rows, 230, 0));
    voltage(2, wave(rows, 230, -120));
    voltage(3, wave(rows, 230, 120));
    current(5, wave(rows, 10, currentDegrees));
    std::vector<float> l12(rows);
    auto a = wave(rows, 230, 0), b = wave(rows, 230, -120);
    // Two 230 V waves 120 degrees apart differ by a wave of 230 * sqrt(3) = 398.37 V. Channel 9
    // gets no header, so its header and gain indices stay -1.
    for (int k = 0; k < rows; k++) l12[k] = a[k] - b[k];
    const int e = next++;
    name_entry(info.get(), e, "Kanal9");
    set_slot(info.get(), e, 0, l12);
    entries.kanal[9] = e;
  }
  // The builder returns the next free index, so the caller gets the first entry written: phase
  // rows at +0, totals at +1, line-to-line values at +2 and those of a second system at +3.
  int build(int system = 0) {
    const int first = next;
    next = TriggerTables_Build(info.get(), next, system, 1, entries);
    return first;
  }
  std::string line(int entry, int slot) const {
    return static_cast<const char *>(info->entries[entry].slots[slot].data);
  }
};

void expect_close(double value, double expected, const char *what) {
  // Allows 0.05 percent, for example 0.115 at 230. The absolute part keeps the tolerance above
  // zero when the expected value is 0.
  EXPECT_NEAR(value, expected, std::fabs(expected) * 5e-4 + 1e-9) << what;
}

}  // namespace

TEST_F(TriggerTablesTest, ALaggingCurrentGivesPositiveReactivePowerAndPowerFactor) {
  balanced(1024, -30);
  const int table = build();
  EXPECT_EQ(line(table, 0).substr(0, 5), "L1   ");
  std::vector<double> row = numbers(line(table, 0), 5);
  ASSERT_EQ(row.size(), 5u) << line(table, 0);
  expect_close(row[0], 230.0, "U");
  expect_close(row[1], 10.0, "I");
  expect_close(row[2], 230 * 10 * std::cos(std::numbers::pi / 6), "P");
  expect_close(row[3], 230 * 10 * 0.5, "Q");
  expect_close(row[4], std::cos(std::numbers::pi / 6), "power factor");

  // Rows without their current end "---" four times; the totals are rows
  // 0 .. 2 only; the line-to-line value is 230 * sqrt(3).
  std::vector<double> second = numbers(line(table, 1), 5);
  ASSERT_EQ(second.size(), 5u);
  expect_close(second[0], 230.0, "U2");
  for (int c = 1; c < 5; c++) EXPECT_TRUE(std::isnan(second[c])) << line(table, 1);
  // A missing value is right-aligned in the same 14-character column as a number.
  EXPECT_EQ(line(table, 1).substr(line(table, 1).size() - 14), "           ---");
  std::vector<double> totals = numbers(line(table + 1, 0), 20);
  ASSERT_EQ(totals.size(), 2u) << line(table + 1, 0);
  // Only row 0 has a current, so the totals must equal its P and Q.
  expect_close(totals[0], row[2], "sum P");
  expect_close(totals[1], row[3], "sum Q");
  EXPECT_EQ(line(table + 1, 0).substr(0, 5), "Total");
  std::vector<double> l12 = numbers(line(table + 2, 0), 5);
  ASSERT_EQ(l12.size(), 1u);
  expect_close(l12[0], 230 * std::sqrt(3.0), "L12");
  EXPECT_EQ(line(table + 2, 1), "L23             ---");
  EXPECT_EQ(info->entries[table + 2].slots[0].count, 3);
  EXPECT_EQ(info->entries[table].slots[0].element_size, 260);
  EXPECT_EQ(std::string(info->entries[table].text), "tabelle                   ");
}

TEST_F(TriggerTablesTest, ALeadingCurrentGivesNegativeReactivePowerAndPowerFactor) {
  balanced(1024, 30);
  const int table = build();
  std::vector<double> row = numbers(line(table, 0), 5);
  ASSERT_EQ(row.size(), 5u);
  expect_close(row[2], 1991.86, "P");
  expect_close(row[3], -1150.0, "Q");
  // The power factor takes its sign from Q, not from P, which stays positive here.
  expect_close(row[4], -std::cos(std::numbers::pi / 6), "power factor");
}

TEST_F(TriggerTablesTest, FewerThan128RowsHaveNoReactivePower) {
  balanced(100, -30);
  const int table = build();
  std::vector<double> row = numbers(line(table, 0), 5);
  ASSERT_EQ(row.size(), 5u);
  // 100 rows are less than one 128-row cycle. The result is a printed zero and not "---", which
  // numbers() would have turned into NAN.
  EXPECT_EQ(row[3], 0.0);
  EXPECT_EQ(row[4], 0.0);
}

TEST_F(TriggerTablesTest, TheFourthRowStaysOutOfTheTotals) {
  // Channels 4 and 8 form the fourth row; rows 0 to 2 stay without data.
  voltage(4, wave(1024, 230, 0));
  current(8, wave(1024, 10, 0));
  const int table = build();
  std::vector<double> row = numbers(line(table, 3), 5);
  ASSERT_EQ(row.size(), 5u);
  expect_close(row[2], 2300.0, "P of row 3");
  std::vector<double> totals = numbers(line(table + 1, 0), 20);
  ASSERT_EQ(totals.size(), 2u);
  EXPECT_EQ(totals[0], 0.0);
  EXPECT_EQ(totals[1], 0.0);
}

TEST_F(TriggerTablesTest, TwoVoltageSystemsShowBothAndTheirLineToLineValues) {
  voltage(1, wave(1024, 230, 0));
  // With system 3, channel 5 carries the second voltage of row 0 instead of a current, so each row
  // has just two columns.
  voltage(5, wave(1024, 115, 0));
  const int table = build(3);
  std::vector<double> row = numbers(line(table, 0), 5);
  ASSERT_EQ(row.size(), 2u);
  expect_close(row[0], 230.0, "first");
  expect_close(row[1], 115.0, "second");
  EXPECT_EQ(line(table, 1), "L2              ---           ---");
  // The totals entry still exists, but its line is empty.
  EXPECT_EQ(line(table + 1, 0), "");
  EXPECT_EQ(std::string(info->entries[table + 3].text).substr(0, 11), "verkettet2 ");
  // Lines of the second system have no label, because they are meant to be joined to those of the
  // first.
  EXPECT_EQ(line(table + 3, 0), "           ---");
}
