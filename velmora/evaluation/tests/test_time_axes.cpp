// Time range of the loaded data and the time x axes: current and old data-
// file formats by file-type kind, the shared reference time, day vectors,
// hourly groups, 24-hour axes and the digital-input axis.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "definition/tests/definition_fixture.h"
#include "eval_buffer.h"
#include "evaluation/graph_reference.h"
#include "evaluation/time_axes.h"
#include "evaluation/time_base_offset.h"
#include "shell/shell_standins.h"

using namespace evalfix;

namespace {

using Entries = std::vector<std::pair<std::string, std::vector<std::string>>>;
// Checks zeit_ini, which gives the first and last time of a buffer, and the functions that fill a
// graph's x axis from the same time entries. The helper times starts a new buffer with the time
// entry, add appends further entries such as "timelo", and axis gives the record a preset array,
// so a test sees which positions were written. Axis calls share one reference time through
// GraphReference: the first graph sets it while it is -1, later graphs are placed relative to it.
// An empty version string stands for the old format, with exceptions by kind.
const uint32_t kHalf = 2147483648u;  // half a second as a fraction; also 2^31 s
// Seconds from the start of 1900 to the start of 1970: 25567 days of 86400 s.
const double kUnix1900 = 2208988800.0;
// PC clock ticks per second; old formats count time in these ticks.
const double kTicks = 18.20648193;

class TimeTest : public DefinitionTest {
 protected:
  void SetUp() override {
    DefinitionTest::SetUp();
    savedOffset_ = UNC_TIME_OFFS;
    savedOnline_ = ONLINE_UNC_TIME_OFFS[0];
    // The value is above the largest int, so it is stored as a negative number; the code under
    // test has to read it back as unsigned.
    UNC_TIME_OFFS = static_cast<int>(2208988800u);
    GraphReference_Set(-1.0);
    // A definition without any time key, so a test that needs a period start or an interval
    // installs its own.
    install(0, {{"description", {"x"}}});
    buffer_ = new_buffer();
    record_ = new_record(1);
  }
  void TearDown() override {
    // The offsets and the reference are globals and would otherwise carry over into other tests.
    UNC_TIME_OFFS = savedOffset_;
    ONLINE_UNC_TIME_OFFS[0] = savedOnline_;
    GraphReference_Set(-1.0);
    record_.reset();
    buffer_.reset();
    DefinitionTest::TearDown();
  }
  // Entry 0 the time entry, then the named entries' first slots.
  template <typename T>
  void times(const std::vector<T> &t, int kind, const char *version) {
    // Replaces the buffer, so times has to come before any add, and pointers into the old buffer
    // end here.
    buffer_ = new_buffer();
    buffer_->file_type_kind = static_cast<int16_t>(kind);
    std::snprintf(buffer_->file_version, sizeof buffer_->file_version, "%s", version);
    name_entry(buffer_.get(), 0, "Time");
    set_slot(buffer_.get(), 0, 0, t);
  }
  template <typename T>
  void add(const char *name, const std::vector<T> &values) {
    // Taken before the entry is named: new entries go to the end, which puts the first one added
    // after times at index 1.
    const int e = buffer_->entry_count;
    name_entry(buffer_.get(), e, name);
    set_slot(buffer_.get(), e, 0, values);
  }
  std::pair<double, double> range() {
    // -7 is no possible result here, so an untouched output can be told from a written one.
    double start = -7.0, end = -7.0;
    EXPECT_EQ(zeit_ini(buffer_.get(), &start, &end), 0);
    return {start, end};
  }
  void axis(int n, double preset = 0.0) {
    double *x = x_axis(record_.get(), n);
    for (int i = 0; i < n; i++) x[i] = preset;
  }
  std::vector<double> x() const {
    // The length comes from the record, not from the test, because some calls change the count.
    const double *v = static_cast<const double *>(record_->values[0]);
    return std::vector<double>(v, v + record_->count[0]);
  }
  BufferPtr buffer_;
  RecordPtr record_;
  int savedOffset_ = 0, savedOnline_ = 0;
};

TEST_F(TimeTest, RangeByKindAndFormat) {
  struct Case {
    const char *what;
    std::function<void()> build;
    Entries definition;
    double start, end;
  };
  // Exactly, 1092389 / 18.20648193 is about 60000.005 s, yet the TD cases expect 61000 after a
  // start of 1000 to within 1e-6, so the fraction of a second has to drop out.
  const uint32_t lastTick = 1092389;  // 60000 s of DOS clock ticks, to the tick
  std::vector<Case> cases = {
      {"MW current", [&] { times<uint32_t>({1000, 2000}, 6, "2.0"), add<uint32_t>("timelo", {kHalf, 0}); }, {},
       kUnix1900 + 1000.5, kUnix1900 + 2000},
      {"TD old, period start",
       [&] { times<uint32_t>({0, lastTick}, 1, ""); }, {{"MeasPeriodStart", {"1000"}}},
       kUnix1900 + 1000, kUnix1900 + 61000},
      {"kind 18 as TD", [&] { times<uint32_t>({0, lastTick}, 18, ""); }, {{"MeasPeriodStart", {"1000"}}},
       kUnix1900 + 1000, kUnix1900 + 61000},
      {"TD old, no period start", [&] { times<uint32_t>({0}, 1, ""); }, {}, kUnix1900, kUnix1900},
      {"TD current: a version and fractions", [&] { times<uint32_t>({5, 6}, 1, "2.0"), add<uint32_t>("timelo", {0, kHalf}); },
       {}, kUnix1900 + 5, kUnix1900 + 6.5},
      {"TRG current",
       [&] {
         // The fraction belongs to the base time, and only its first value counts: 1e9 + 0.25 +
         // 0.5 gives the end at .75. Using the second fraction, a half, would give a full second
         // instead.
         times<double>({0.0, 0.5}, 7, "2.0");
         add<uint32_t>("timelo", {1073741824u, kHalf});
         add<uint32_t>("basetime", {1000000000u});
       },
       {}, kUnix1900 + 1e9 + 0.25, kUnix1900 + 1e9 + 0.75},
      {"TN current without a base time", [&] { times<double>({1.0, 2.0}, 8, "2.0"), add<uint32_t>("timelo", {0}); }, {},
       kUnix1900 + 1.0, kUnix1900 + 2.0},
      {"TRG old", [&] { times<double>({0.0, 182.0648193}, 7, ""); }, {}, kUnix1900, kUnix1900 + 10.0},
      {"MW old", [&] { times<double>({0.0, 3.0}, 6, ""); }, {{"MeasPeriodStart", {"1000"}}}, kUnix1900 + 1000,
       kUnix1900 + 1003},
      {"M4 without a version, with fractions",
       [&] { times<uint32_t>({1000, 1010}, 11, ""), add<uint32_t>("timelo", {kHalf, 1073741824u}); }, {},
       kUnix1900 + 1000.5, kUnix1900 + 1010.25},
      {"M4 without fractions", [&] { times<uint32_t>({1000, 1010}, 11, "2.0"); }, {}, kUnix1900 + 1000,
       kUnix1900 + 1010},
      {"RTO", [&] { times<double>({10.0, 20.0}, 12, "2.0"); }, {}, kUnix1900 + 10, kUnix1900 + 20},
      {"RT4", [&] { times<uint32_t>({1000, 1060}, 17, "2.0"); }, {}, kUnix1900 + 1000, kUnix1900 + 1060},
  };
  // Both offsets now hold the same number, so the expected times are the same whichever one a kind
  // uses.
  ONLINE_UNC_TIME_OFFS[0] = static_cast<int>(2208988800u);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case replaces the definition, so a period start from the case before can't leak into
    // one that has none.
    install(0, c.definition.empty() ? Entries{{"description", {"x"}}} : c.definition);
    c.build();
    const auto r = range();
    EXPECT_NEAR(r.first, c.start, 1e-6);
    EXPECT_NEAR(r.second, c.end, 1e-6);
  }
}

