// A ripple-control burst the simulated recorder measured and the program
// downloaded (recorded_ripple/README.md): 2.3 V at 175 Hz on L1 for 45 s,
// recorded only as the action of the signalling trigger at 1 V, forty 3-s
// records of which ten lie before the trigger. The RND files and the
// downloaded definition are read through the ripple-control preparation as
// the evaluation reads them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cvi_utility.h"
#include "def_file.h"
#include "eval_buffer.h"
#include "info_buffer.h"
#include "interval_length.h"
#include "measurement_test.h"
#include "rnd_prep.h"
#include "signal_frequency.h"
#include "velmora_main.h"
#include "vlm695.h"

namespace {

const std::string kRecorded = std::string(EVALUATION_TEST_DIR) + "/recorded_ripple";
const int kRnd = 9;  // the file-type kind of the ripple-control files

// The scenario: the burst's level, its length and the signalling interval
// of the definition; one count of the simulated inputs is 1/50 V.
const double kBurst = 2.3, kBurstSeconds = 45.0, kInterval = 3.0, kCount = 1.0 / 50;

class RecordedRipple : public MeasurementTest {
 protected:
  void SetUp() override {
    MeasurementTest::SetUp();
    for (const char *tag : {"def", "RND", "RNI"})
      writeFile(kindFile(tag), readFile(kRecorded + "/ripple." + tag));
    // The program folder: the shipped layout and the ripple-control list.
    GetProjectDir(programDir_);
    const std::string config = std::string(VELMORA_SOURCE_DIR) + "/config";
    mkdir(file("program").c_str(), 0755);
    mkdir(file("program/VarListDef").c_str(), 0755);
    writeFile(file("program/format2k.dat"), readFile(config + "/format2k.dat"));
    writeFile(file("program/VarListDef/VarList_RND.csv"), readFile(config + "/VarListDef/VarList_RND.csv"));
    cvi_set_project_dir(file("program").c_str());
    Vlm695_ResetIniForTests();
    // The downloaded definition, read through the program's own template
    // as the evaluation panel reads it.
    useTemplateText(readFile(config + "/ini7100.def"));
    const std::string text = readFile(defPath());
    ASSERT_GE(read_def(defPath().c_str(), 0, static_cast<long>(text.size()), 0), 0);
    ASSERT_EQ(GetTimeInfo(&index_, g_DefFileName, 0, indexTags_, kRnd, 1), 0);
    buffer_ = evalfix::new_buffer();
    buffer_->buffers_freed = 1;
    ASSERT_EQ(rnd_prep(buffer_.get(), kRnd, 0, 1e10, 0), 0);
    records_ = buffer_->entries[0].slots[0].count;
  }
  void TearDown() override {
    if (buffer_) dealloc_data_buf(buffer_.get());
    buffer_.reset();
    cvi_set_project_dir(programDir_);
    Vlm695_ResetIniForTests();
    MeasurementTest::TearDown();
  }
  template <typename T = float>
  std::vector<T> values(const char *name, int s) const {
    const int e = GetInfoBufferFromEvaluationName(buffer_.get(), name);
    EXPECT_GE(e, 0) << name;
    if (e < 0) return {};
    EXPECT_EQ(buffer_->entries[e].slots[s].count, records_) << name << " slot " << s;
    return evalfix::slot_values<T>(buffer_.get(), e, s, static_cast<size_t>(records_));
  }
  std::string text(const char *name) const {
    const int e = GetInfoBufferFromEvaluationName(buffer_.get(), name);
    return e < 0 ? std::string() : std::string(buffer_->entries[e].text);
  }

