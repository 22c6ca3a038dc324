// The info buffer's operations: header scale factors, harmonic orders into
// slots, freeing and copying the description, the preparation record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "evaluation/header_scale.h"
#include "evaluation/info_buffer.h"
#include "evaluation/scale_relation.h"
#include "shell/custom_memory.h"

namespace {

// Info buffers are built by hand, run through the scaling, filling, copying and lookup functions,
// and their slots compared with computed values. name_entry, add_header and add_gains lay out the
// entries, while FillOberTest keeps the source arrays and their sizes per record that the harmonic
// filling copies from. A BufferPtr owns its buffer: the slot arrays go first, because they are
// reached through the description, then the buffer itself. The scale ratios and PQflag outlive a
// single call, so the fixtures put them back after each test.
struct BufferDeleter {
  void operator()(InfoBuffer *b) const {
    dealloc_data_buf(b);
    std::free(b);
  }
};
using BufferPtr = std::unique_ptr<InfoBuffer, BufferDeleter>;

// The zeroed memory matters: counts start at 0 and data pointers at null, so releasing a buffer
// with unused slots is harmless.
BufferPtr new_buffer() { return BufferPtr(static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer)))); }

void name_entry(InfoBuffer *b, int e, const char *name) {
  // The name is padded with blanks to 25 characters before the first #, so it ends at a blank and
  // can be found as the entry's first word.
  std::snprintf(b->entries[e].text, sizeof b->entries[e].text, "%-25s#[V]#1#", name);
  // The count is raised to cover e and not lowered, so entries may be named in whatever order.
  // Naming entry 1 first leaves entry 0 counted but without a name.
  if (b->entry_count <= e) b->entry_count = e + 1;
}

// A header entry: per slot a 128-character line followed by the channel text.
void add_header(InfoBuffer *b, int e, const char *name, const std::vector<std::string> &lines,
                const std::vector<std::string> &channels) {
  name_entry(b, e, name);
  for (size_t s = 0; s < lines.size(); s++) {
    // The 16 extra zeroed bytes take the channel text and its terminator.
    char *data = static_cast<char *>(callocmy(kHeaderLineSize + 16, 1));
    std::memset(data, ' ', kHeaderLineSize);
    // memcpy leaves the blanks after the text in place; a string copy would put a terminator
    // inside the line. Line and channel text therefore follow each other without a zero between
    // them.
    std::memcpy(data, lines[s].data(), lines[s].size());
    std::strcpy(data + kHeaderLineSize, channels[s].c_str());
    // The slot declares one element of the line's size, so the channel text lies behind the
    // declared length.
    b->entries[e].slots[s] = {1, kHeaderLineSize, data};
  }
  b->entries[e].slot_count = static_cast<uint16_t>(lines.size());
}

void add_gains(InfoBuffer *b, int e, const char *name, const std::vector<float> &gains) {
  name_entry(b, e, name);
  for (size_t s = 0; s < gains.size(); s++) {
    float *data = static_cast<float *>(callocmy(1, sizeof(float)));
    *data = gains[s];
    // Slot s here holds the gain for slot s of the matching header entry.
    b->entries[e].slots[s] = {1, 4, data};
  }
  b->entries[e].slot_count = static_cast<uint16_t>(gains.size());
}

class ScaleTest : public ::testing::Test {
 protected:
  // The ratios stay in force across calls, so a ratio set by one test would rescale the factors of
  // the next.
  void TearDown() override { set_new_scale_relation(nullptr, 0); }
};

TEST_F(ScaleTest, GetscaleReadsTheFourthFieldCountingEverySeparator) {
  const float gain = 2.0f;
  // A blank ends a field even when the field is empty. In the second line the fields are UL1, an
  // empty one, B and 1, so the factor is 1 * 2 = 2 and not 25 * 2 = 50.
  struct Case {
    const char *line;
    int channel;
    float expected;
  } cases[] = {
      {"UL1 A B 2.5e+01 x", -1, 50.0f},  // the fourth field times the gain
      {"UL1  B 1 2.5e+01", -1, 2.0f},    // two blanks count twice: the third field, 1
      {" UL1 A B 2.5e+01", -1, 2.0f},    // not a letter or digit first: the gain alone
      {"UL1 A B x", -1, 2.0f},           // nothing readable: the gain alone
      {"UL1 A B 2.5e+01", 9, 50.0f},     // channel 9 has no ratio
  };
  for (const Case &c : cases) EXPECT_FLOAT_EQ(getscale(c.line, &gain, c.channel), c.expected) << c.line;
  // Without a line or without a gain the factor is 1, which differs from an unreadable line, where
  // the gain still counts.
  EXPECT_EQ(getscale(nullptr, &gain, -1), 1.0f);
  EXPECT_EQ(getscale("UL1 A B 2.5e+01", nullptr, -1), 1.0f);
}