TEST_F(TimeTest, RangeTakesThirtyTwoBitTimesAsUnsigned) {
  UNC_TIME_OFFS = 0;
  times<uint32_t>({kHalf}, 6, "2.0");
  add<uint32_t>("timelo", {0});
  // Read as signed, 2^31 would come out as -2147483648.
  EXPECT_EQ(range().first, 2147483648.0);
  // The period offset adds in 32 bits, as the stored counts wrap.
  UNC_TIME_OFFS = static_cast<int>(4294967000u);
  install(0, {{"MeasPeriodStart", {"1000"}}});
  times<double>({0.0}, 6, "");
  // 4294967000 + 1000 is 4294968000; less 2^32 that leaves 704.
  EXPECT_EQ(range().first, 704.0);
}

TEST_F(TimeTest, RangeWithoutRecordsWritesNothing) {
  times<uint32_t>({}, 6, "2.0");
  // First a time entry without values, then a buffer without entries; both still return 0, as
  // range checks.
  buffer_->entries[0].slots[0].count = 0;
  EXPECT_EQ(range(), std::make_pair(-7.0, -7.0));
  buffer_->entry_count = 0;
  EXPECT_EQ(range(), std::make_pair(-7.0, -7.0));
}

TEST_F(TimeTest, CurrentFormatSharesTheReferenceTime) {
  times<uint32_t>({1000, 1003}, 6, "2.0");
  add<uint32_t>("timelo", {kHalf, 0});
  axis(2);
  ASSERT_EQ(xaxistime(record_.get(), buffer_.get(), 6, 10, 1), 0);
  // The first time, 1000 + 0.5, becomes the zero point, so 1003 lies at 2.5. The reference holds
  // the file's own seconds, without the 1900 offset.
  EXPECT_EQ(x(), (std::vector<double>{0.0, 2.5}));
  EXPECT_EQ(GraphReference_Get(), 1000.5);
  // A second graph while the reference is set lies on its scale.
  times<uint32_t>({1001}, 6, "2.0");
  add<uint32_t>("timelo", {0});
  axis(1);
  ASSERT_EQ(xaxistime(record_.get(), buffer_.get(), 6, 10, 1), 0);
  EXPECT_EQ(x(), (std::vector<double>{0.5}));
  EXPECT_EQ(GraphReference_Get(), 1000.5);
}