  evalfix::BufferPtr buffer_;
  int records_ = 0;
  char programDir_[1024] = "";
};

// The records come 3 s apart, as the definition's signalling interval says;
// L1 reads the burst's 2.3 V in every record wholly inside it and the
// quantisation floor outside, the burst's share of the two records it
// begins and ends in adds up to the 45 s it lasts, and L2 and L3, which
// carry no signal, read nothing.
TEST_F(RecordedRipple, EveryRecordWhollyInsideTheBurstReadsItsLevel) {
  ASSERT_EQ(records_, 40) << "the trigger's forty records";
  EXPECT_FLOAT_EQ(GetIntervalLength(kRnd), static_cast<float>(kInterval));
  const std::vector<uint32_t> seconds = values<uint32_t>("Time", 0);
  for (int r = 1; r < records_; r++)
    EXPECT_NEAR(static_cast<double>(seconds[r] - seconds[r - 1]), kInterval, 1.0) << "record " << r;

  const std::vector<float> l1 = values("Urms", 0);  // mean squares
  ASSERT_EQ(l1.size(), static_cast<size_t>(records_));
  int first = -1, last = -1;
  for (int r = 0; r < records_; r++)
    if (std::sqrt(l1[r]) > 10 * kCount) {
      if (first < 0) first = r;
      last = r;
    }
  ASSERT_GE(first, 0) << "no record holds the burst";
  // Ten records before the trigger; the burst reaches the trigger level
  // in the record that follows them.
  EXPECT_EQ(first, 10);
  const int whole = static_cast<int>(kBurstSeconds / kInterval);
  EXPECT_GE(last - first + 1, whole);
  EXPECT_LE(last - first + 1, whole + 1);
  double burstShare = 0;
  for (int r = 0; r < records_; r++) {
    SCOPED_TRACE("record " + std::to_string(r));
    const double u = std::sqrt(l1[r]);
    if (r < first || r > last) {
      EXPECT_LT(u, kCount) << "outside the burst";
    } else if (r > first && r < last) {
      EXPECT_NEAR(u, kBurst, kCount) << "wholly inside the burst";
    } else {
      EXPECT_LE(u, kBurst + kCount) << "the burst's edge";
    }
    burstShare += l1[r] / (kBurst * kBurst);
  }
  EXPECT_NEAR(burstShare * kInterval, kBurstSeconds, kInterval * 0.1);
  for (int phase : {1, 2}) {
    const std::vector<float> other = values("Urms", phase);
    ASSERT_EQ(other.size(), static_cast<size_t>(records_));
    for (int r = 0; r < records_; r++)
      EXPECT_LT(std::sqrt(other[r]), kCount) << "phase " << phase + 1 << " record " << r;
  }
}

// The currents carry no signal, so the signal's power stays at the
// quantisation floor throughout the burst.
TEST_F(RecordedRipple, TheCurrentsCarryNoSignalPower) {
  for (int phase = 0; phase < 3; phase++) {
    const std::vector<float> current = values("Irms", phase), power = values("P", phase);
    ASSERT_EQ(current.size(), static_cast<size_t>(records_));
    ASSERT_EQ(power.size(), static_cast<size_t>(records_));
    for (int r = 0; r < records_; r++) {
      EXPECT_LT(std::sqrt(current[r]), kCount) << "phase " << phase + 1 << " record " << r;
      // At most the burst's voltage times a count of current.
      EXPECT_LT(std::fabs(power[r]), kBurst * kCount) << "phase " << phase + 1 << " record " << r;
    }
  }
}

// A second-generation record holds no signal samples: the header texts of
// the shown quantities carry the definition's centre frequency.
TEST_F(RecordedRipple, TheHeaderTextsCarryTheCentreFrequency) {
  char frequency[16] = "";
  ASSERT_EQ(SignallingVoltageFrequency(buffer_.get(), frequency), 0);
  EXPECT_STREQ(frequency, "175.0");
  for (const char *name : {"Urms", "Irms", "P", "Ump"}) {
    const std::string t = text(name);
    ASSERT_FALSE(t.empty()) << name;
    EXPECT_NE(t.find(" 175.0#["), std::string::npos) << name << ": " << t;
  }
  EXPECT_EQ(text("Time").find("175.0"), std::string::npos) << "a record's time is no signal quantity";
}

}  // namespace
