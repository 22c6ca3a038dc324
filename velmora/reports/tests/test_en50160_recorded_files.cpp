// Files of a short recording on the simulated recorder, as the transfer
// wrote them (kept in "recorded/" beside this test): the EN 50160 week's
// scenario from Sunday 23:00 to Monday 01:10 with Monday's dip, swell and
// interruption moved to 00:30, so 230 V and a 5th harmonic of 3 % on L1 and
// L2 all along, and one flagged interval. The EN data file carries the
// record layout of the program's "format2k.dat" (the names the report reads
// the 10-minute RMS and the harmonics by).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "en50160_fixture.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/header_scale.h"
#include "evaluation/index_dat.h"
#include "evaluation/time_base_offset.h"
#include "reports/en50160_kernels.h"
#include "reports/en50160_services.h"
#include "reports/en50160_tally.h"
#include "reports/en50160_weekly.h"
#include "shell/velmora_main.h"

namespace {

const std::string kRecorded = std::string(EN50160_TEST_DIR) + "/recorded";
const char kRecordedMeasurement[] = "enweek";
// 2024-01-01 00:00 UTC and the recording's last 10-minute stamp, 01:10.
constexpr double kRecordedMonday = 1704067200.0, kLastStamp = 1704071400.0;

std::string readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The section "[AppendixEN]" through its closing "END\r\n0\r\n": where it
// starts in text and its length; npos when there is none.
std::pair<size_t, size_t> appendixSection(const std::string &text) {
  const size_t begin = text.find("[AppendixEN]");
  if (begin == std::string::npos) return {std::string::npos, 0};
  const char closing[] = "END\r\n0\r\n";
  const size_t end = text.find(closing, begin);
  if (end == std::string::npos) return {std::string::npos, 0};
  return {begin, end + std::strlen(closing) - begin};
}

class En50160RecordedFiles : public En50160Test {
 protected:
  void SetUp() override {
    En50160Test::SetUp();
    installBuiltMessages();
    loadMainWindow();
    EN50160_ResetServices();  // the program's own loader over the files
    for (const char *extension : {"def", "EN", "ENI", "CUT", "CUI"}) {
      const std::string name = std::string(kRecordedMeasurement) + "." + extension;
      std::string bytes = readAll(kRecorded + "/" + name);
      ASSERT_FALSE(bytes.empty()) << name;
      if (std::strcmp(extension, "EN") == 0) {
        ASSERT_NO_FATAL_FAILURE(expectShippedLayout(bytes));
      }
      writeFile(file(name), bytes);
    }
    definition_ = file(std::string(kRecordedMeasurement) + ".def");
    // The report's limits: the definition the recording was made with.
    install(0, {{"DeviceType", {"4"}}, {"nominalVoltage", {"230"}}, {"VFall", {"90"}}, {"Overvoltage", {"110"}},
                {"VFall100", {"85"}}, {"Overvoltage100", {"110"}}, {"nominalFreq", {"50"}}, {"THDlimit", {"8"}},
                {"harmlim", {"2", "5", "1", "6", "0.5", "5", "0.5", "1.5", "0.5", "3.5", "0.5", "3", "0.5", "0.5",
                             "0.5", "2", "0.5", "1.5", "0.5", "0.5", "0.5", "1.5", "0.5", "1.5", "0.5"}},
                {"VInterruption", {"1"}}, {"ShortVintrlim", {"180"}}, {"ApplyFlagging", {"1"}}});
    SetDefDataCurrentBuffer(0);
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", definition_.c_str());
    FileTypeChooser_SetCurrent(dataTags_, &index_, g_DefFileName);
    ASSERT_EQ(GetTimeInfo(&index_, g_DefFileName, 0, indexTags_, 0, 0), 0);
    writeFile(file("program.ini"), "[Option]\n");
  }
  void TearDown() override {
    if (panel_ > 0) DiscardPanel(panel_);
    free_index_dat(&index_);
    FileTypeChooser_SetCurrent(nullptr, nullptr, nullptr);
    g_DefFileName[0] = '\0';
    En50160Test::TearDown();
  }