TEST_F(TimeTest, TriggerTimesAreRelativeToTheirBaseTime) {
  times<double>({0.0, 1.5}, 7, "2.0");
  add<uint32_t>("timelo", {kHalf});
  add<uint32_t>("basetime", {5000});
  // The base time is 5000 + 0.5 and the reference 10 s earlier, so the trigger times 0 and 1.5
  // move to 10 and 11.5.
  GraphReference_Set(5000.5 - 10.0);
  axis(2);
  ASSERT_EQ(xaxistime(record_.get(), buffer_.get(), 7, 10, 1), 0);
  EXPECT_EQ(x(), (std::vector<double>{10.0, 11.5}));
  // Without a reference the base time with its fraction becomes it.
  GraphReference_Set(-1.0);
  axis(2);
  ASSERT_EQ(xaxistime(record_.get(), buffer_.get(), 7, 10, 1), 0);
  EXPECT_EQ(x(), (std::vector<double>{0.0, 1.5}));
  EXPECT_EQ(GraphReference_Get(), 5000.5);
  // Without a base time nothing is written.
  buffer_->entries[2].text[0] = '-';
  axis(2, 9.0);
  ASSERT_EQ(xaxistime(record_.get(), buffer_.get(), 7, 10, 1), 0);
  EXPECT_EQ(x(), (std::vector<double>{9.0, 9.0}));
}

TEST_F(TimeTest, DayVectorsSpreadEachRecordOverTheDay) {
  times<uint32_t>({100000, 186400}, 1, "2.0");
  add<uint32_t>("timelo", {0, 0});
  // 0 counts as a set reference, unlike -1, so the axis shows the times themselves.
  GraphReference_Set(0.0);
  // Two places more than 2 records * 24 values; they must keep the preset -1.
  axis(50, -1.0);
  ASSERT_EQ(xaxistime(record_.get(), buffer_.get(), 1, 9, 24), 0);
  const std::vector<double> v = x();
  for (int m = 0; m < 24; m++) {
    // A day starts 79200 s, or 22 hours, before its record's time: 100000 - 79200 = 20800, then
    // one value per hour.
    EXPECT_EQ(v[m], 20800.0 + 3600.0 * m) << m;
    EXPECT_EQ(v[24 + m], 107200.0 + 3600.0 * m) << m;
  }
  EXPECT_EQ(v[48], -1.0);
  EXPECT_EQ(v[49], -1.0);
}

TEST_F(TimeTest, NoTimeIsReadPastItsSlot) {
  times<uint32_t>({10, 11, 12}, 6, "2.0");
  // One fraction for three times: the later times must come out without reading beyond this slot.
  add<uint32_t>("timelo", {0});
  axis(5);
  ASSERT_EQ(xaxistime(record_.get(), buffer_.get(), 6, 10, 1), 0);
  EXPECT_EQ(x(), (std::vector<double>{0.0, 1.0, 2.0, 0.0, 0.0}));
  // The caller's own array and count.
  std::vector<double> own(4, 0.0);
  // The first call set the reference to 10, so the same times give the same axis here; the fourth
  // place stays as preset.
  ASSERT_EQ(X_AxisTime(record_.get(), buffer_.get(), own.data(), 4, 6, 10, 1), 0);
  EXPECT_EQ(own, (std::vector<double>{0.0, 1.0, 2.0, 0.0}));
}

