// Day profiles, weekday bars and feeder bars: records folded onto the bins
// of a day and the days of a week, under the power-factor scaling option
// too. Expectations are closed forms of the records the tests build (value
// = record number, or known per-day patterns); 2024-01-01 00:00 UTC is a
// Monday, calendar.timegm((2024, 1, 1, 0, 0, 0)) = 1704067200.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/tests/definition_fixture.h"
#include "eval_buffer.h"
#include "evaluation/data_prep_day.h"
#include "evaluation/data_prep_feeders.h"
#include "evaluation/time_base_offset.h"
#include "shell/shell_standins.h"
#include "shell/vlm695.h"

using namespace evalfix;

namespace {

using Keys = std::vector<std::pair<std::string, std::vector<std::string>>>;
const uint32_t kMonday2024 = 1704067200u;
const uint32_t kDay = 86400u;
enum { kTL = 2, kTSH = 3, kMW = 6, kM4 = 11, kRT4 = 17, kScalar = 10, kSquares = 1 };
enum { kSunday = 0, kMonday = 1, kTuesday = 2 };

class DayTest : public DefinitionTest {
 protected:
  void SetUp() override {
    DefinitionTest::SetUp();
    const char *zone = std::getenv("TZ");
    hadZone_ = zone != nullptr;
    if (zone) savedZone_ = zone;
    savedOffset_ = UNC_TIME_OFFS;
    savedOption_ = g_CosPhiSkalierung;
    UNC_TIME_OFFS = static_cast<int>(2208988800u);
    g_CosPhiSkalierung = 0;
    keys({});
    Standins_Reset();
    cvi_test_clear_popups();
  }
  void TearDown() override {
    record_.reset();
    buffer_.reset();
    UNC_TIME_OFFS = savedOffset_;
    g_CosPhiSkalierung = savedOption_;
    if (hadZone_)
      setenv("TZ", savedZone_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    Standins_Reset();
    DefinitionTest::TearDown();
  }
  static void zone(const char *name) {
    setenv("TZ", name, 1);
    tzset();
  }
  // The definition's keys; "MeasureVersion" makes days UTC days.
  void keys(Keys more) {
    more.push_back({"MeasureVersion", {"1"}});
    install(0, more);
  }
  // Entry 0 the record times, entry 1 the quantity of the given slots.
  void records(int kind, const std::vector<uint32_t> &times, const std::vector<std::vector<float>> &slots,
               int evalType = kScalar) {
    buffer_ = new_buffer();
    buffer_->file_type_kind = static_cast<int16_t>(kind);
    name_entry(buffer_.get(), 0, "Time");
    set_slot(buffer_.get(), 0, 0, times);
    InfoBufferEntry &e = name_entry(buffer_.get(), 1, "URms", "1234 50.0#V#1#");
    e.eval_type = static_cast<int16_t>(evalType);
    e.data_type = 3;
    e.values_per_record = 1;
    for (size_t s = 0; s < slots.size(); s++) set_slot(buffer_.get(), 1, static_cast<int>(s), slots[s]);
  }
  // n records every 600 s from 2024-01-01 00:10 UTC, value f(r).
  template <typename F>
  void tsh(int n, F value, int slots = 1) {
    std::vector<uint32_t> times;
    std::vector<std::vector<float>> values(slots);
    for (int r = 0; r < n; r++) {
      times.push_back(kMonday2024 + 600u * (r + 1));
      for (int s = 0; s < slots; s++) values[s].push_back(value(r, s + 1));
    }
    records(kTSH, times, values);
  }
  int day(std::vector<int16_t> flags, int mode) {
    record_ = new_record();
    const uint16_t selection[1] = {1};
    flags.resize(kWeekdays, 0);
    return data_prep_day(buffer_.get(), selection, flags.data(), record_.get(), mode);
  }
  int bars() {
    record_ = new_record();
    const uint16_t selection[1] = {1};
    return data_prepDAYBar(buffer_.get(), selection, record_.get());
  }
  std::vector<float> curve(int s, int n = -1) const {
    const float *v = static_cast<const float *>(record_->values[s]);
    if (!v) return {};
    return std::vector<float>(v, v + (n < 0 ? record_->count[s] : n));
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const CviPopupShown &p : cvi_test_popups()) out.push_back(p.title + ": " + p.message);
    return out;
  }