  // The record layout the EN data file carries is the one the program
  // ships: these files stand for what a download writes now (the index
  // holds absolute offsets, so a changed layout needs a new recording).
  static void expectShippedLayout(const std::string &data) {
    const std::string shipped = readAll(pq_joined_path(VELMORA_CONFIG_DIR, "/format2k.dat"));
    const auto from = appendixSection(shipped), kept = appendixSection(data);
    ASSERT_NE(from.first, std::string::npos);
    ASSERT_NE(kept.first, std::string::npos);
    EXPECT_EQ(data.substr(kept.first, kept.second), shipped.substr(from.first, from.second))
        << "format2k.dat changed: record these files again";
  }

  en50160_datastruct *prepare() {
    panel_ = LoadPanel(0, pq_joined_path(VELMORA_UIR_DIR, "/protokol.uir"), kProtokollPanelId);
    EXPECT_GT(panel_, 0);
    en50160_datastruct *record = EN50160_NewRecord();
    records_.push_back(record);
    record->panel = panel_;
    const double base = static_cast<std::uint32_t>(UNC_TIME_OFFS);
    EXPECT_EQ(wochenprotokoll_prep(record, base + kRecordedMonday + 600, base + kLastStamp, 0), 0);
    return record;
  }

  std::string definition_;
  IndexDat index_{};
  int panel_ = 0;
  char dataTags_[kFileTypeKinds][kFileTypeTagSize] = {"EN", "TD", "TL", "TSH", "CUT", "TVS", "MW", "TRG", "TN",
                                                       "RND", "",   "M4", "RTO", "RTT", "",    "RTC", "",   "RT4"};
  char indexTags_[kFileTypeKinds][kFileTypeTagSize] = {"ENI", "TDI", "TLI", "TSI", "CUI", "TVI", "MWI", "TRI", "TNI",
                                                        "RNI", "",    "MWI", "RTI", "RTJ", "",    "RCI", "",    "R4I"};
};

// 230 V lies inside 90-110 % of 230 V: every counted interval is inside;
// the 10-minute RMS is the recorder's, not a zero; the 5th harmonic's 95 %
// value is the scenario's 3 % on L1 and L2 and none on L3.
TEST_F(En50160RecordedFiles, TheVoltageAndHarmonicsAreTheScenarios) {
  en50160_datastruct *record = prepare();
  ASSERT_EQ(record->slotCount, 137);
  const int intervals = record->slots[0].count;
  ASSERT_EQ(intervals, 7);  // 00:10 to 01:10
  float scale[3];
  for (int c = 0; c < 3; ++c) {
    scale[c] = getscale(static_cast<const char *>(record->slots[1 + c].data),
                        static_cast<const float *>(record->slots[10 + c].data), -1);
    EXPECT_FLOAT_EQ(scale[c], 1.0f) << "the recorder's values are volts already";
  }
  int counted[3] = {0, 0, 0};
  float share[3] = {0, 0, 0};
  ASSERT_EQ(langsame_kern(record, counted, share, scale), 0);
  for (int p = 0; p < 3; ++p) {
    // The interval of the dip, swell and interruption is flagged and left out.
    EXPECT_EQ(counted[p], intervals - 1) << "phase " << p;
    EXPECT_FLOAT_EQ(share[p], 100.0f) << "phase " << p;
  }
  float r95[3][3], r100[3][3];
  std::uint32_t whenMaximum[3], whenMinimum[3];
  ASSERT_EQ(langsame_kernTallybox(record, counted, scale, r95, r100, whenMaximum, whenMinimum), 0);
  for (int p = 0; p < 3; ++p) {
    EXPECT_NEAR(r100[p][0], 230.0, 1.0) << "maximum of phase " << p;
    EXPECT_NEAR(r100[p][1], 230.0, 1.0) << "minimum of phase " << p;
  }
  float harmonics95[3][25], harmonicsMaximum[3][25];
  std::uint32_t harmonicsWhen[3][25];
  ASSERT_EQ(oberharm_kernTallybox(record, counted, harmonics95, harmonicsMaximum, harmonicsWhen), 0);
  const double fifth[3] = {3.0, 3.0, 0.0};
  for (int p = 0; p < 3; ++p) {
    EXPECT_NEAR(harmonics95[p][4], fifth[p], 0.1) << "phase " << p;
    for (int k = 0; k < 25; ++k) {
      EXPECT_TRUE(std::isfinite(harmonics95[p][k]) && harmonics95[p][k] >= 0.0f && harmonics95[p][k] <= 100.0f)
          << "phase " << p << " value " << k << ": " << harmonics95[p][k];
    }
  }
  float harmonicShare[3][25], thdShare[3];
  ASSERT_EQ(oberharm_kern(record, counted, harmonicShare, thdShare), 0);
  for (int p = 0; p < 3; ++p) {
    EXPECT_FLOAT_EQ(thdShare[p], 100.0f) << "phase " << p;
    EXPECT_FLOAT_EQ(harmonicShare[p][3], 100.0f) << "5th harmonic of phase " << p << " within its 6 %";
  }
}

// The interruption of 2 s is short (ShortVintrlim 180 s): kind K on every
// phase; the dip to 50 % (115 V) and L1's swell to 120 % (276 V) beside it.
TEST_F(En50160RecordedFiles, TheShortInterruptionIsKindK) {
  en50160_datastruct *record = prepare();
  double durationU[4], durationE[4], durationK[4], durationL[4];
  float largestU[4], smallestE[4];
  int countU[4], countE[4], countK[4], countL[4];
  ASSERT_EQ(ereign_kern(record, durationU, durationE, durationK, durationL, largestU, smallestE, countU, countE,
                        countK, countL),
            0);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(countK[p], 1) << "phase " << p;
    EXPECT_NEAR(durationK[p], 2.0, 0.05) << "phase " << p;
    EXPECT_EQ(countL[p], 0) << "phase " << p;
    EXPECT_GE(countE[p], 1) << "phase " << p;
  }
  EXPECT_GE(countU[0], 1);
  EXPECT_NEAR(largestU[0], 276.0, 1.5);
}

