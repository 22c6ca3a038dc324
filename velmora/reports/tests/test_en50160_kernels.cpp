// The compliance kernels on records the Python builder made, against the
// results it worked out: counting, exclusion, inclusive limits, rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "en50160_fixture.h"
#include "reports/en50160_common.h"
#include "reports/en50160_kernels.h"

namespace {

using KernelTest = En50160Test;

// Factors of 1 take the voltages as the record stores them.
const float kUnscaled[3] = {1.0f, 1.0f, 1.0f};

// Phase 0 has 1008 records. With the status group, 1008 - 3 = 1005 count and 955 of them are
// inside: 95.02 %. Without it the three flagged values count too, and as they lie inside the band
// the share is 958 / 1008 = 95.04 %.
TEST_F(KernelTest, SlowVoltageShares) {
  struct Case {
    const char *record;
    float counted0, share0;  // the figures worked out by hand for phase 0
  } cases[] = {
      {"slow", 1005, 95.02f},           // 3 flagged, 50 outside
      {"slow_nostatus", 1008, 95.04f},  // without the status group the flagged count
  };
  for (const Case &c : cases) {
    en50160_datastruct *r = load(c.record);
    int counted[3] = {-1, -1, -1};
    float share[3] = {-1, -1, -1};
    EXPECT_EQ(langsame_kern(r, counted, share, kUnscaled), 0);
    EXPECT_EQ(counted[0], c.counted0) << c.record;
    EXPECT_FLOAT_EQ(share[0], c.share0) << c.record;
    for (int p = 0; p < 3; ++p) {
      std::string n = std::to_string(p);
      // The keys are the same for each record, so the figures belong to the record loaded last and
      // must be compared before the next load.
      EXPECT_EQ(counted[p], expect("slow.counted" + n)) << c.record << " phase " << p;
      EXPECT_NEAR(share[p], expect("slow.share" + n), 1e-4) << c.record << " phase " << p;
    }
    EXPECT_EQ(langsame_kern100(r, counted, share, kUnscaled), 0);
    for (int p = 0; p < 3; ++p) {
      std::string n = std::to_string(p);
      EXPECT_EQ(counted[p], expect("slow100.counted" + n)) << c.record << " phase " << p;
      EXPECT_NEAR(share[p], expect("slow100.share" + n), 1e-4) << c.record << " phase " << p;
    }
  }
}

TEST_F(KernelTest, SlowVoltageBandEndsInsideAndNotANumberOutside) {
  en50160_datastruct *r = load("slow");
  int counted[3];
  float share[3];
  langsame_kern(r, counted, share, kUnscaled);
  // Phase 1: 207.00 and 253.00 inside, 15 values just beyond: 993 / 1008.
  EXPECT_FLOAT_EQ(share[1], 98.51f);
  // Phase 2: the NaN counts and is outside.
  EXPECT_EQ(counted[2], 1008);
  // 1007 of 1008 is 99.9008 %; the near-exact comparison passes only because the kernel rounds to
  // two decimals.
  EXPECT_FLOAT_EQ(share[2], 99.90f);
}

TEST_F(KernelTest, SlowVoltage100FallsBackToTheNinetyFivePercentKeys) {
  en50160_datastruct *r = load("slow100_fallback");
  int counted[3];
  float share[3];
  EXPECT_EQ(langsame_kern100(r, counted, share, kUnscaled), 0);
  EXPECT_EQ(counted[0], 1008);
  EXPECT_NEAR(share[0], expect("slow100.share0"), 1e-4);
  // 998 of 1008 is 99.008 %, rounded to 99.01. The 90 % limit of 230 V is 207 V, so 200 V is
  // outside.
  EXPECT_FLOAT_EQ(share[0], 99.01f);  // the ten 200 V values fall below 90 %
}

// Only the first channel has a factor other than 1, and only its share is compared, so a factor
// applied to the wrong channel or not at all shows here.
TEST_F(KernelTest, SlowVoltageScaledPerChannel) {
  en50160_datastruct *r = load("slow_scaled");
  const float scale[3] = {100.0f, 1.0f, 1.0f};
  int counted[3];
  float share[3];
  langsame_kern(r, counted, share, scale);
  EXPECT_NEAR(share[0], expect("slow.share0"), 1e-4);
}

// The limits are installed so that the missing voltage group is the only thing lacking. That is no
// error: the call returns 0, and the starting values of 7 prove that counts and shares are cleared
// rather than left alone.
TEST_F(KernelTest, SlowVoltageWithoutUrmsKeepsClearedOutputs) {
  en50160_datastruct *r = load("rapid");
  install(0, {{"nominalVoltage", {"230"}}, {"VFall", {"90"}}, {"Overvoltage", {"110"}}});
  int counted[3] = {7, 7, 7};
  float share[3] = {7, 7, 7};
  EXPECT_EQ(langsame_kern(r, counted, share, kUnscaled), 0);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(counted[p], 0);
    EXPECT_EQ(share[p], 0.0f);
  }
}

