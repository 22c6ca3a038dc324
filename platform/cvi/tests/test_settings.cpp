// The platform settings file and the calendar time it can pin.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "cvi_settings.h"
#include "cvi_testdriver.h"
#include "cvi_timebase.h"
#include "temp_dir.h"

namespace {

// Points PQ_PLATFORM_SETTINGS at a file with the given text for one test.
class SettingsFile {
 public:
  // The stream is a temporary that closes at the end of its statement, so the whole text is on
  // disk before the reload. The variable is set before the reload for the same reason.
  explicit SettingsFile(const std::string &text) {
    std::ofstream(dir_.file("platform.ini")) << text;
    setenv("PQ_PLATFORM_SETTINGS", dir_.file("platform.ini").c_str(), 1);
    cvi_settings_reload();
  }
  // Runs before dir_ is destroyed, so the variable is gone and the settings are reloaded before
  // the folder disappears.
  ~SettingsFile() {
    unsetenv("PQ_PLATFORM_SETTINGS");
    cvi_settings_reload();
  }

 private:
  TempDir dir_;
};

class ZoneFor {
 public:
  // tzset() makes the C library take up the changed TZ, which holds for the whole process until
  // the destructor removes it.
  explicit ZoneFor(const char *zone) { setenv("TZ", zone, 1), tzset(); }
  ~ZoneFor() { unsetenv("TZ"), tzset(); }
};

}  // namespace

TEST(Settings, PinnedCalendarTimeStandsStillAtTheMoment) {
  SettingsFile file("[Clock]\nPinnedTime = 2024-01-01 00:00:00\n");
  // calendar.timegm((2024, 1, 1, 0, 0, 0)) + 2208988800 in Python
  const cvi_time_t expected = 3913056000u;
  cvi_time_t stored = 0;
  EXPECT_EQ(cvi_time(&stored), expected);
  EXPECT_EQ(stored, expected);
  // Berlin is one hour ahead of universal time in January, so the pinned midnight reads 01:00 on
  // the same day; tm_year counts from 1900, hence 124.
  ZoneFor berlin("Europe/Berlin");
  struct tm *local = cvi_localtime(&stored);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->tm_year, 124);
  EXPECT_EQ(local->tm_mday, 1);
  EXPECT_EQ(local->tm_hour, 1);
  EXPECT_EQ(local->tm_min, 0);
}

TEST(Settings, UnpinnedOrMalformedTimeFollowsTheSystemClock) {
  cvi_test_reset();
  struct Case { const char *text; bool logged; };
  // A missing or empty value is silent, while month 13, 31 April, a date without a time and
  // trailing text must each be logged.
  static const Case cases[] = {
      {"", false},
      {"[Clock]\nPinnedTime =\n", false},
      {"[Clock]\nPinnedTime = 2024-13-01 00:00:00\n", true},
      {"[Clock]\nPinnedTime = 2024-04-31 00:00:00\n", true},
      {"[Clock]\nPinnedTime = 2024-01-01\n", true},
      {"[Clock]\nPinnedTime = 2024-01-01 00:00:00 extra\n", true},
  };
  for (const auto &c : cases) {
    SettingsFile file(c.text);
    // Taken after the file is loaded, so that only messages from cvi_time() itself count.
    size_t before = cvi_test_log().size();
    cvi_time_t now = cvi_time(nullptr);
    // The two clock readings happen one after the other, so they may differ slightly; 2 s allows
    // for that.
    EXPECT_NEAR(static_cast<double>(cvi_time_to_unix(now)), static_cast<double>(time(nullptr)), 2.0) << c.text;
    EXPECT_EQ(cvi_test_log().size() > before, c.logged) << c.text;
  }
}

TEST(Settings, ValuesDefaultsAndNumbers) {
  cvi_test_reset();
  {
    SettingsFile none("");
    EXPECT_EQ(cvi::setting("Viewer", "Command"), "");
    EXPECT_EQ(cvi::setting("Serial", "DevicePrefix", "/dev/ttyS"), "/dev/ttyS");
    EXPECT_DOUBLE_EQ(cvi::setting_number("Timeouts", "Read", 300), 300);
    EXPECT_DOUBLE_EQ(cvi::scaled_timeout(10), 10);
  }
  // Factor 0.01 turns the 300 below into 3, and the quotes round "my viewer" are not part of the
  // value.
  SettingsFile file(
      "[Timeouts]\nFactor = 0.01\nConnect = abc\n[viewer]\nCommand = \"my viewer\"\n"
      "[NetBIOS]\nRECORDER1 = 127.0.0.1:4711\nOTHER = localhost:80\n");
  EXPECT_DOUBLE_EQ(cvi::scaled_timeout(300), 3);
  EXPECT_DOUBLE_EQ(cvi::setting_number("Timeouts", "Connect", 10), 10);  // unreadable: the default, logged
  EXPECT_NE(cvi_test_last_log().find("Connect"), std::string::npos);
  EXPECT_EQ(cvi::setting("Viewer", "Command"), "my viewer");  // sections regardless of case
  auto names = cvi::setting_section("NetBIOS");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].first, "RECORDER1");
  EXPECT_EQ(names[1].second, "localhost:80");
}

TEST(Settings, MissingFileGivesDefaults) {
  cvi_test_reset();
  setenv("PQ_PLATFORM_SETTINGS", "/nonexistent/platform.ini", 1);
  cvi_settings_reload();
  EXPECT_EQ(cvi::setting("Clock", "PinnedTime"), "");
  EXPECT_NE(cvi_test_last_log().find("not readable"), std::string::npos);
  unsetenv("PQ_PLATFORM_SETTINGS");
  cvi_settings_reload();
}

TEST(Settings, UtcDateTimesAgainstTheCalendar) {
  struct Case { const char *text; bool ok; long long unixSeconds; };
  // 2023 has no 29 February and hour 24 is refused, but single digits without leading zeros are
  // accepted.
  static const Case cases[] = {
      {"1970-01-01 00:00:00", true, 0},
      {"2024-02-29 23:59:59", true, 1709251199},  // calendar.timegm((2024, 2, 29, 23, 59, 59))
      {"2023-02-29 00:00:00", false, 0},
      {"2024-01-01 24:00:00", false, 0},
      {"2024-1-1 0:0:0", true, 1704067200},
      {"", false, 0},
  };
  for (const auto &c : cases) {
    // Starts at -1 because the first case expects 0, which an unwritten variable must not imitate.
    long long u = -1;
    EXPECT_EQ(cvi::parse_utc_datetime(c.text, &u), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(u, c.unixSeconds) << c.text;
    }
  }
}