TEST_F(TimeTest, OldFormatClockDifferences) {
  struct Case {
    const char *what;
    std::vector<uint32_t> ticks;
    double expected;
  } cases[] = {
      {"clock wrap", {4294967296u - 296, 200}, 27.243044642},
      {"a later record with a smaller count", {1000, 999}, 4294967295.0 / kTicks},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    times(c.ticks, 1, "");
    // The fractions are zero and add nothing, but the old format needs the entry to be there.
    add<uint32_t>("timelo", {0, 0});
    axis(2);
    ASSERT_EQ(xaxistime(record_.get(), buffer_.get(), 1, 10, 1), 0);
    EXPECT_EQ(x()[0], 0.0);
    EXPECT_NEAR(x()[1], c.expected, 1e-9);
  }
  // Without "timelo " the old format writes nothing.
  times<uint32_t>({0, 1000}, 1, "");
  axis(2, 3.0);
  ASSERT_EQ(xaxistime(record_.get(), buffer_.get(), 1, 10, 1), 0);
  EXPECT_EQ(x(), (std::vector<double>{3.0, 3.0}));
}

TEST_F(TimeTest, OldFormatHourlyGroups) {
  struct Case {
    uint32_t last;
    int groups;
  } cases[] = {{131186, 1}, {131187, 0}, {130987, 1}, {130986, 0}};
  for (const Case &c : cases) {
    times<uint32_t>({0, 65543, c.last}, 2, "");
    add<uint32_t>("timelo", {0, 0, 0});
    axis(3, -1.0);
    ASSERT_EQ(xaxistime(record_.get(), buffer_.get(), 2, 14, 3), 0);
    // The call replaces the number of records, 3, by the number of complete groups.
    EXPECT_EQ(record_->count[0], c.groups) << c.last;
    if (c.groups) {
      EXPECT_EQ(static_cast<double *>(record_->values[0])[0], 0.0);
    }
    record_->count[0] = 3;
  }
  // One record per group: each is its own group.
  times<uint32_t>({0, 182, 364}, 2, "");
  add<uint32_t>("timelo", {0, 0, 0});
  axis(3);
  ASSERT_EQ(xaxistime(record_.get(), buffer_.get(), 2, 14, 1), 0);
  ASSERT_EQ(record_->count[0], 3);
  // 364 ticks are about 20 s, far from an hour: with one record per group there is no spacing to
  // check.
  EXPECT_NEAR(x()[2], 364 / kTicks, 1e-9);
}

TEST_F(TimeTest, OldFormatDayVectors) {
  // TL: a quarter of the record's second apart.
  times<uint32_t>({0, 182}, 2, "");
  add<uint32_t>("timelo", {0, 0});
  // Sized for all 8 values before the count is lowered to the 2 records; the call expands the
  // records in place and raises the count to 8.
  double *v = x_axis(record_.get(), 8);
  record_->count[0] = 2;  // records; the array holds 2 x 4 values
  ASSERT_EQ(xaxistime(record_.get(), buffer_.get(), 2, 9, 4), 0);
  ASSERT_EQ(record_->count[0], 8);
  for (int i = 0; i < 2; i++)
    for (int m = 0; m < 4; m++) EXPECT_NEAR(v[i * 4 + m], i * 182 / kTicks + m / 4.0, 1e-9) << i << " " << m;
  // TD: as the current format spreads them, a day from two hours before.
  times<uint32_t>({0, 1573040}, 1, "");
  add<uint32_t>("timelo", {0, 0});
  v = x_axis(record_.get(), 48);
  record_->count[0] = 2;
  ASSERT_EQ(xaxistime(record_.get(), buffer_.get(), 1, 9, 24), 0);
  ASSERT_EQ(record_->count[0], 48);
  // The first record is the zero point and its day starts 22 hours earlier, hence -79200. The
  // second lies 1573040 ticks later, almost exactly one day.
  EXPECT_EQ(v[0], -79200.0);
  EXPECT_EQ(v[1], -75600.0);
  EXPECT_NEAR(v[24], 1573040 / kTicks - 79200.0, 1e-9);
}