// A missing limit gives a return code of its own and a share of 0. The kernel runs twice while one
// line is expected in the log, so the message is kept to the first call; it must name the missing
// key in quotes.
TEST_F(KernelTest, UnreadableLimitLeavesTheCriterionAndIsLoggedOnce) {
  en50160_datastruct *r = load("slow");
  install(0, {{"nominalVoltage", {"230"}}, {"VFall", {"90"}}});  // no "Overvoltage"
  int counted[3] = {7, 7, 7};
  float share[3] = {7, 7, 7};
  testing::internal::CaptureStderr();
  EXPECT_EQ(langsame_kern(r, counted, share, kUnscaled), kEn50160LimitUnreadable);
  EXPECT_EQ(langsame_kern(r, counted, share, kUnscaled), kEn50160LimitUnreadable);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("\"Overvoltage\""), std::string::npos) << log;
  for (int p = 0; p < 3; ++p) EXPECT_EQ(share[p], 0.0f);
}

// The unbalance is the square root of the smaller component over the larger. 1 / 4 has the root
// 0.5, that is 50 %, whichever comes first; 0.0004 has the root 0.02, exactly the limit of 2 %,
// and 0.0004001 gives 2.0002 %, just above it. With both components 0 the result is taken as 0
// instead of dividing by zero.
TEST_F(KernelTest, UnbalanceShares) {
  struct Case {
    const char *record;
    float share;  // worked out by hand
  } cases[] = {
      {"unbalance_4_1", 100.0f},     // u = 0.5: 50 % against Vsymlim 50
      {"unbalance_1_4", 0.0f},       // either order; 50 % above 49.99
      {"unbalance_0004", 100.0f},    // 2.00 % inside Vsymlim 2
      {"unbalance_0004001", 0.0f},   // just outside
      {"unbalance_zero", 100.0f},    // both components 0: u = 0
  };
  for (const Case &c : cases) {
    en50160_datastruct *r = load(c.record);
    int counted = -1;
    float share = -1;
    EXPECT_EQ(symmetr_kern(r, &counted, &share), 0) << c.record;
    // Each of these records holds a single value, so the share can only be 0 or 100 and is
    // compared exactly.
    EXPECT_EQ(counted, 1) << c.record;
    EXPECT_EQ(share, c.share) << c.record;
    EXPECT_EQ(share, expect("unbalance.share")) << c.record;
  }
  en50160_datastruct *r = load("unbalance_flagged");
  int counted = -1;
  float share = -1;
  symmetr_kern(r, &counted, &share);
  EXPECT_EQ(counted, expect("unbalance.counted"));
  EXPECT_NEAR(share, expect("unbalance.share"), 1e-4);
}