  BufferPtr buffer_;
  RecordPtr record_;
  bool hadZone_ = false;
  std::string savedZone_;
  int savedOffset_ = 0, savedOption_ = 0;
};

std::vector<int16_t> only(std::initializer_list<int> days) {
  std::vector<int16_t> flags(kWeekdays, 0);
  for (int d : days) flags[d] = 1;
  return flags;
}

TEST_F(DayTest, TshRecordsFoldOntoTheirUtcBinsInEveryZone) {
  // Bin b of slot s; slot 2 holds twice slot 1's values, so each slot is
  // seen to use its own (empty bins stay empty).
  struct Case {
    const char *what;
    std::vector<int16_t> flags;
    int mode;
    std::function<float(int b)> expected;  // of slot 1; null: every bin empty
    int option;
  };
  const Case cases[] = {
      {"Monday maximum", only({kMonday}), kDayMaximum, [](int b) { return float(b); }, 0},
      {"Monday and Tuesday maximum", only({kMonday, kTuesday}), kDayMaximum, [](int b) { return b + 144.0f; }, 0},
      {"Monday and Tuesday minimum", only({kMonday, kTuesday}), kDayMinimum, [](int b) { return float(b); }, 0},
      {"Monday and Tuesday mean", only({kMonday, kTuesday}), 2, [](int b) { return b + 72.0f; }, 0},
      {"Sunday only", only({kSunday}), kDayMaximum, nullptr, 0},
      {"Sunday only, mean", only({kSunday}), 2, nullptr, 0},
      {"Sunday only, option on", only({kSunday}), kDayMinimum, nullptr, 1},
      {"Sunday only, mean, option on", only({kSunday}), 2, nullptr, 1},
      {"flags of 2 are not 1", std::vector<int16_t>(kWeekdays, 2), kDayMaximum, nullptr, 0},
  };
  for (const char *z : {"Europe/Berlin", "America/New_York", "UTC"}) {
    zone(z);
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(z) + ": " + c.what);
      g_CosPhiSkalierung = c.option;
      tsh(288, [](int r, int s) { return float(r * s); }, 2);
      ASSERT_EQ(day(c.flags, c.mode), 144);
      EXPECT_EQ(record_->curve_count, 3);
      EXPECT_STREQ(record_->unit, "V");
      for (int s = 1; s <= 2; s++) {
        ASSERT_EQ(record_->count[s], 144);
        ASSERT_EQ(record_->element_size[s], 4);
        std::vector<float> expected(144, c.option ? 1.0f : 0.0f);
        if (c.expected)
          for (int b = 0; b < 144; b++) expected[b] = s * c.expected(b);
        EXPECT_EQ(curve(s), expected) << "slot " << s;
      }
    }
  }
}

TEST_F(DayTest, LocalDaysEastOfUtcFoldAsTheirUtcDaysDoWhenTheLocalDateIsAhead) {
  // Without "MeasureVersion" the day's midnight is taken from the local
  // date; east of UTC, an interval starting at 23:00 UTC lies on the next
  // local date, whose midnight is later than the start. The first bin must
  // still be the start's place in the day, not an unsigned wrap-around.
  install(0, {});
  zone("Europe/Berlin");
  std::vector<uint32_t> times;
  std::vector<float> values;
  const uint32_t sunday2300 = kMonday2024 - 3600u;
  for (int r = 0; r < 144; r++) {
    times.push_back(sunday2300 + 600u * (r + 1));
    values.push_back(float(r));
  }
  records(kTSH, times, {values});
  ASSERT_EQ(day(std::vector<int16_t>(kWeekdays, 1), kDayMaximum), 144);
  std::vector<float> expected(144);
  for (int r = 0; r < 144; r++) expected[(138 + r) % 144] = float(r);  // 23:00 is bin 138
  EXPECT_EQ(curve(1), expected);
}