TEST_F(ScaleTest, TheHardwarePanelsRatioRescalesItsChannel) {
  const float gain = 2.0f;
  const double ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  const double changed[8] = {1, 10, 1, 1, 1, 1, 1, 1};
  set_new_scale_relation(ones, 0);
  set_new_scale_relation(changed, 1);
  // Channels count from 1, so channel 2 takes the ratio at index 1: 25 * 2 * 10 = 500. Channel 1
  // has ratio 1 and stays at 50.
  EXPECT_FLOAT_EQ(getscale("UL1 A B 2.5e+01", &gain, 2), 500.0f);
  EXPECT_FLOAT_EQ(getscale("UL1 A B 2.5e+01", &gain, 1), 50.0f);
  set_new_scale_relation(nullptr, 0);
  EXPECT_FLOAT_EQ(getscale("UL1 A B 2.5e+01", &gain, 2), 50.0f);
}

TEST_F(ScaleTest, HeaderParamGivesOneFactorPerSlot) {
  BufferPtr b = new_buffer();
  add_header(b.get(), 1, "Header", {"UL1 a b 1.0e+01", "UL2 a b 2.0e+01", "UL3 a b 3.0e+01"}, {"1", "2", "3"});
  add_gains(b.get(), 2, "Header_gain", {1.0f, 0.5f, 2.0f});
  float f[8] = {0};
  // The suffix of three blanks selects the plain names Header and Header_gain. The factors are 10
  // * 1, 20 * 0.5 and 30 * 2.
  EXPECT_EQ(header_param(b.get(), "   ", f, 8), 0);
  EXPECT_FLOAT_EQ(f[0], 10.0f);
  EXPECT_FLOAT_EQ(f[1], 10.0f);
  EXPECT_FLOAT_EQ(f[2], 60.0f);
  // A slot without data is unscaled.
  freeNULL(&b->entries[2].slots[1].data);
  header_param(b.get(), "   ", f, 8);
  EXPECT_EQ(f[1], 1.0f);
  // Never more factors than the array holds.
  float two[3] = {0, 0, -7.0f};
  header_param(b.get(), "   ", two, 2);
  EXPECT_EQ(two[2], -7.0f);
}

TEST_F(ScaleTest, HeaderParamWithoutEitherEntryLeavesEverySlotUnscaled) {
  for (int missing = 0; missing < 2; missing++) {
    BufferPtr b = new_buffer();
    // One of the two entries gets a name that is not looked up, in turn the gains and the header.
    // Neither the header's 10 and 20 nor the gain of 3 may show up alone. The array starts at 0,
    // so the 1 must really be written.
    add_header(b.get(), 1, missing == 0 ? "Header" : "Other", {"UL1 a b 1.0e+01", "UL2 a b 2.0e+01"}, {"1", "2"});
    add_gains(b.get(), 2, missing == 1 ? "Header_gain" : "Other_gain", {3.0f, 3.0f});
    float f[2] = {0, 0};
    header_param(b.get(), "   ", f, 2);
    for (float v : f) EXPECT_EQ(v, 1.0f) << "missing " << missing;
  }
}