TEST_F(TimeTest, OldFormatOtherKinds) {
  // M4: whole seconds with fractions, no wrap: an earlier time is negative.
  times<uint32_t>({1000, 990}, 11, "");
  add<uint32_t>("timelo", {kHalf, 0});
  axis(2);
  ASSERT_EQ(xaxistime(record_.get(), buffer_.get(), 11, 10, 1), 0);
  // 990 - 1000.5 = -10.5; the tick counts of the other old kinds would wrap here.
  EXPECT_EQ(x(), (std::vector<double>{0.0, -10.5}));
  // MW: doubles since the first.
  times<double>({5.0, 7.25}, 6, "");
  add<uint32_t>("timelo", {0, 0});
  axis(2);
  ASSERT_EQ(xaxistime(record_.get(), buffer_.get(), 6, 10, 1), 0);
  EXPECT_EQ(x(), (std::vector<double>{0.0, 2.25}));
  // Kind 0: copied as they are.
  times<double>({1.5, 2.5}, 0, "");
  add<uint32_t>("timelo", {0, 0});
  axis(2);
  ASSERT_EQ(xaxistime(record_.get(), buffer_.get(), 0, 10, 1), 0);
  EXPECT_EQ(x(), (std::vector<double>{1.5, 2.5}));
}

TEST_F(TimeTest, DayAxes) {
  // The first point lies at the interval, the step is the day divided by the number of points.
  // With 7000 s, 86400 / 7000 gives 12 whole points, and these are spread 86400 / 12 = 7200 s
  // apart.
  struct Case {
    const char *what;
    int kind;
    Entries definition;
    int points;
    double first, step;
  } cases[] = {
      {"TSH", 3, {{"description", {"x"}}}, 144, 600, 600},
      {"TL 900", 2, {{"TLinterval", {"900"}}}, 96, 900, 900},
      {"TL without the key", 2, {{"description", {"x"}}}, 24, 0, 3600},
      {"TL 7000", 2, {{"TLinterval", {"7000"}}}, 12, 7000, 7200},
      {"M4 at 50 Hz", 11, {{"MeanInterval", {"960000"}}}, 144, 600, 600},
      {"M4 at 60 Hz", 11, {{"MeanInterval", {"1152000"}}, {"nominalFreq", {"60"}}}, 144, 600, 600},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    install(0, c.definition);
    buffer_->file_type_kind = static_cast<int16_t>(c.kind);
    axis(c.points);
    ASSERT_EQ(xaxistime_day(record_.get(), buffer_.get(), c.kind, 10, 1), 0);
    const std::vector<double> v = x();
    for (int i = 0; i < c.points; i++) ASSERT_EQ(v[i], c.first + c.step * i) << i;
  }
  // An interval of 0, one longer than 86400 s, a missing M4 interval and a kind without a day axis
  // must all return -1 and leave the axis at its preset 5.
  struct Refused {
    const char *what;
    int kind;
    Entries definition;
  } refused[] = {
      {"TL 0", 2, {{"TLinterval", {"0"}}}},
      {"TL over a day", 2, {{"TLinterval", {"100000"}}}},
      {"M4 without its interval", 11, {{"description", {"x"}}}},
      {"M4 interval 0", 11, {{"MeanInterval", {"0"}}}},
      {"TD", 1, {{"description", {"x"}}}},
  };
  for (const Refused &c : refused) {
    SCOPED_TRACE(c.what);
    install(0, c.definition);
    buffer_->file_type_kind = static_cast<int16_t>(c.kind);
    axis(3, 5.0);
    EXPECT_EQ(xaxistime_day(record_.get(), buffer_.get(), c.kind, 10, 1), -1);
    EXPECT_EQ(x(), (std::vector<double>{5.0, 5.0, 5.0}));
  }
}

TEST_F(TimeTest, DigitalTimesAreCopied) {
  times<uint32_t>({1}, 6, "2.0");
  // Also starts with "DI" and comes before the wanted entry, so a search that is too loose would
  // return the 9.0 values.
  add<double>("DI1", {9.0, 9.0});
  add<double>("DigitalTime", {1.25, 2.5, 3.75});
  // The axis has room for two of the three times; the third must not be written.
  axis(2);
  ASSERT_EQ(XAxisTimeDigital(record_.get(), buffer_.get()), 0);
  EXPECT_EQ(x(), (std::vector<double>{1.25, 2.5}));
  // Without such an entry nothing is written.
  buffer_->entries[2].text[0] = '-';
  buffer_->entries[2].text[1] = '-';
  axis(2, 4.0);
  ASSERT_EQ(XAxisTimeDigital(record_.get(), buffer_.get()), 0);
  EXPECT_EQ(x(), (std::vector<double>{4.0, 4.0}));
}

}  // namespace