TEST_F(DayTest, AReferenceStartOfZeroCountsFromTheFirstInterval) {
  // First time word = the interval: N = 0, so no remainder is taken.
  std::vector<uint32_t> times;
  std::vector<float> values;
  for (int r = 0; r < 144; r++) times.push_back(600u * (r + 1)), values.push_back(float(r));
  records(kTSH, times, {values});
  ASSERT_EQ(day(std::vector<int16_t>(kWeekdays, 1), kDayMaximum), 144);
  EXPECT_EQ(curve(1), values);
}

TEST_F(DayTest, AnEntryOfSixSlotsIsPreparedWithFour) {
  tsh(144, [](int r, int s) { return float(r + 1000 * s); }, 6);
  ASSERT_EQ(day(std::vector<int16_t>(kWeekdays, 1), kDayMaximum), 144);
  EXPECT_EQ(record_->curve_count, 5);
  for (int s = 1; s <= 4; s++) EXPECT_EQ(curve(s)[5], 5.0f + 1000 * s) << s;
  ASSERT_EQ(bars(), 0);
  EXPECT_EQ(record_->curve_count, 4) << "three phases at most";
  EXPECT_EQ(record_->values[4], nullptr);
}

TEST_F(DayTest, EmptySlotsOrNoRecordTimesGiveTheEmptyValueEverywhere) {
  for (int option : {0, 1}) {
    g_CosPhiSkalierung = option;
    const float empty = option ? 1.0f : 0.0f;
    // Values without times, and times without values.
    records(kTSH, {}, {{5.0f, 6.0f}});
    for (int mode : {int(kDayMaximum), int(kDayMinimum), 2}) {
      ASSERT_EQ(day(std::vector<int16_t>(kWeekdays, 1), mode), 144);
      EXPECT_EQ(curve(1), std::vector<float>(144, empty));
    }
    records(kTSH, {kMonday2024 + 600u}, {{}});
    ASSERT_EQ(day(std::vector<int16_t>(kWeekdays, 1), 2), 144);
    EXPECT_EQ(curve(1), std::vector<float>(144, empty));
    ASSERT_EQ(bars(), 0);
    EXPECT_EQ(curve(1, 25)[2], empty);
  }
}

TEST_F(DayTest, BinsPerDayByFileTypeKind) {
  struct Case {
    int kind;
    Keys keys;
    int bins;
    const char *box;  // title of the refusal, "" none
  };
  const Case cases[] = {
      {kTSH, {}, 144, ""},
      {kTL, {{"TLinterval", {"900"}}}, 96, ""},
      {kTL, {}, 24, ""},
      {kTL, {{"TLinterval", {"0"}}}, -1, ""},
      {kTL, {{"TLinterval", {"-600"}}}, -1, ""},
      {kTL, {{"TLinterval", {"172800"}}}, -1, ""},
      {kM4, {{"MeanInterval", {"1600"}}}, 86400, ""},
      {kM4, {{"MeanInterval", {"3200"}}}, 43200, ""},
      {kM4, {{"MeanInterval", {"800"}}}, -1, "Day profile"},
      {kM4, {}, -1, "Day profile"},
      {kM4, {{"MeanInterval", {"1920"}}, {"nominalFreq", {"60.0"}}}, 86400, ""},
      {kMW, {{"MeanInterval", {"1600"}}}, -1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + (c.keys.empty() ? "" : c.keys[0].second[0]));
    keys(c.keys);
    cvi_test_clear_popups();
    records(c.kind, {kMonday2024 + 60u}, {{1.0f}});
    EXPECT_EQ(day(std::vector<int16_t>(kWeekdays, 1), kDayMaximum), c.bins);
    const std::vector<std::string> shown = titles();
    if (*c.box) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0],
                "Day profile: The mean interval is too short for a day profile: a day would hold more than 86400 "
                "intervals.");
      EXPECT_EQ(record_->values[1], nullptr);
      // The weekday bars refuse the same kinds with their own box.
      cvi_test_clear_popups();
      EXPECT_EQ(bars(), -1);
      ASSERT_EQ(titles().size(), 1u);
      EXPECT_EQ(titles()[0].substr(0, 13), "Weekday bars:");
    } else {
      EXPECT_TRUE(shown.empty());
      EXPECT_EQ(bars(), c.bins < 0 ? -1 : 0);
    }
    if (c.bins > 0) {
      EXPECT_EQ(record_->count[1], 23);
    }
  }
}