TEST_F(ScaleTest, AHeaderSlotOfOnlyItsLineIsReadNoFurther) {
  // The online transient headers hold 128 bytes and no channel after them.
  BufferPtr b = new_buffer();
  name_entry(b.get(), 1, "Header1");
  // The block ends exactly with the line, so looking for a channel behind it would read past the
  // allocation.
  char *line = static_cast<char *>(callocmy(kHeaderLineSize, 1));
  // Filling with digits leaves neither a terminator nor a blank up to the end of the block. The
  // 16th character copied next is a blank, which keeps the value 4.0e+00 from running into the
  // sevens.
  std::memset(line, '7', kHeaderLineSize);
  std::memcpy(line, "UL1 a b 4.0e+00 ", 16);
  b->entries[1].slots[0] = {1, kHeaderLineSize, line};
  b->entries[1].slot_count = 1;
  add_gains(b.get(), 2, "Header_gain1", {0.5f});
  // With 10 for every channel a ratio taken by mistake would be visible whichever channel was
  // read: 20 instead of 4 * 0.5 = 2.
  const double changed[8] = {10, 10, 10, 10, 10, 10, 10, 10};
  set_new_scale_relation(changed, 1);
  float f[1] = {0};
  header_param(b.get(), "1  ", f, 1);
  set_new_scale_relation(nullptr, 0);
  EXPECT_FLOAT_EQ(f[0], 2.0f) << "no channel, so no ratio";
}

TEST_F(ScaleTest, HeaderParamWithTheUnitGroupSuffix) {
  BufferPtr b = new_buffer();
  add_header(b.get(), 1, "Header2", {"IL1 a b 4.0e+00"}, {"5"});
  add_gains(b.get(), 2, "Header_gain2", {1.5f});
  float f[1] = {0};
  // The suffix picks Header2 and Header_gain2, giving 4 * 1.5 = 6.
  header_param(b.get(), "2  ", f, 1);
  EXPECT_FLOAT_EQ(f[0], 6.0f);
}

TEST_F(ScaleTest, PowerFactorsAreVoltageTimesCurrentAndTheFourthIsOne) {
  BufferPtr b = new_buffer();
  add_header(b.get(), 1, "HeaderUL", {"U a b 2.0", "U a b 3.0", "U a b 4.0"}, {"1", "2", "3"});
  // Gains of 1 leave the header values alone, so the products are 2 * 10, 3 * 20 and 4 * 30. The
  // fourth place has no header slot behind it and must still be written.
  add_gains(b.get(), 2, "Header_gainUL", {1, 1, 1});
  add_header(b.get(), 3, "HeaderIL", {"I a b 10.0", "I a b 20.0", "I a b 30.0"}, {"5", "6", "7"});
  add_gains(b.get(), 4, "Header_gainIL", {1, 1, 1});
  float f[4] = {0, 0, 0, 0};
  EXPECT_EQ(header_param_leistung(b.get(), f), 0);
  EXPECT_FLOAT_EQ(f[0], 20.0f);
  EXPECT_FLOAT_EQ(f[1], 60.0f);
  EXPECT_FLOAT_EQ(f[2], 120.0f);
  EXPECT_EQ(f[3], 1.0f);
}

// ---- Harmonic orders into slots.
const int kRecords = 10, kOrders = 51;

// Channel, record and order can be read off the value: v(2, 3, 5) is 2305. A value from the wrong
// place therefore shows where it came from, and these whole numbers are exact in float as well.
double v(int c, int r, int o) { return 1000.0 * c + 100.0 * r + o; }

template <typename T>
void *source(int c) {
  T *data = static_cast<T *>(std::malloc(sizeof(T) * kRecords * kOrders));
  for (int r = 0; r < kRecords; r++)
    for (int o = 0; o < kOrders; o++) data[r * kOrders + o] = static_cast<T>(v(c, r, o));
  return data;
}

void *status_words(int c) {
  uint32_t *words = static_cast<uint32_t *>(std::malloc(sizeof(uint32_t) * kRecords));
  // Each channel has its own bit, and record 3 carries one more, so a mixed-up channel, a shifted
  // record or a missing OR all change the word. Channel 1 holds 0x10002 in record 3.
  for (int r = 0; r < kRecords; r++) words[r] = (1u << c) | (r == 3 ? 0x10000u : 0u);
  return words;
}

class FillOberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buffer = new_buffer();
    // The entry numbers 1 and 2 are the ones fill() passes for values and status.
    name_entry(buffer.get(), 1, "UValues");
    name_entry(buffer.get(), 2, "Status_UValues");
  }
  void TearDown() override {
    // The sources still belong to the test after a fill, which copies from them and does not take
    // them over.
    for (void *p : loaded) std::free(p);
    PQflag = 0;
  }
  template <typename T>
  void load(int channels) {
    // The values of all channels come first and then their status words: with three channels
    // indexes 0 to 2 hold values and 3 to 5 status. fill() relies on this when it passes channels
    // as the first status index. The matching sizes are 204 bytes per record for float orders and
    // 4 for a status word.
    for (int c = 0; c < channels; c++) loaded.push_back(source<T>(c));
    sizes.insert(sizes.end(), channels, static_cast<int>(sizeof(T)) * kOrders);
    for (int c = 0; c < channels; c++) loaded.push_back(status_words(c));
    sizes.insert(sizes.end(), channels, static_cast<int>(sizeof(uint32_t)));
  }
  int fill(int channels, int mode, int elementSize) {
    // The start value 7 shows that the call really sets the flag to 0, also where it returns -1.
    int flag = 7;
    int rc = Infobuf_fill_ober(buffer.get(), loaded.data(), 0, channels, 1, 2, channels, mode, elementSize, kRecords,
                               &flag, static_cast<int>(loaded.size()), sizes.data());
    EXPECT_EQ(flag, 0);
    return rc;
  }
  template <typename T>
  T at(int c, long k) const {
    return static_cast<const T *>(buffer->entries[1].slots[c].data)[k];
  }
  BufferPtr buffer;
  std::vector<void *> loaded;
  std::vector<int> sizes;  // bytes per record of each loaded array
};

TEST_F(FillOberTest, Mode49CopiesOrdersTwoToFifty) {
  load<float>(3);
  ASSERT_EQ(fill(3, 49, 4), 0);
  for (int c = 0; c < 3; c++) {
    const InfoBufferSlot &slot = buffer->entries[1].slots[c];
    // The count is in records, not values: 10 here, although the slot holds 490 floats. Order o of
    // record r lies at 49 * r + o - 2, so order 5 of record 2 is at 101.
    EXPECT_EQ(slot.count, kRecords);
    EXPECT_EQ(slot.element_size, 4);
    for (int r = 0; r < kRecords; r++)
      for (int j = 0; j < 49; j++) ASSERT_EQ(at<float>(c, 49 * r + j), v(c, r, j + 2)) << c << " " << r << " " << j;
    EXPECT_EQ(at<float>(c, 490), 0.0f);  // the 491st value stays zero
  }
}

TEST_F(FillOberTest, Modes0And1TakeOneOrderPerRecord) {
  struct Case {
    int mode, order;
  } cases[] = {{0, 0}, {1, 1}};
  for (const Case &m : cases) {
    load<float>(3);
    ASSERT_EQ(fill(3, m.mode, 4), 0);
    for (int c = 0; c < 3; c++)
      for (int r = 0; r < kRecords; r++) EXPECT_EQ(at<float>(c, r), v(c, r, m.order)) << "mode " << m.mode;
    for (void *p : loaded) std::free(p);
    // sizes is not cleared here; the second round loads the same layout, so its first six entries
    // still fit.
    loaded.clear();
  }
}

TEST_F(FillOberTest, TheStatusWordsAreCopied) {
  load<float>(3);
  ASSERT_EQ(fill(3, 0, 4), 0);
  for (int c = 0; c < 3; c++) {
    const uint32_t *words = static_cast<const uint32_t *>(buffer->entries[2].slots[c].data);
    for (int r = 0; r < kRecords; r++) EXPECT_EQ(words[r], (1u << c) | (r == 3 ? 0x10000u : 0u));
  }
}

TEST_F(FillOberTest, WithPQflagTheLastChannelIsTheSumAndItsStatusTheOr) {
  load<float>(3);
  PQflag = 1;
  ASSERT_EQ(fill(3, 49, 4), 0);
  EXPECT_EQ(PQflag, 0);
  // The third source is loaded but must not be used: the first value is 2 + 1002 = 1004, where
  // that source holds 2002. Its status is 1 | 2 = 3 and not its own bit 4.
  for (int r = 0; r < kRecords; r++)
    for (int j = 0; j < 49; j++) ASSERT_EQ(at<float>(2, 49 * r + j), v(0, r, j + 2) + v(1, r, j + 2));
  const uint32_t *words = static_cast<const uint32_t *>(buffer->entries[2].slots[2].data);
  for (int r = 0; r < kRecords; r++) EXPECT_EQ(words[r], 0x3u | (r == 3 ? 0x10000u : 0u));
}