// The recorder keeps each interval's highest and lowest frequency apart from
// the moment it was seen ("maxfTime", "maxf"; "minfTime", "minf"): the
// frequency kernel gets them as moment and value. The supply stays at 50 Hz,
// so both extremes lie near it, seen within the recording.
TEST_F(En50160RecordedFiles, TheFrequencyExtremesAreTheSuppliesAndSeenWithinTheRecording) {
  en50160_datastruct *record = prepare();
  int updates = 0;
  float r100[2], minimum = 0, r95[2], lower95 = 0;
  std::int32_t whenMaximum = 0, whenMinimum = 0;
  ASSERT_EQ(freq100_kernTallybox(record, &updates, r100, &minimum, r95, &lower95, &whenMaximum, &whenMinimum), 0);
  EXPECT_NEAR(r100[0], 50.0, 0.05);
  EXPECT_NEAR(minimum, 50.0, 0.05);
  EXPECT_LE(minimum, r100[0]);
  // Each moment lies in the ten minutes a stored value closes.
  EXPECT_GE(whenMaximum, kRecordedMonday);
  EXPECT_LE(whenMaximum, kLastStamp);
  EXPECT_GE(whenMinimum, kRecordedMonday);
  EXPECT_LE(whenMinimum, kLastStamp);
  EXPECT_NEAR(r95[0], 50.0, 0.05);
  EXPECT_NEAR(lower95, 50.0, 0.05);
}

}  // namespace