// The two outputs behave differently when the limit is missing: the share is cleared at entry, the
// count is not written at all. The distinct starting values 77 and 12.5 make both visible.
TEST_F(KernelTest, UnbalanceWithoutLimit) {
  en50160_datastruct *r = load("unbalance_nolimit");
  int counted = 77;
  float share = 12.5f;
  testing::internal::CaptureStderr();
  EXPECT_EQ(symmetr_kern(r, &counted, &share), kEn50160LimitUnreadable);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(share, 0.0f);  // as cleared at entry
  EXPECT_EQ(counted, 77);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("Vsymlim"), std::string::npos);
}

TEST_F(KernelTest, RapidVoltageChanges) {
  en50160_datastruct *r = load("rapid");
  int updates[3] = {-1, -1, -1};
  float share[3] = {-1, -1, -1};
  EXPECT_EQ(schnelle_kern(r, updates, share), 0);
  EXPECT_EQ(updates[0], 600);
  EXPECT_FLOAT_EQ(share[0], 95.00f);  // 570 / 600, the flagged record left out
  for (int p = 0; p < 3; ++p) {
    std::string n = std::to_string(p);
    EXPECT_EQ(updates[p], expect("rapid.updates" + n));
    EXPECT_NEAR(share[p], expect("rapid.share" + n), 1e-4);
  }
}

TEST_F(KernelTest, FrequencyShares) {
  en50160_datastruct *r = load("freq");
  int updates = -1;
  float share = -1;
  EXPECT_EQ(freq99_5_kern(r, &updates, &share), 0);
  // A week of 604800 s holds 60480 ten-second values. 60178 of them are 99.5007 %, rounded to
  // 99.50.
  EXPECT_EQ(updates, 60480);
  EXPECT_FLOAT_EQ(share, 99.50f);  // 60178 of 60480
  EXPECT_NEAR(share, expect("freq95.share"), 1e-4);
  EXPECT_EQ(freq100_kern(r, &updates, &share), 0);
  EXPECT_EQ(updates, expect("freq100.updates"));
  EXPECT_NEAR(share, expect("freq100.share"), 1e-4);

  en50160_datastruct *none = load("freq_noupdates");
  // Without updates the 100 % kernel reports a count of 0 and leaves the share as the caller set
  // it. The 99.5 % kernel is held to the builder's figure instead, so the share is set again
  // before that call.
  share = 12.34f;
  EXPECT_EQ(freq100_kern(none, &updates, &share), 0);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(share, 12.34f);
  share = 12.34f;
  freq99_5_kern(none, &updates, &share);
  EXPECT_NEAR(share, expect("freq95.share"), 1e-4);
}

// Twenty records with record 0 flagged leave 19. The ten odd ones are just above the limit in the
// second generation, which leaves the even records 2 to 18 inside: 9 / 19 = 47.37 %. In the first
// generation the same phase and order reach 100 %.
TEST_F(KernelTest, HarmonicsByGeneration) {
  struct Case {
    const char *record;
    float order2Phase1;  // odd records 0.0004001 (2.0002 % as a fraction), record 0 flagged: 9 of 19 inside
  } cases[] = {{"harm_second", 47.37f}, {"harm_first", 100.0f}};
  for (const Case &c : cases) {
    en50160_datastruct *r = load(c.record);
    int counted[3] = {-1, -1, -1};
    float h[3][25];
    float thd[3];
    for (auto &row : h)
      for (float &x : row) x = -1;
    EXPECT_EQ(oberharm_kern(r, counted, h, thd), 0) << c.record;
    EXPECT_EQ(h[0][0], 100.0f) << c.record;  // 0.02 stored counts as 2.0 % (or 0.02) against 2
    EXPECT_EQ(h[1][0], c.order2Phase1) << c.record;
    for (int p = 0; p < 3; ++p) {
      std::string n = std::to_string(p);
      // Index k stands for order k + 2, so the 25 places run from order 2 to order 26.
      for (int k = 0; k < 25; ++k) {
        EXPECT_NEAR(h[p][k], expect("harm.share" + n + "_" + std::to_string(k)), 1e-4)
            << c.record << " phase " << p << " order " << k + 2;
      }
      EXPECT_EQ(counted[p], expect("thd.counted" + n));
      EXPECT_NEAR(thd[p], expect("thd.share" + n), 1e-4);
    }
  }
}

