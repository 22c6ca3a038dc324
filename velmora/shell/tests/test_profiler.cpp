// The profiler on the run-time's virtual clock, its report checked byte for
// byte against Python's % formatting of the same formats.
#include <string>

#include "cvi_clock.h"
#include "shell/profiler.h"
#include "shell_fixture.h"

class Profiler : public ShellTest {
 protected:
  // The profiler's events are global, so they are cleared here before the next test counts its
  // slots from 0.
  void TearDown() override {
    profiler_reset_for_tests();
    ShellTest::TearDown();
  }
  // Slots are filled in the order of the first begin, so i is that order. The reference shows the
  // live table, and there is no range check.
  const ProfilerEvent &event(int i) { return profiler_events()[i]; }
};

TEST_F(Profiler, ExclusiveTimesAndTheReport) {
  // Readings half a tick past each millisecond, so that the clock's
  // truncation to whole ticks never meets a sum that lands just below one.
  cvi_clock_advance(0.0005);
  profiler_init();
  profiler_event_begin("A");
  cvi_clock_advance(0.010);
  profiler_event_begin("B");
  cvi_clock_advance(0.020);
  profiler_event_end("B");
  cvi_clock_advance(0.005);
  profiler_event_end("A");
  // A runs 10 ms before B begins and 5 ms after B ends, so it gets 15; the 20 ms in between count
  // for B alone. Together they make the 35 ms total of the report.
  EXPECT_EQ(event(0).consumedTime, 15u);
  EXPECT_EQ(event(1).consumedTime, 20u);
  EXPECT_EQ(event(0).callCount, 1u);
  EXPECT_EQ(event(1).callCount, 1u);
  // Slot 0 is A, the event that goes on when B ends.
  EXPECT_EQ(event(1).resumeIndex, 0);
  ASSERT_EQ(profiler_report(file("report.txt").c_str()), 0);
  run_python("pycheck.py", "profreport " + shell_quote(file("expected.txt")) + " 35 0 4 A:15:1 B:20:1");
  EXPECT_EQ(readFile(file("report.txt")), readFile(file("expected.txt")));
  EXPECT_NE(readFile(file("report.txt")).find("\r\n\r\nTotal time:     35 ms"), std::string::npos);
}

TEST_F(Profiler, UnbalancedCallsAndNames) {
  profiler_event_begin("before init");
  // The report returns 0 here too, so the return value does not tell whether a file was written.
  EXPECT_EQ(profiler_report(file("none.txt").c_str()), 0);
  EXPECT_EQ(readFile(file("none.txt")), "") << "no file before profiler_init";
  EXPECT_EQ(event(0).used, 0);

  profiler_init();
  profiler_event_begin("A");
  profiler_event_begin("A");
  EXPECT_EQ(event(0).callCount, 1u) << "a second begin of a running event changes nothing";
  profiler_event_end("never begun");
  EXPECT_EQ(event(1).used, 0);
  const std::string fifty(50, 'n');
  profiler_event_begin((fifty + "one").c_str());
  profiler_event_end((fifty + "one").c_str());
  profiler_event_begin((fifty + "two").c_str());
  EXPECT_EQ(event(1).callCount, 2u) << "equal in their first 50 characters: one event";
  EXPECT_EQ(std::string(event(1).name), fifty);
  // Slots 0 and 1 are taken, so "event 2" to "event 999" fill slots 2 to 999 and "event 1000"
  // finds the table full.
  for (int i = 2; i < 1001; i++) profiler_event_begin(("event " + std::to_string(i)).c_str());
  EXPECT_EQ(event(999).used, 1);
  int index = -1;
  // Both searches return 0 for "not found".
  EXPECT_EQ(profiler_find_pes_index("event 1000", &index), 0) << "the 1001st name is not recorded";
  EXPECT_EQ(profiler_find_free_pes_index(&index), 0);
}

static long g_ticks = 0;
static long moving_clock(void) { return g_ticks++; }  // every reading costs a tick

TEST_F(Profiler, OwnTimeIsAddedToEveryReport) {
  profiler_set_clock(moving_clock);
  profiler_init();
  profiler_event_begin("A");
  profiler_event_end("A");
  auto total = [&](const std::string &report) {
    // The label is 11 characters long and the number is right-aligned in the 7 after it, as in "
    // 35"; stoi skips the blanks.
    size_t at = report.find("Total time:");
    return std::stoi(report.substr(at + 11, 7));
  };
  profiler_report(file("first.txt").c_str());
  profiler_report(file("second.txt").c_str());
  int first = total(readFile(file("first.txt"))), second = total(readFile(file("second.txt")));
  EXPECT_GT(first, 0);
  // With a for A's time and p for the profiler's own, the first total is a + p and the second a +
  // 2p. Their difference p must therefore equal the first total minus a.
  EXPECT_EQ(second - first, first - static_cast<int>(event(0).consumedTime))
      << "the profiler's own time is added once more";
}