TEST_F(DayTest, PowerFactorScalingComparesByTheDistanceFromUnity) {
  g_CosPhiSkalierung = 1;
  struct Case {
    float monday, tuesday;
    int mode;
    float expected;
  };
  const Case cases[] = {
      {0.9f, 0.8f, kDayMaximum, 0.8f}, {0.9f, 0.8f, kDayMinimum, 0.9f},     {0.95f, -0.9f, kDayMaximum, 0.95f},
      {0.95f, -0.9f, kDayMinimum, -0.9f}, {0.9f, 0.8f, 2, 0.85f},            {-0.9f, -0.8f, 2, -0.85f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.monday) + " " + std::to_string(c.tuesday) + " mode " + std::to_string(c.mode));
    // Both records start their interval at midnight: bin 0 of their day.
    records(kTSH, {kMonday2024 + 600u, kMonday2024 + kDay + 600u}, {{c.monday, c.tuesday}});
    ASSERT_EQ(day(only({kMonday, kTuesday}), c.mode), 144);
    const std::vector<float> bins = curve(1);
    EXPECT_NEAR(bins[0], c.expected, 1e-6);
    EXPECT_EQ(std::vector<float>(bins.begin() + 1, bins.end()), std::vector<float>(143, 1.0f));
  }
}

// Six days Monday to Saturday, 144 records a day; value of phase g, day k
// (0 Monday) and record i of the day: 1000 g + 200 k + i.
float week_value(int r, int g) { return 1000.0f * g + 200.0f * (r / 144) + r % 144; }

TEST_F(DayTest, WeekdayBarsOfThreePhasesStandAtOneToTwentyOne) {
  tsh(6 * 144, week_value, 3);
  ASSERT_EQ(bars(), 0);
  EXPECT_EQ(record_->curve_count, 4);
  EXPECT_EQ(record_->count[0], 69);
  for (int s = 1; s <= 3; s++) {
    SCOPED_TRACE(s);
    EXPECT_EQ(record_->count[s], 23);
    EXPECT_EQ(record_->element_size[s], 4);
    const std::vector<float> v = curve(s, 24);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[22], 0.0f);
    for (int g = 1; g <= 3; g++) EXPECT_EQ(v[g], 0.0f) << "Sunday has no records";
    for (int d = kMonday; d <= 6; d++)
      for (int g = 1; g <= 3; g++) {
        const float base = 1000.0f * g + 200.0f * (d - 1);
        const float expected = s == 1 ? base + 143 : s == 2 ? base + 71.5f : base;
        EXPECT_EQ(v[3 * d + g], expected) << "weekday " << d << " phase " << g;
      }
  }
}

TEST_F(DayTest, WeekdayBarsOfOnePhaseLeaveRoomForTheOthers) {
  tsh(7 * 144, [](int r, int) { return 10.0f + r / 144; });  // Monday 10 ... Sunday 16
  ASSERT_EQ(bars(), 0);
  std::vector<float> expected(25, 0.0f);
  for (int d = 0; d < 7; d++) expected[3 * d + 2] = 10.0f + (d + 6) % 7;
  for (int s = 1; s <= 3; s++) EXPECT_EQ(curve(s, 25), expected) << s;
}