// Three phases loaded and a fourth slot for their sum: in every mode the
// sum is built from the phases, never read from the array after them (the
// next name's, here the status words).
TEST_F(FillOberTest, WithPQflagAFourthSlotIsThePhasesSumInEveryMode) {
  load<float>(3);
  struct Case {
    // first is the order the mode starts with and perRecord the number of values it takes from a
    // record; mode 51 takes the whole block from order 0.
    int mode, first, perRecord;
  } cases[] = {{0, 0, 1}, {1, 1, 1}, {49, 2, 49}, {51, 0, 51}};
  for (const Case &m : cases) {
    // The fill clears PQflag, so it has to be set again before each mode.
    PQflag = 1;
    int flag = 0;
    // Six arrays are loaded, and four status words counted from index 3 would need seven. The call
    // must succeed, so the sum slot is not counted as a source. In mode 49 value 3 of record 1 is
    // 105 + 1105 + 2105 = 3315.
    ASSERT_EQ(Infobuf_fill_ober(buffer.get(), loaded.data(), 0, 3, 1, 2, 4, m.mode, 4, kRecords, &flag,
                                static_cast<int>(loaded.size()), sizes.data()),
              0)
        << "mode " << m.mode;
    for (int r = 0; r < kRecords; r++)
      for (int j = 0; j < m.perRecord; j++)
        ASSERT_EQ(at<float>(3, m.perRecord * r + j),
                  static_cast<float>(v(0, r, m.first + j)) + static_cast<float>(v(1, r, m.first + j)) +
                      static_cast<float>(v(2, r, m.first + j)))
            << "mode " << m.mode << " record " << r << " value " << j;
  }
}

TEST_F(FillOberTest, AMissingSourceFailsThatChannelOnly) {
  load<float>(3);
  std::free(loaded[1]);
  // The null also keeps TearDown from freeing the array twice.
  loaded[1] = nullptr;
  EXPECT_EQ(fill(3, 1, 4), -1);
  for (int c : {0, 2})
    for (int r = 0; r < kRecords; r++) EXPECT_EQ(at<float>(c, r), v(c, r, 1));
}

// A file whose layout gives a harmonic variable fewer than 51 orders a
// record, or a status variable no word, leaves that channel out rather than
// being read past; the other channels are filled.
TEST_F(FillOberTest, AnArrayNarrowerThanItsRecordsFailsThatChannelOnly) {
  struct Case {
    // The three cases all hit channel 1: its values with 196 bytes where 51 floats need 204, its
    // status with 2 bytes where a word needs 4, and its values with none. Channels 0 and 2 can
    // therefore be checked in the same way each time.
    int index, bytes;
  } cases[] = {{1, 4 * 49}, {4, 2}, {1, 0}};
  for (const Case &k : cases) {
    load<float>(3);
    sizes[k.index] = k.bytes;
    EXPECT_EQ(fill(3, 49, 4), -1) << "array " << k.index;
    for (int c : {0, 2})
      for (int r = 0; r < kRecords; r++) EXPECT_EQ(at<float>(c, 49 * r), v(c, r, 2)) << "array " << k.index;
    for (void *p : loaded) std::free(p);
    loaded.clear();
    // The narrowed entry must go, or the next round would still find it in front of its own sizes.
    sizes.clear();
  }
}

TEST_F(FillOberTest, DoubleValuesReadAlike) {
  load<double>(3);
  ASSERT_EQ(fill(3, 49, 8), 0);
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < kRecords; r++)
      for (int j = 0; j < 49; j++) ASSERT_EQ(at<double>(c, 49 * r + j), v(c, r, j + 2));
}

TEST_F(FillOberTest, ChannelsOrIndexesPastTheSlotsOrTheArrayAreRefused) {
  load<float>(3);
  int flag = 0;
  const int n = static_cast<int>(loaded.size());
  struct Case {
    // With six arrays loaded, three channels from index 4 would end at index 6, one past the last.
    // The other cases ask for 16 slots or start below zero. Both entries must stay without data,
    // so the refusal comes before anything is attached.
    int valueIndex, statusIndex, channels;
  } cases[] = {{0, 3, 16}, {4, 3, 3}, {0, 4, 3}, {-1, 3, 3}};
  for (const Case &c : cases) {
    EXPECT_EQ(Infobuf_fill_ober(buffer.get(), loaded.data(), c.valueIndex, c.statusIndex, 1, 2, c.channels, 49, 4,
                                kRecords, &flag, n, sizes.data()),
              -1);
    EXPECT_EQ(buffer->entries[1].slots[0].data, nullptr);
    EXPECT_EQ(buffer->entries[2].slots[0].data, nullptr);
  }
}