// Missing limits for some orders do not stop the evaluation: the orders that have one and the THD
// still get their shares, although the call returns the unreadable code. Two runs leave one line
// in the log.
TEST_F(KernelTest, HarmonicLimitsMissingForSomeOrders) {
  en50160_datastruct *r = load("harm_short");
  int counted[3];
  float h[3][25], thd[3];
  testing::internal::CaptureStderr();
  EXPECT_EQ(oberharm_kern(r, counted, h, thd), kEn50160LimitUnreadable);
  EXPECT_EQ(oberharm_kern(r, counted, h, thd), kEn50160LimitUnreadable);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  for (int p = 0; p < 3; ++p) {
    for (int k = 0; k < 25; ++k) {
      EXPECT_NEAR(h[p][k], expect("harm.share" + std::to_string(p) + "_" + std::to_string(k)), 1e-4);
    }
  }
  // Index 19 is order 21, the last one with a limit. Index 20 is order 22, which has none and
  // stays at 0.
  EXPECT_EQ(h[0][19], 100.0f);
  EXPECT_EQ(h[0][20], 0.0f);
  EXPECT_NEAR(thd[1], 50.0f, 1e-4);
}

// Runs the event kernel once and compares its eleven output arrays with the builder's figures.
// Indexes 0 to 2 are the phases and 3 the three-phase events. It is called with the record loaded
// last, since the keys carry no record name.
void expectEvents(En50160Test *t, en50160_datastruct *r) {
  double dU[4], dE[4], dK[4], dL[4];
  float maxU[4], minE[4];
  int nU[4], nE[4], nK[4], nL[4];
  EXPECT_EQ(ereign_kern(r, dU, dE, dK, dL, maxU, minE, nU, nE, nK, nL), 0);
  for (int p = 0; p < 4; ++p) {
    std::string n = std::to_string(p);
    EXPECT_NEAR(dU[p], t->expect("events.dU" + n), 1e-9) << p;
    EXPECT_NEAR(dE[p], t->expect("events.dE" + n), 1e-9) << p;
    EXPECT_NEAR(dK[p], t->expect("events.dK" + n), 1e-9) << p;
    EXPECT_NEAR(dL[p], t->expect("events.dL" + n), 1e-9) << p;
    EXPECT_NEAR(maxU[p], t->expect("events.maxU" + n), 1e-3) << p;
    EXPECT_NEAR(minE[p], t->expect("events.minE" + n), 1e-3) << p;
    EXPECT_EQ(nU[p], t->expect("events.nU" + n)) << p;
    EXPECT_EQ(nE[p], t->expect("events.nE" + n)) << p;
    EXPECT_EQ(nK[p], t->expect("events.nK" + n)) << p;
    EXPECT_EQ(nL[p], t->expect("events.nL" + n)) << p;
  }
}

using KernelEventTest = En50160Test;

