// The online oscilloscope file read from a station directory, against files
// written by the independent writer.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "evaluation/online_scope_file.h"
#include "trigger_test.h"

namespace {

// Must agree with the "2 1024" spelled out in write(), which tells the independent writer the
// file's channels and rows.
enum { kChannels = 2, kRows = 1024 };

// Slots as the preparation allocates them.
struct Slots {
  // For g channels the first four groups hold one slot per channel (g = 2: slots 0-1, 2-3, 4-5,
  // 6-7), and the six single slots follow from 4 * g. The object owns the pointers and frees
  // whatever is in the slots at the end, including buffers getonlinedata puts there, so they have
  // to come from the malloc family. Do not copy it: both copies would free the same pointers.
  std::vector<void *> p;
  explicit Slots(int g) : p(OnlineSlot_Count(g), nullptr) {
    for (int i = 0; i < g; i++) {
      p[i] = std::calloc(1, 128);
      p[g + i] = std::calloc(1, 4);
      p[2 * g + i] = std::calloc(1, 2);
      p[3 * g + i] = std::calloc(1, 4);
    }
    for (int s : {4 * g, 4 * g + 1, 4 * g + 3, 4 * g + 4}) p[s] = std::calloc(1, 4);
    p[4 * g + 2] = std::calloc(1, 1);
    p[4 * g + 5] = std::calloc(1, 6);
  }
  ~Slots() {
    // A slot set to null by the reader is fine here, as free ignores null.
    for (void *s : p) std::free(s);
  }
  template <typename T>
  T at(int slot, int i = 0) const {
    T v;
    std::memcpy(&v, static_cast<const char *>(p[slot]) + i * sizeof(T), sizeof v);
    return v;
  }
};

class OnlineScopeFileTest : public TriggerTest {
 protected:
  std::string online() const { return station() + "/00000000.rt"; }
  // The defaults give a complete file without digital words; cut makes it end early, and words
  // sets how many digital words follow the channels in each row.
  void write(int generation, int cut = 0, int words = 0) {
    writeFixture("online " + shell_quote(online()) + " 2 1024 " + std::to_string(generation) + " " +
                 std::to_string(cut) + " " + std::to_string(words));
  }
  long size() const {
    struct stat st;
    // -1 stands for a missing file, so an empty one, size 0, still counts as present.
    return stat(online().c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
  }
  bool present() const { return size() >= 0; }
};

// A zero entry means that this digital word was not recorded, so rows consist of the channel
// samples alone.
const uint32_t kNoWords[3] = {0, 0, 0};

}  // namespace

TEST_F(OnlineScopeFileTest, BothGenerationsSplitIntoTheirSlotsAndTheFileGoes) {
  struct Case {
    int kind, generation;
    long bytes;
    uint32_t fraction;
  };
  // The kind passed to connectAs goes with the file layout: 4 with generation 2, 1 with generation
  // 1. In both, the rows take 1024 * 2 * 2 = 4096 bytes, leaving 300 and 298 bytes for the other
  // fields.
  for (const Case c : {Case{4, 2, 4396, 2147483648u}, Case{1, 1, 4394, 9u}}) {
    connectAs(c.kind, station().c_str());
    write(c.generation);
    ASSERT_EQ(size(), c.bytes);
    Slots slots(kChannels);
    ASSERT_EQ(getonlinedata(slots.p.data(), kChannels, kNoWords), 0);
    // Reading consumes the file: it is gone after success and, as the later tests show, after a
    // refusal.
    EXPECT_FALSE(present());
    EXPECT_STREQ(static_cast<const char *>(slots.p[0]), "UL1 header 1");
    EXPECT_STREQ(static_cast<const char *>(slots.p[1]), "UL2 header 2");
    EXPECT_EQ(slots.at<int32_t>(2), 1001);
    EXPECT_EQ(slots.at<int16_t>(5), 7);
    EXPECT_FLOAT_EQ(slots.at<float>(6), 0.5f);
    EXPECT_FLOAT_EQ(slots.at<float>(7), 1.0f);
    EXPECT_EQ(slots.at<uint32_t>(OnlineSlot_BaseTime(2)), 1700000000u);
    // 2147483648 is 2^31, one more than int32_t can hold, hence the unsigned read.
    EXPECT_EQ(slots.at<uint32_t>(OnlineSlot_Fraction(2)), c.fraction);
    EXPECT_FLOAT_EQ(slots.at<float>(OnlineSlot_Interval(2)), 1.0f / 6400);
    EXPECT_EQ(slots.at<int32_t>(OnlineSlot_Points(2)), kRows);
    EXPECT_EQ(slots.p[OnlineSlot_DigitalConfig(2)], nullptr);  // no word recorded
    // The 4096 bytes of samples exceed each buffer allocated in Slots, so the reader must have
    // supplied this one.
    ASSERT_NE(slots.p[OnlineSlot_Samples(2)], nullptr);
    for (int r : {0, 1, 500, 1023}) {
      // Samples are interleaved by row: channel c of row r is at 2 * r + c. Row 1023 is the last,
      // so the whole length is covered.
      EXPECT_EQ(slots.at<int16_t>(OnlineSlot_Samples(2), 2 * r), 100 + r);
      EXPECT_EQ(slots.at<int16_t>(OnlineSlot_Samples(2), 2 * r + 1), 200 + r);
    }
  }
}

TEST_F(OnlineScopeFileTest, RecordedWordsFillTheConfigurationSlot) {
  connectAs(4, station().c_str());
  // One word recorded: the rows are a word longer than the file's, so the
  // file is too short for them.
  write(2);
  Slots slots(kChannels);
  // One nonzero entry makes a row three 16-bit values: 1024 * 6 = 6144 bytes are needed where the
  // file has 4096.
  const uint32_t words[3] = {0x10007u, 0, 0};
  EXPECT_EQ(getonlinedata(slots.p.data(), kChannels, words), -2);
  EXPECT_FALSE(present());

  // Words 1 and 3 recorded: two words per row, the configuration from the
  // caller's words (low halves), not from the file.
  write(2, 0, 2);
  const uint32_t two[3] = {0x50005u, 0, 9};
  // The same slots serve again after the refusal, so a failed read must leave them usable.
  ASSERT_EQ(getonlinedata(slots.p.data(), kChannels, two), 0);
  ASSERT_NE(slots.p[OnlineSlot_DigitalConfig(2)], nullptr);
  // Three entries are kept, one per possible word, including the unrecorded second: 0x50005 gives
  // 5, then 0, then 9.
  EXPECT_EQ(slots.at<uint16_t>(OnlineSlot_DigitalConfig(2), 0), 5);
  EXPECT_EQ(slots.at<uint16_t>(OnlineSlot_DigitalConfig(2), 1), 0);
  EXPECT_EQ(slots.at<uint16_t>(OnlineSlot_DigitalConfig(2), 2), 9);
  for (int r : {0, 1023}) {
    EXPECT_EQ(slots.at<int16_t>(OnlineSlot_Samples(2), 4 * r + 1), 200 + r);
    // A row is now two samples and two words, so the second recorded word is at 4 * r + 3. For row
    // 1023 the writer put 0xF000 | 1024 = 0xF400 there.
    EXPECT_EQ(slots.at<uint16_t>(OnlineSlot_Samples(2), 4 * r + 3), 0xF000 | (r + 1));
  }
}

TEST_F(OnlineScopeFileTest, ShortMissingAndEmptyFiles) {
  connectAs(4, station().c_str());
  Slots slots(kChannels);
  // -1 is for a file that is not there, -2 for one that is there but cannot be used.
  EXPECT_EQ(getonlinedata(slots.p.data(), kChannels, kNoWords), -1);  // none yet
  write(2, 100);
  EXPECT_EQ(getonlinedata(slots.p.data(), kChannels, kNoWords), -2);
  EXPECT_FALSE(present());
  // After a refusal the sample slot is null, so a caller has to look at the return value before
  // touching the samples.
  EXPECT_EQ(slots.p[OnlineSlot_Samples(2)], nullptr);
  writeFile(online(), "");
  EXPECT_EQ(getonlinedata(slots.p.data(), kChannels, kNoWords), -2);
  // Shorter than the fields before the rows.
  writeFile(online(), std::string(200, 'x'));
  EXPECT_EQ(getonlinedata(slots.p.data(), kChannels, kNoWords), -2);
  EXPECT_FALSE(present());
}

TEST_F(OnlineScopeFileTest, ANegativeRowCountIsRefused) {
  connectAs(4, station().c_str());
  write(2);
  std::string bytes = readFile(online());
  const int32_t minus = -5;
  // The row count follows 139 bytes for each of the two channels and three 4-byte fields: 2 * 139
  // + 12 = 290. The rest of the file stays complete, so the sign alone is the ground for refusal.
  std::memcpy(&bytes[2 * 139 + 4 + 4 + 4], &minus, 4);
  writeFile(online(), bytes);
  Slots slots(kChannels);
  EXPECT_EQ(getonlinedata(slots.p.data(), kChannels, kNoWords), -2);
  EXPECT_FALSE(present());
}