TEST(InfobufFill, MovesBuffersAndRefusesWhatPassesTheSlotsOrArray) {
  BufferPtr b = new_buffer();
  name_entry(b.get(), 0, "Header");
  void *loaded[4] = {std::malloc(128), nullptr, std::malloc(128), std::malloc(128)};
  char taken[4] = {0, 0, 0, 0};
  int missing = 0;
  EXPECT_EQ(Infobuf_fill(b.get(), loaded, taken, 0, 2, 3, 128, 1, &missing, 4), -1);   // passes the array
  // The array length of 40 is larger than the real array, so that the slot limit alone can refuse
  // the call.
  EXPECT_EQ(Infobuf_fill(b.get(), loaded, taken, 0, 16, 0, 128, 1, &missing, 40), -1);  // passes the slots
  EXPECT_EQ(b->entries[0].slots[0].data, nullptr);
  // Slots 0 to 2 are to take loaded[1] to loaded[3]. The null at index 1 is counted in missing and
  // leaves slot 0 empty; the other two slots get the very same pointers.
  ASSERT_EQ(Infobuf_fill(b.get(), loaded, taken, 0, 3, 1, 128, 1, &missing, 4), 0);
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(b->entries[0].slots[0].data, nullptr);
  EXPECT_EQ(b->entries[0].slots[1].data, loaded[2]);
  EXPECT_EQ(b->entries[0].slots[2].data, loaded[3]);
  // The null array is marked as taken too. The length is given because the text starts with a zero
  // byte.
  EXPECT_EQ(std::string(taken, 4), std::string("\0\1\1\1", 4));
  EXPECT_EQ(b->entries[0].slot_count, 0);  // the caller sets it
  b->entries[0].slot_count = 3;
  // Only loaded[0] was not handed over; indexes 2 and 3 now belong to the buffer and are released
  // with it.
  std::free(loaded[0]);
}

TEST(InfoBufferRecords, DeallocTwiceFreesEachArrayOnceAndKeepsTheDescription) {
  BufferPtr b = new_buffer();
  name_entry(b.get(), 0, "Time");
  name_entry(b.get(), 1, "URms");
  for (int s = 0; s < 3; s++) b->entries[1].slots[s] = {10, 4, callocmy(10, 4)};
  b->entries[1].slot_count = 3;
  EXPECT_EQ(dealloc_data_buf(b.get()), 0);
  // Clearing the pointers makes a repeated call harmless, and the buffer's deleter makes a third
  // one at the end of the test.
  EXPECT_EQ(dealloc_data_buf(b.get()), 0);  // a second free would fault under the sanitizer
  EXPECT_EQ(b->buffers_freed, 1);
  EXPECT_EQ(b->entry_count, 2);
  EXPECT_EQ(b->entries[1].slot_count, 3);
  for (int s = 0; s < 3; s++) {
    EXPECT_EQ(b->entries[1].slots[s].data, nullptr);
    EXPECT_EQ(b->entries[1].slots[s].count, 10);
    EXPECT_EQ(b->entries[1].slots[s].element_size, 4);
  }
  EXPECT_EQ(dealloc_data_buf(nullptr), 0);
}

