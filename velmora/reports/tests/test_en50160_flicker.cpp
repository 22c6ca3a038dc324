// Long-term flicker from Pst records the Python builder made (10-minute
// stamps 600 x (j + 1) from the record's start): block and sliding Plt,
// exclusion, gaps, two-hour alignment, phases without values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "en50160_fixture.h"
#include "evaluation/time_base_offset.h"
#include "reports/en50160_services.h"
#include "reports/en50160_tally.h"
#include "shell/custom_memory.h"

namespace {

// The results of one run for three phases. The destructor frees the Plt values and the times but
// not pst, which points into the record's own data. The counts start at -1, so that a phase the
// run never wrote differs from one with 0 values.
struct PltRun {
  float *plt[3] = {nullptr, nullptr, nullptr};
  float *pst[3] = {nullptr, nullptr, nullptr};
  int *times[3] = {nullptr, nullptr, nullptr};
  int counts[3] = {-1, -1, -1};
  ~PltRun() {
    for (int c = 0; c < 3; ++c) {
      freeNULL(&plt[c]);
      freeNULL(&times[c]);
    }
  }
};

class FlickerTest : public En50160Test {
 protected:
  // The averaging option also checks its item of the main menu.
  void SetUp() override {
    En50160Test::SetUp();
    loadMainWindow();
  }
  void averaging(int option) {
    writeFile(file("program.ini"), "[Option]\nPltAveraging=" + std::to_string(option) + "\n");
  }
  // The number after each group name is the length of the prefix to match, blank included. Both
  // variants must return 0; only the block variant also takes the file id.
  void run(en50160_datastruct *r, bool sliding, PltRun *out) {
    int pst = EN50160_FindGroup(r, "Pst ", 4), time = EN50160_FindGroup(r, "TimeEN ", 7);
    int status = EN50160_FindGroup(r, "Status_Pst_32 ", 14);
    if (sliding) {
      EXPECT_EQ(Flicker_LangZeit_Gleitend(r->slots, pst, time, status, 0, out->plt, out->pst, out->times, out->counts),
                0);
    } else {
      EXPECT_EQ(Flicker_LangZeit_NichtGleitend(r->slots, r->fileId, pst, time, status, 0, out->plt, out->pst,
                                               out->times, out->counts),
                0);
    }
  }
};

// A week holds 7 x 144 = 1008 ten-minute records. Blocks of twelve give 1008 / 12 = 84 values,
// while the sliding form gives one per record, so its index 5 carries the sixth stamp.
TEST_F(FlickerTest, GapFreeWeek) {
  averaging(0);
  en50160_datastruct *r = load("flicker_week");
  PltRun blocks, sliding;
  run(r, false, &blocks);
  run(r, true, &sliding);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(blocks.counts[c], 84);
    EXPECT_EQ(sliding.counts[c], 1008);
    EXPECT_NEAR(blocks.plt[c][0], 1.0f, 1e-6);
    EXPECT_NEAR(sliding.plt[c][0], 1.0f, 1e-6);  // from the first value on
    EXPECT_EQ(blocks.times[c][0], 600 * 12);     // the block's last record
    EXPECT_EQ(blocks.times[c][83], 600 * 1008);
    EXPECT_EQ(sliding.times[c][5], 600 * 6);
    EXPECT_EQ(blocks.pst[c], static_cast<float *>(r->slots[EN50160_Header(r, EN50160_FindGroup(r, "Pst ", 4))->firstSlot + c].data));
  }
}

TEST_F(FlickerTest, OneHighValueInABlock) {
  averaging(0);
  en50160_datastruct *r = load("flicker_one_high");
  PltRun blocks;
  run(r, false, &blocks);
  ASSERT_EQ(blocks.counts[0], 2);
  EXPECT_NEAR(blocks.plt[0][0], 1.16553f, 1e-5);  // ((11 + 8) / 12)^(1/3)
  EXPECT_NEAR(blocks.plt[0][1], 1.0f, 1e-6);
}

TEST_F(FlickerTest, FlaggedValueSuppressesItsWindowsAndBlock) {
  averaging(0);
  en50160_datastruct *r = load("flicker_flagged");  // phase 0, record 30
  PltRun blocks, sliding;
  run(r, false, &blocks);
  run(r, true, &sliding);
  // Each window covers twelve records, so the flagged record 30 spoils the windows ending at
  // records 30 to 41. Index 29 is still record 29 with stamp 600 x 30, and index 30 is already
  // record 42 with stamp 600 x 43.
  EXPECT_EQ(sliding.counts[0], 1008 - 12);
  EXPECT_EQ(sliding.counts[1], 1008);
  EXPECT_EQ(sliding.times[0][29], 600 * 30);  // the windows of records 30 to 41 are missing
  EXPECT_EQ(sliding.times[0][30], 600 * 43);
  EXPECT_EQ(blocks.counts[0], 83);
  EXPECT_EQ(blocks.times[0][2], 600 * 48);  // block 2 (records 24 to 35) dropped
}