TEST_F(DayTest, WeekdayBarsOfSquaresShowRootsAndInt16SlotsGiveFloats) {
  // Monday 9 and 16: maximum 4, minimum 3, mean root of 12.5.
  records(kTSH, {kMonday2024 + 600u, kMonday2024 + 1200u}, {{9.0f, 16.0f}}, kSquares);
  ASSERT_EQ(bars(), 0);
  EXPECT_FLOAT_EQ(curve(1)[3 * kMonday + 2], 4.0f);
  EXPECT_FLOAT_EQ(curve(2)[3 * kMonday + 2], std::sqrt(12.5f));
  EXPECT_FLOAT_EQ(curve(3)[3 * kMonday + 2], 3.0f);

  records(kTSH, {kMonday2024 + 600u, kMonday2024 + 1200u}, {});
  buffer_->entries[1].data_type = 2;
  set_slot<int16_t>(buffer_.get(), 1, 0, {-7, 300});
  ASSERT_EQ(bars(), 0);
  for (int s = 1; s <= 3; s++) EXPECT_EQ(record_->element_size[s], 4);
  EXPECT_EQ(curve(1)[3 * kMonday + 2], 300.0f);
  EXPECT_EQ(curve(2)[3 * kMonday + 2], 146.5f);
  EXPECT_EQ(curve(3)[3 * kMonday + 2], -7.0f);
}

// Feeder measurements: entry 0 the record times, entries 1 to 12 the
// transformer and feeders 1 to 11 with three phases.
class FeederTest : public DayTest {
 protected:
  // The live flags are the online display's state: no test leaves them set.
  void TearDown() override {
    for (int d = 0; d < 12; d++) *get_m4_aktiv(d) = 0;
    DayTest::TearDown();
  }
  void feeders(int kind, int records, std::function<float(int d, int s, int r)> value) {
    buffer_ = new_buffer();
    buffer_->file_type_kind = static_cast<int16_t>(kind);
    name_entry(buffer_.get(), 0, "Time");
    std::vector<uint32_t> times;
    for (int r = 0; r < records; r++) times.push_back(kMonday2024 + 60u * (r + 1));
    set_slot(buffer_.get(), 0, 0, times);
    for (int d = 0; d < 12; d++) {
      InfoBufferEntry &e = name_entry(buffer_.get(), 1 + d, ("PRms" + std::to_string(d)).c_str(), "1 50#kW#2#");
      e.eval_type = kScalar;
      e.data_type = 3;
      e.values_per_record = 1;
      for (int s = 1; s <= 3; s++) {
        std::vector<float> v;
        for (int r = 0; r < records; r++) v.push_back(value(d, s, r));
        set_slot(buffer_.get(), 1 + d, s - 1, v);
      }
    }
    for (int d = 0; d < 12; d++) selection_[d] = static_cast<uint16_t>(1 + d);
  }
  void active(std::vector<int> flags) {
    Keys k;
    for (size_t d = 0; d < flags.size(); d++)
      k.push_back({"Aktiv" + std::to_string(d + 1), {std::to_string(flags[d])}});
    keys(k);
  }
  int feederBars() {
    record_ = new_record();
    return data_prepAbgangBar(buffer_.get(), selection_, record_.get());
  }
  uint16_t selection_[12] = {};
};