TEST(InfoBufferRecords, CopyContentsCopiesTheDescriptionWithoutData) {
  BufferPtr from = new_buffer(), to = new_buffer();
  from->eval_panel = 12;
  from->file_type_kind = 6;
  std::strcpy(from->file_version, "20240101");
  std::strcpy(from->diagram_text, "interval");
  from->event_time = 55.0;
  from->span_start = 1.0;
  from->span_end = 2.0;
  name_entry(from.get(), 0, "Time");
  name_entry(from.get(), 1, "URms");
  from->entries[1].y_unit = 100;
  from->entries[1].slots[0] = {1, 4, callocmy(1, 4)};
  from->entries[1].slot_count = 1;
  EXPECT_EQ(CopyContents_of_Datastruct(to.get(), from.get()), 0);
  EXPECT_EQ(to->entry_count, 2);
  EXPECT_EQ(to->eval_panel, 12);
  EXPECT_STREQ(to->file_version, "20240101");
  EXPECT_STREQ(to->entries[1].text, from->entries[1].text);
  EXPECT_EQ(to->entries[1].y_unit, 100);
  // The source entry keeps its slot and its array. Had the pointer been copied, both buffers would
  // free the same memory when the test ends.
  for (int e = 0; e < 2; e++) EXPECT_EQ(to->entries[e].slot_count, 0);
  EXPECT_STREQ(to->diagram_text, "");
  EXPECT_EQ(to->event_time, 0.0);
}

TEST(InfoBufferRecords, ACaptionLeavesEverySlotPointerIntact) {
  BufferPtr b = new_buffer();
  name_entry(b.get(), 0, "Feeder");
  // Each slot gets an array of its own, so a pointer that is overwritten or moved differs from the
  // one remembered.
  for (int s = 0; s < kInfoBufferSlots; s++) b->entries[0].slots[s] = {1, 4, callocmy(1, 4)};
  b->entries[0].slot_count = kInfoBufferSlots;
  std::vector<void *> before;
  for (const InfoBufferSlot &slot : b->entries[0].slots) before.push_back(slot.data);
  // The captions are filled up to the last byte before the terminator, the longest text that fits,
  // so a size that is too large would run into the neighbouring members.
  for (int k = 0; k < kInfoCaptions; k++) std::memset(b->entries[0].buffer_captions[k], 'x', kInfoCaptionSize - 1);
  std::snprintf(b->entries[0].description, kInfoDescriptionSize, "%s", std::string(99, 'd').c_str());
  std::snprintf(b->entries[0].feeder_unit, kInfoFeederUnitSize, "[VA]");
  for (int s = 0; s < kInfoBufferSlots; s++) EXPECT_EQ(b->entries[0].slots[s].data, before[s]);
}

TEST(InfoBufferRecords, IniGrPrepDataSetsTheDefaults) {
  // The record starts zeroed, so the defaults that are not 0 can only come from the call.
  gr_prep_data *r = static_cast<gr_prep_data *>(callocmy(1, sizeof(gr_prep_data)));
  EXPECT_EQ(ini_gr_prep_data(r), 0);
  EXPECT_EQ(r->file_type_kind, 0xFFFF);
  EXPECT_EQ(r->x_start, 0.0);
  EXPECT_EQ(r->x_end, 0.0);
  EXPECT_EQ(r->scale_min, -1.0);
  EXPECT_EQ(r->scale_max, -1.0);
  EXPECT_EQ(r->harmonic_number, -1);
  EXPECT_EQ(ini_gr_prep_data(nullptr), -1);
  // Curve 0 is left without arrays while curve 1 has both, so the release meets null pointers as
  // well as real ones.
  r->curve_count = 2;
  r->values[1] = callocmy(4, 4);
  r->times[1] = static_cast<double *>(callocmy(4, 8));
  Free_gr_prep_data(r);  // the leak check sees every array released
}

TEST(InfoBufferRecords, EntriesAreFoundByTheirFirstWord) {
  BufferPtr b = new_buffer();
  name_entry(b.get(), 0, "Time");
  // The longer name stands before URms on purpose: a comparison of the beginning alone would
  // return 1 instead of 2.
  name_entry(b.get(), 1, "URmsValues");
  name_entry(b.get(), 2, "URms");
  name_entry(b.get(), 3, "Status_URms");
  EXPECT_EQ(GetInfoBufferFromEvaluationName(b.get(), "URms"), 2);
  EXPECT_EQ(GetInfoBufferFromEvaluationName(b.get(), "URms and more"), 2);
  EXPECT_EQ(GetInfoBufferStatusFromEvaluationName(b.get(), "URms"), 3);
  EXPECT_EQ(GetInfoBufferFromEvaluationName(b.get(), ""), -1);
  EXPECT_EQ(GetInfoBufferFromEvaluationName(b.get(), "IRms"), -1);
}

}  // namespace