TEST_F(FlickerTest, MissingValueDropsItsBlockOnly) {
  averaging(0);
  en50160_datastruct *r = load("flicker_gap");  // record 30 absent
  PltRun blocks;
  run(r, false, &blocks);
  // The block of records 24 to 35 is lost, which leaves 84 - 1 = 83. Were the values packed
  // together behind the gap, the third block would end at another stamp than that of record 47.
  ASSERT_EQ(blocks.counts[0], 83);
  EXPECT_EQ(blocks.times[0][1], 600 * 24);
  EXPECT_EQ(blocks.times[0][2], 600 * 48);  // the values after the gap keep their positions
  EXPECT_EQ(blocks.times[0][82], 600 * 1008);
}

int g_spanBegin;
// The span begins g_spanBegin seconds after the program's time offset and lasts a week.
int spanService(void *, double *begin, double *end) {
  *begin = static_cast<double>(static_cast<std::uint32_t>(g_spanBegin + UNC_TIME_OFFS));
  *end = *begin + 7 * 86400.0;
  return 0;
}

TEST_F(FlickerTest, BlocksAlignedToEvenTwoHours) {
  averaging(2);
  // Records from 74400 s (10 h 20 min): the first stamp equal to a two-hour
  // boundary + 600 s is 79800 s, record 9.
  g_spanBegin = 74400 - 300;
  En50160Services services{};
  services.compareTimepan = spanService;
  EN50160_RegisterServices(services);
  en50160_datastruct *r = load("flicker_aligned");
  PltRun blocks;
  run(r, false, &blocks);
  // Record 9 is stamped 74400 + 9 x 600 = 79800 s, which is 11 x 7200 + 600. From there 999 / 12
  // gives 83 whole blocks, and the three records left over make none. The first block ends at
  // record 9 + 11 = 20.
  EXPECT_EQ(blocks.counts[0], 83);  // 999 records from record 9
  EXPECT_EQ(blocks.times[0][0], 74400 + 600 * 20);
  EXPECT_EQ(blocks.times[0][1], 74400 + 600 * 32);
  // Without alignment the blocks start at the first record.
  averaging(0);
  PltRun plain;
  run(r, false, &plain);
  EXPECT_EQ(plain.times[0][0], 74400 + 600 * 11);
}

TEST_F(FlickerTest, KernelShareAndMaximum) {
  averaging(0);
  en50160_datastruct *r = load("flicker_one_high");
  r->panel = reportPanel();
  int counted[3];
  float share[3], p95[3], maximum[3];
  std::uint32_t tMax[3];
  EXPECT_EQ(flicker_kernTallybox(r, counted, share, p95, maximum, tMax, 0), 0);
  // The record's 24 values make two blocks, one on each side of the limit, hence the share of 50
  // %. The maximum is stamped with the last record of its block, the twelfth.
  EXPECT_EQ(counted[0], 2);
  EXPECT_FLOAT_EQ(share[0], 50.0f);  // 1.0 inside "Plt" 1, 1.16553 above
  EXPECT_NEAR(maximum[0], 1.16553f, 1e-5);
  EXPECT_EQ(tMax[0], 600u * 12);
  EXPECT_LE(p95[0], maximum[0]);
  EXPECT_TRUE(cvi_test_popups().empty());
}

TEST_F(FlickerTest, PhaseWithoutValuesWarnsOnce) {
  averaging(1);
  en50160_datastruct *r = load("flicker_phase_missing");
  r->panel = reportPanel();
  int counted[3];
  float share[3], p95[3], maximum[3];
  std::uint32_t tMax[3];
  EXPECT_EQ(flicker_kernTallybox(r, counted, share, p95, maximum, tMax, 0), 0);
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  EXPECT_EQ(cvi_test_popups()[0].title, "Long-term flicker");
  EXPECT_EQ(counted[0], 1008);
  EXPECT_FLOAT_EQ(share[0], 100.0f);
  // A phase without values does not fail the call: its count is 0 and its three figures are the
  // marker kEn50160NoPlt, while the other phases are evaluated as usual.
  EXPECT_EQ(counted[2], 0);
  EXPECT_EQ(share[2], kEn50160NoPlt);
  EXPECT_EQ(p95[2], kEn50160NoPlt);
  EXPECT_EQ(maximum[2], kEn50160NoPlt);
  // Quiet: no popup.
  EXPECT_EQ(flicker_kernTallybox(r, counted, share, p95, maximum, tMax, 1), 0);
  EXPECT_EQ(cvi_test_popups().size(), 1u);
}

TEST_F(FlickerTest, NoPltAtAllDimsTheFlickerPage) {
  averaging(0);
  en50160_datastruct *r = load("flicker_too_short");
  r->panel = reportPanel();
  int counted[3];
  float share[3], p95[3], maximum[3];
  std::uint32_t tMax[3];
  // Only when no phase yields a Plt does the call return -1. The last argument is 1 here, so
  // control 10 is dimmed in the quiet mode as well.
  EXPECT_EQ(flicker_kernTallybox(r, counted, share, p95, maximum, tMax, 1), -1);
  int dimmed = 0;
  GetCtrlAttribute(r->panel, 10, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(share[c], kEn50160NoPlt);
}

}  // namespace