TEST_F(KernelEventTest, EventsBySwitchPosition) {
  for (const char *name : {"events_off", "events_on"}) {
    en50160_datastruct *r = load(name);
    SCOPED_TRACE(name);
    expectEvents(this, r);
    // The channel codes lost their two flag bits in the record; a second run agrees.
    const auto *codes = static_cast<const std::uint8_t *>(r->slots[EN50160_Header(r, r->slotCount - 1)->firstSlot + 5].data);
    // The kernel changes the codes in the record itself, so the run after this check starts from
    // the stripped codes and must still reach the same figures.
    for (int j = 0; j < 13; ++j) EXPECT_EQ(codes[j], expect("events.code" + std::to_string(j))) << j;
    expectEvents(this, r);
  }
  en50160_datastruct *off = load("events_off");
  double dU[4], dE[4], dK[4], dL[4];
  float maxU[4], minE[4];
  int nU[4], nE[4], nK[4], nL[4];
  ereign_kern(off, dU, dE, dK, dL, maxU, minE, nU, nE, nK, nL);
  EXPECT_EQ(nU[0], 1);                      // code 0x41 is phase 0 with the switch off
  // 182 ticks at about 18.2065 ticks a second are 9.99644 s.
  EXPECT_NEAR(dU[0], 9.99644, 1e-5);        // 182 ticks
  // The lowest value is set to 1000000 at entry, as NoEventGroup shows; a finished run without
  // such an event must turn that into 0.
  EXPECT_EQ(minE[0], 0.0f);                 // no kind E event there
  en50160_datastruct *on = load("events_on");
  ereign_kern(on, dU, dE, dK, dL, maxU, minE, nU, nE, nK, nL);
  EXPECT_EQ(nU[0], 2);                      // 5 and 30 map to phase 0
  EXPECT_EQ(nE[3], 1);                      // 34 maps to phase 3
}

// The two switches are set against each other: control 21 of the older panel is on, control 20 of
// the report panel off. The record gives one event in phase 0 when switched off and two when on,
// so 2 shows which control was read.
TEST_F(KernelEventTest, OlderFamilyPanelReadsControl21) {
  en50160_datastruct *r = load("events_off");
  r->panel = olderPanel();
  SetCtrlVal(r->panel, 21, 1);
  SetCtrlVal(reportPanel(), 20, 0);
  double dU[4], dE[4], dK[4], dL[4];
  float maxU[4], minE[4];
  int nU[4], nE[4], nK[4], nL[4];
  ereign_kern(r, dU, dE, dK, dL, maxU, minE, nU, nE, nK, nL);
  EXPECT_EQ(nU[0], 2);  // switched on
}

TEST_F(KernelEventTest, SecondGenerationDurations) {
  en50160_datastruct *r = load("events_second");
  expectEvents(this, r);
  double dU[4], dE[4], dK[4], dL[4];
  float maxU[4], minE[4];
  int nU[4], nE[4], nK[4], nL[4];
  ereign_kern(r, dU, dE, dK, dL, maxU, minE, nU, nE, nK, nL);
  EXPECT_NEAR(dU[0], 0.1, 1e-9);
  EXPECT_NEAR(dK[1], 2.0, 1e-9);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(minE[p], 0.0f);
}

// An interruption is not also a dip: the dips the recorder's dip trigger
// reported during an interruption of their phase, of all three phases, or
// (for the three-phase index) while every phase was cut are left out, so
// the lowest residual voltage is that of a real dip.
TEST_F(KernelEventTest, DipsDuringAnInterruptionAreThatInterruption) {
  en50160_datastruct *r = load("events_interrupted");
  expectEvents(this, r);
  double dU[4], dE[4], dK[4], dL[4];
  float maxU[4], minE[4];
  int nU[4], nE[4], nK[4], nL[4];
  ereign_kern(r, dU, dE, dK, dL, maxU, minE, nU, nE, nK, nL);
  // One row per index, the last for the three-phase events. The third phase has interruptions
  // only, so with its dips left out its lowest voltage and longest duration are 0.
  const struct {
    int dips;
    float lowest;
    double longest;
    int interruptions;
  } want[4] = {{1, 124.0f, 0.12, 1}, {1, 200.0f, 0.05, 1}, {0, 0.0f, 0.0, 2}, {1, 124.0f, 0.12, 1}};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(nE[p], want[p].dips) << p;
    EXPECT_NEAR(minE[p], want[p].lowest, 1e-3) << p;
    EXPECT_NEAR(dE[p], want[p].longest, 1e-6) << p;
    // Only the sum of the two counts is fixed, not which of them an interruption falls into.
    EXPECT_EQ(nK[p] + nL[p], want[p].interruptions) << p;
  }
}