TEST_F(FeederTest, EachFeederKeepsItsPlaceWithMaximumMeanAndMinimum) {
  struct Case {
    const char *what;
    std::vector<int> aktiv;
    int found;  // non-zero selection entries
    int option;
    int outside;  // a feeder whose index lies past the buffer's entries, -1 none
  };
  const Case cases[] = {
      {"all twelve", std::vector<int>(12, 1), 12, 0, -1},
      {"feeder 4 (Aktiv5) off", {1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1}, 12, 0, -1},
      {"nine found", std::vector<int>(12, 1), 9, 0, -1},
      {"nine found, option on", std::vector<int>(12, 1), 9, 1, -1},
      {"feeder 10 past the entries", std::vector<int>(12, 1), 12, 0, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    g_CosPhiSkalierung = c.option;
    const float empty = c.option ? 1.0f : 0.0f;
    active(c.aktiv);
    // Values of the option case lie inside (-1, 1) as power factors do.
    const float unit = c.option ? 0.01f : 1.0f;
    feeders(kM4, 2, [unit](int d, int s, int r) { return (r + 1) * (d + s) * unit; });
    for (int d = c.found; d < 12; d++) selection_[d] = 0;
    if (c.outside >= 0) selection_[c.outside] = 400;
    ASSERT_EQ(feederBars(), 0);
    EXPECT_EQ(record_->count[0], 38);
    EXPECT_EQ(record_->curve_count, 4);
    for (int k = 1; k <= 3; k++) {
      SCOPED_TRACE(k);
      EXPECT_EQ(record_->count[k], 38);
      EXPECT_EQ(record_->element_size[k], 4);
      const std::vector<float> v = curve(k);
      EXPECT_EQ(v[0], empty);
      EXPECT_EQ(v[37], empty);
      for (int d = 0; d < 12; d++)
        for (int s = 1; s <= 3; s++) {
          const float x = (d + s) * unit;
          // With the option on the largest is the one closest to 1.
          const float high = c.option ? x : 2 * x, low = c.option ? 2 * x : x;
          float expected = k == 1 ? high : k == 2 ? 1.5f * x : low;
          if (d >= c.found || !c.aktiv[d] || d == c.outside) expected = empty;
          EXPECT_NEAR(v[3 * d + s], expected, 1e-6) << "feeder " << d << " phase " << s;
        }
    }
  }
}

TEST_F(FeederTest, LiveValuesTakeTheirMomentsInTwelvesAndOnlyTheFirstMakesTheMean) {
  // Entry 1 + d + 12 r holds moment r of feeder d; each slot's first value.
  buffer_ = new_buffer();
  buffer_->file_type_kind = kRT4;
  name_entry(buffer_.get(), 0, "Time");
  set_slot<uint32_t>(buffer_.get(), 0, 0, {kMonday2024, kMonday2024 + 1});
  for (int r = 0; r < 2; r++)
    for (int d = 0; d < 12; d++) {
      const int e = 1 + d + 12 * r;
      InfoBufferEntry &x = name_entry(buffer_.get(), e, ("Live" + std::to_string(d)).c_str(), "1 50#A#2#");
      x.eval_type = kScalar;
      x.data_type = 3;
      for (int s = 1; s <= 3; s++) set_slot<float>(buffer_.get(), e, s - 1, {(r + 1.0f) * (d + s), -99.0f});
    }
  for (int d = 0; d < 12; d++) selection_[d] = static_cast<uint16_t>(1 + d);
  for (int d = 0; d < 12; d++) *get_m4_aktiv(d) = d != 7;
  active(std::vector<int>(12, 0));  // the definition's flags do not count for live values
  ASSERT_EQ(feederBars(), 0);
  for (int d = 0; d < 12; d++)
    for (int s = 1; s <= 3; s++) {
      const float x = d == 7 ? 0.0f : float(d + s);
      EXPECT_EQ(curve(1)[3 * d + s], 2 * x) << d << " " << s;
      EXPECT_EQ(curve(2)[3 * d + s], x) << d << " " << s;
      EXPECT_EQ(curve(3)[3 * d + s], x) << d << " " << s;
    }
  // The last moments lie past the buffer's entries: the loop ends there.
  buffer_->entry_count = 20;
  ASSERT_EQ(feederBars(), 0);
  EXPECT_EQ(curve(1)[3 * 6 + 1], 2.0f * 7) << "moment 1 of feeder 6 is entry 19";
  EXPECT_EQ(curve(1)[3 * 8 + 1], 9.0f) << "moment 1 of feeder 8 would be entry 21";
  buffer_->entry_count = 25;  // the buffer frees the entries it counts
}

}  // namespace