// Without an event group the kernel returns -1 early: the counts are already cleared, but the
// lowest voltage still holds its starting value and is no result.
TEST_F(KernelEventTest, NoEventGroup) {
  en50160_datastruct *r = load("slow");
  double dU[4], dE[4], dK[4], dL[4];
  float maxU[4], minE[4];
  int nU[4], nE[4], nK[4], nL[4];
  EXPECT_EQ(ereign_kern(r, dU, dE, dK, dL, maxU, minE, nU, nE, nK, nL), -1);
  EXPECT_EQ(minE[0], 1000000.0f);  // as set at entry
  EXPECT_EQ(nU[3], 0);
}

TEST_F(KernelTest, ScaleFactorsOfTheHeaderGroup) {
  en50160_datastruct *r = load("header_param");
  float scale[3] = {-1, -1, -1};
  EXPECT_EQ(ereign_header_param(r, "   ", scale), 0);
  EXPECT_NEAR(scale[0], expect("scale0"), 1e-5);  // sensor number 9 is no channel: not corrected
  EXPECT_EQ(scale[2], 1.0f);                      // no gain array
  float untouched[3] = {5, 5, 5};
  // A group name that matches nothing returns -1 and leaves the caller's factors alone, unlike a
  // missing gain array, which gives the factor 1.
  EXPECT_EQ(ereign_header_param(r, "CUT", untouched), -1);
  EXPECT_EQ(untouched[0], 5.0f);
}

// The loader gives a 128-byte sensor identifier ten bytes of room (a blank,
// the digit and zeros) while its slot counts the load's records of 128 bytes:
// the number is read from the bytes behind the text, never past that room.
// Here the identifier ends at a page that cannot be read.
TEST_F(KernelTest, TheSensorNumberIsReadFromTheIdentifiersOwnBytes) {
  // The first evaluation uses the record as the builder wrote it and is the reference for the one
  // on the guarded copy.
  en50160_datastruct *r = load("header_param");
  float asWritten[3];
  ASSERT_EQ(ereign_header_param(r, "   ", asWritten), 0);
  const int group = EN50160_FindGroup(r, "Header   ", 9);
  ASSERT_GE(group, 0);
  // The slot is changed in place, hence the cast; its old contents are kept below and put back.
  auto *ident = const_cast<en50160_bufstruct *>(EN50160_GroupSlot(r, group, 1));
  ASSERT_NE(ident, nullptr);
  ASSERT_EQ(ident->count * ident->elementSize, kEn50160SensorIdRoom);

  const long page = sysconf(_SC_PAGESIZE);
  auto *pages = static_cast<char *>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  // The second page is made unreadable, so that reading one byte past the first ends the test at
  // once instead of returning chance data.
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
  const int loaderRoom = 128 + 10;
  // The 128 + 10 = 138 bytes end exactly at the boundary. The zeros fill the room first and the
  // shorter identifier is copied over its start.
  char *guarded = pages + page - loaderRoom;
  std::memset(guarded, 0, loaderRoom);
  std::memcpy(guarded, ident->data, kEn50160SensorIdRoom);
  const en50160_bufstruct kept = *ident;
  *ident = {1008, 128, guarded};  // a week's records, as the load sets them
  // The slot now claims 1008 x 128 = 129024 bytes where 138 are readable, so a search that went by
  // the slot's size would run into the guarded page.
  float asLoaded[3];
  EXPECT_EQ(ereign_header_param(r, "   ", asLoaded), 0);
  *ident = kept;
  // The pages go only after the slot has its own data back; otherwise the record would point into
  // unmapped memory.
  munmap(pages, 2 * page);
  EXPECT_EQ(EN50160_SensorNumber(static_cast<const char *>(kept.data)), 1);
  EXPECT_FLOAT_EQ(asLoaded[1], asWritten[1]);
}

}  // namespace
