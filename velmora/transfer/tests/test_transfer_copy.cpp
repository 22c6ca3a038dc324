// The incremental copy of one kind from a first-generation recorder's disk
// reached through its share folder, compared byte for byte with what the
// Python builder expects of the same series of copies.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_clock.h"
#include "link/remote_files.h"
#include "link/tests/link_fixture.h"
#include "shell/vlm695.h"
#include "transfer/transf_copy.h"

namespace {

// Beside this test; run_python looks beside the shell's tests.
const char *const kBuilder = "../../transfer/tests/transfer_files.py";

struct Group {
  int n;
  unsigned len, b, e;
  unsigned lead = 0, trail = 0;  // 0: the group number
  int seed = 0;
};

struct Spec {
  bool versioned = false;
  unsigned headerLen = 55, blockLen = 0;
  std::vector<Group> groups;
};

// Stored times differ from the calendar ones, so that a record that carries
// the wrong ones shows.
unsigned stored(unsigned t) { return t * 3 + 7; }

std::string json(const Spec &s) {
  std::string out = std::string("{\"versioned\": ") + (s.versioned ? "true" : "false") +
                    ", \"header_len\": " + std::to_string(s.headerLen) + ", \"block_len\": " +
                    std::to_string(s.blockLen) + ", \"groups\": [";
  for (size_t i = 0; i < s.groups.size(); i++) {
    const Group &g = s.groups[i];
    out += (i ? ", " : "") + std::string("{\"n\": ") + std::to_string(g.n) + ", \"len\": " + std::to_string(g.len) +
           ", \"b\": " + std::to_string(g.b) + ", \"e\": " + std::to_string(g.e) + ", \"bs\": " +
           std::to_string(stored(g.b)) + ", \"es\": " + std::to_string(stored(g.e)) + ", \"bf\": 5, \"ef\": 9" +
           ", \"seed\": " + std::to_string(g.seed);
    if (g.lead) out += ", \"lead\": " + std::to_string(g.lead);
    if (g.trail) out += ", \"trail\": " + std::to_string(g.trail);
    out += "}";
  }
  return out + "]}";
}

struct Copy {
  Spec spec;
  double lower, upper;
  int stopAfter = -1;
};

std::string json(const std::vector<Copy> &copies) {
  std::string out = "[";
  for (size_t i = 0; i < copies.size(); i++) {
    out += (i ? ", " : "") + std::string("{\"spec\": ") + json(copies[i].spec) + ", \"lower\": " +
           std::to_string(copies[i].lower) + ", \"upper\": " + std::to_string(copies[i].upper);
    if (copies[i].stopAfter >= 0) out += ", \"stop_after\": " + std::to_string(copies[i].stopAfter);
    out += "}";
  }
  return out + "]";
}

// Groups of the given lengths, one after the other, each 600 s long.
Spec first_generation(const std::vector<unsigned> &lengths, unsigned start = 1000000) {
  Spec s;
  for (size_t i = 0; i < lengths.size(); i++)
    s.groups.push_back(Group{static_cast<int>(i + 1), lengths[i], start + 600 * static_cast<unsigned>(i),
                             start + 600 * static_cast<unsigned>(i + 1)});
  return s;
}

std::uint32_t word(const std::string &bytes, size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

class TransferCopyTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    setkomm(0);
    share_ = file("share_k618");
    mkdir(share_.c_str(), 0755);
    mkdir((share_ + "/m").c_str(), 0755);
    mkdir(file("dst").c_str(), 0755);
    WriteAppIniFile("Shares", "k618_02", share_.c_str(), 0);
    cvi_clock_set_virtual(1);
  }
  void TearDown() override {
    freeSource();
    freeDestination();
    LinkTest::TearDown();
  }

  // Writes the source files and its index as the transfer holds it.
  void useSource(const Spec &spec) {
    run_python(kBuilder, "source " + shell_quote(share_ + "/m/M.IMW") + " " + shell_quote(share_ + "/m/M.MW") +
                                        " " + shell_quote(json(spec)));
    freeSource();
    source_.entries = static_cast<IndexDatEntry *>(std::calloc(spec.groups.size() + 1, sizeof(IndexDatEntry)));
    std::memset(source_.version, 0, sizeof source_.version);
    if (spec.versioned) std::memcpy(source_.version, "2.00    ", 8);
    unsigned offset = spec.versioned ? spec.blockLen : 0;
    for (size_t i = 0; i < spec.groups.size(); i++) {
      const Group &g = spec.groups[i];
      source_.entries[i] = IndexDatEntry{g.n, g.b, 5, stored(g.b), g.e, 9, stored(g.e), offset, g.len};
      offset += g.len;
    }
    source_.entries[spec.groups.size()].group = -1;
  }

  // The destination index as the time index holds it: group number,
  // stored times and length are what the copy compares.
  void loadDestination(bool versioned) {
    freeDestination();
    std::string bytes = readFile(dst("IMW"));
    size_t start = versioned && bytes.size() >= 4 ? word(bytes, 0) : 0, size = versioned ? 28 : 20;
    size_t count = bytes.size() > start ? (bytes.size() - start) / size : 0;
    destination_.entries = static_cast<IndexDatEntry *>(std::calloc(count + 1, sizeof(IndexDatEntry)));
    for (size_t i = 0; i < count; i++) {
      size_t at = start + i * size;
      IndexDatEntry &e = destination_.entries[i];
      e.group = static_cast<std::int32_t>(word(bytes, at));
      e.begin_stored = word(bytes, at + 4);
      e.end_stored = word(bytes, at + (versioned ? 12 : 8));
      e.offset = word(bytes, at + (versioned ? 20 : 12));
      e.length = word(bytes, at + (versioned ? 24 : 16));
    }
    destination_.entries[count].group = -1;
  }

  int copy(double lower, double upper, bool withDestination, int (*progress)(void *, long long) = nullptr,
           void *context = nullptr) {
    run_ = TransferCopyRun{};
    run_.lower = lower;
    run_.upper = upper;
    run_.progress = progress;
    run_.context = context;
    TransferKindCopy k{};
    k.kind = 6;
    k.source = &source_;
    k.destination = withDestination ? &destination_ : nullptr;
    std::snprintf(k.srcIndex, sizeof k.srcIndex, "\\\\k618_02\\m\\M.IMW");
    std::snprintf(k.srcData, sizeof k.srcData, "\\\\k618_02\\m\\M.MW");
    std::snprintf(k.dstIndex, sizeof k.dstIndex, "%s", dst("IMW").c_str());
    std::snprintf(k.dstData, sizeof k.dstData, "%s", dst("MW").c_str());
    return Transfer_CopyKind(k, &run_);
  }

  // The destination files equal what the Python builder makes of the copies.
  void expectCopies(const std::vector<Copy> &copies) {
    run_python(kBuilder, "expect " + shell_quote(file("want.idx")) + " " + shell_quote(file("want.dat")) +
                                        " " + shell_quote(json(copies)));
    EXPECT_EQ(readFile(dst("MW")), readFile(file("want.dat")));
    EXPECT_EQ(readFile(dst("IMW")), readFile(file("want.idx")));
  }

  std::string dst(const std::string &tag) const { return file("dst/M." + tag); }
  void freeSource() { std::free(source_.entries), source_.entries = nullptr; }
  void freeDestination() { std::free(destination_.entries), destination_.entries = nullptr; }

  std::string share_;
  IndexDatKind source_{}, destination_{};
  TransferCopyRun run_{};
};

TEST(TransferFileNames, FromTheDefinitionPathAndTheTag) {
  struct Case {
    const char *def, *tag, *expected;
  };
  const Case cases[] = {
      {"\\\\k618_02\\m\\M.def", "IMW", "\\\\k618_02\\m\\M.IMW"},
      {"/pc/dst/meas.v1.def", "TSHX", "/pc/dst/meas.v1.TSH"},
      {"/pc/dst.d/meas", "MW", "/pc/dst.d/meas.MW"},
  };
  for (const Case &c : cases) {
    char out[kTransferPathSize];
    ASSERT_EQ(Transfer_KindFileName(c.def, c.tag, out, sizeof out), 0);
    EXPECT_STREQ(out, c.expected);
  }
  char tiny[8];
  EXPECT_EQ(Transfer_KindFileName("/pc/dst/meas.def", "MW", tiny, sizeof tiny), -1);
}

TEST_F(TransferCopyTest, TheSpansGroupsLandInNewFilesAndARepeatChangesNothing) {
  Spec spec = first_generation({100, 120, 140, 160, 180});
  useSource(spec);
  // Group 2 reaches into the span at its end, group 4 leaves it: both whole.
  double lower = 1001000, upper = 1002000;
  ASSERT_EQ(copy(lower, upper, false), 0);
  expectCopies({{spec, lower, upper}});
  EXPECT_EQ(word(readFile(dst("IMW")), 12), 0u);  // the first group at offset 0
  EXPECT_EQ(run_.transferred, 120 + 140 + 160);
  EXPECT_EQ(run_.groupFault, 0);

  loadDestination(false);
  std::string data = readFile(dst("MW")), index = readFile(dst("IMW"));
  ASSERT_EQ(copy(lower, upper, true), 0);
  EXPECT_EQ(readFile(dst("MW")), data);
  EXPECT_EQ(readFile(dst("IMW")), index);
  EXPECT_EQ(run_.transferred, 0);

  // A wider span adds the groups on both sides.
  loadDestination(false);
  ASSERT_EQ(copy(0, 2e9, true), 0);
  expectCopies({{spec, lower, upper}, {spec, 0, 2e9}});
}

TEST_F(TransferCopyTest, AChangedGroupIsAppendedAgainAndItsRecordRewritten) {
  Spec spec = first_generation({100, 120, 140});
  useSource(spec);
  ASSERT_EQ(copy(0, 2e9, false), 0);
  Spec changed = spec;
  changed.groups[1].len = 200;
  changed.groups[1].seed = 4;
  useSource(changed);
  loadDestination(false);
  ASSERT_EQ(copy(0, 2e9, true), 0);
  expectCopies({{spec, 0, 2e9}, {changed, 0, 2e9}});
  EXPECT_EQ(word(readFile(dst("IMW")), 20 + 12), 360u);  // the new offset: after the first three groups
}

TEST_F(TransferCopyTest, AGroupWithAWrongWordIsLeftOutAndTheRestCopied) {
  Spec spec = first_generation({100, 120, 140, 160});
  spec.groups[1].trail = 77;
  spec.groups[2].lead = 78;
  useSource(spec);
  ASSERT_EQ(copy(0, 2e9, false), 0);
  EXPECT_EQ(run_.groupFault, 1);
  EXPECT_EQ(run_.stopped, 0);
  expectCopies({{spec, 0, 2e9}});
}

// An index entry of length 0 names no group at all (the fuzzed index that
// reached an element of the empty copy buffer): it is a group fault, and the
// groups after it are copied.
TEST_F(TransferCopyTest, AnEntryOfLengthZeroIsAFaultAndTheRestCopied) {
  Spec spec = first_generation({100, 120});
  useSource(spec);
  source_.entries[0].length = 0;
  ASSERT_EQ(copy(0, 2e9, false), 0);
  EXPECT_EQ(run_.groupFault, 1);
  EXPECT_EQ(run_.stopped, 0);
  const std::string data = readFile(dst("MW")), index = readFile(dst("IMW"));
  ASSERT_EQ(data.size(), 120u) << "only the second group";
  ASSERT_EQ(index.size(), 20u) << "one record";
  EXPECT_EQ(word(index, 0), static_cast<unsigned>(spec.groups[1].n));
  EXPECT_EQ(word(index, 12), 0u) << "at the start of the destination's data";
  EXPECT_EQ(word(index, 16), 120u);
}

int cancel_at_second(void *context, long long) {
  int *calls = static_cast<int *>(context);
  cvi_clock_advance(1.0);  // every group takes a second
  return ++*calls == 2;
}

TEST_F(TransferCopyTest, ACancelKeepsEveryGroupCopiedBeforeIt) {
  Spec spec = first_generation({100, 120, 140, 160});
  useSource(spec);
  int calls = 0;
  EXPECT_EQ(copy(0, 2e9, false, cancel_at_second, &calls), -1);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(run_.stopped, 1);
  EXPECT_EQ(run_.writeFailed, 0);
  expectCopies({{spec, 0, 2e9, 2}});
}

int count_calls(void *context, long long) {
  ++*static_cast<int *>(context);
  return 0;
}

TEST_F(TransferCopyTest, ProgressIsReportedAtMostEveryHalfSecond) {
  useSource(first_generation({100, 120, 140, 160}));
  int calls = 0;
  ASSERT_EQ(copy(0, 2e9, false, count_calls, &calls), 0);
  EXPECT_EQ(calls, 1);  // the clock stood still: the first group only
}

TEST_F(TransferCopyTest, TwoHundredContiguousShortGroupsComeWithOneRead) {
  Spec spec = first_generation(std::vector<unsigned>(201, 100));
  useSource(spec);
  long before = gfread_count();
  ASSERT_EQ(copy(0, 2e9, false), 0);
  EXPECT_EQ(gfread_count() - before, 2);  // 200 in the first block, the last alone
  expectCopies({{spec, 0, 2e9}});
}

TEST_F(TransferCopyTest, AVersionedSourceGivesItsLeadingBlockAndHeader) {
  Spec spec = first_generation({100, 120, 140});
  spec.versioned = true;
  spec.headerLen = 60;
  spec.blockLen = 300;
  useSource(spec);
  ASSERT_EQ(copy(0, 2e9, false), 0);
  expectCopies({{spec, 0, 2e9}});
  std::string index = readFile(dst("IMW"));
  ASSERT_EQ(index.size(), 60u + 3 * 28);
  EXPECT_EQ(word(index, 60 + 20), 300u);  // the first group follows the leading block
  EXPECT_EQ(word(index, 60 + 8), 5u);     // begin fraction
  // A repeat reads the destination's own header length.
  loadDestination(true);
  Spec changed = spec;
  changed.groups[2].len = 150;
  useSource(changed);
  ASSERT_EQ(copy(0, 2e9, true), 0);
  expectCopies({{spec, 0, 2e9}, {changed, 0, 2e9}});
}

TEST_F(TransferCopyTest, AnOutOfBoundsHeaderOrLeadingBlockSkipsTheKind) {
  struct Case {
    unsigned headerLen, blockLen;
  };
  const Case cases[] = {{200, 300}, {54, 300}, {55, 20}, {55, 30057}};
  for (const Case &c : cases) {
    Spec spec = first_generation({100, 120});
    spec.versioned = true;
    spec.headerLen = c.headerLen;
    spec.blockLen = c.blockLen;
    useSource(spec);
    EXPECT_EQ(copy(0, 2e9, false), -1) << c.headerLen << " " << c.blockLen;
    EXPECT_EQ(run_.stopped, 0);  // the next kind is copied
    struct stat st {};
    EXPECT_NE(stat(dst("IMW").c_str(), &st), 0);
    EXPECT_NE(stat(dst("MW").c_str(), &st), 0);
  }
}

TEST_F(TransferCopyTest, AFailedWriteEndsTheCopyAndNoRecordNamesMissingBytes) {
  Spec spec = first_generation(std::vector<unsigned>(60, 29000));
  useSource(spec);
  // The disk fills up after 1.5 MB: the first flush fits, the second does not.
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = saved;
  limit.rlim_cur = 1500000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  int result = copy(0, 2e9, false);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(result, -1);
  EXPECT_EQ(run_.writeFailed, 1);
  std::string data = readFile(dst("MW")), index = readFile(dst("IMW"));
  ASSERT_EQ(index.size() % 20, 0u);
  EXPECT_GT(index.size(), 0u);  // the first flush's groups are indexed
  EXPECT_LT(index.size(), 60u * 20);
  for (size_t at = 0; at < index.size(); at += 20) {
    std::uint32_t group = word(index, at), offset = word(index, at + 12), length = word(index, at + 16);
    ASSERT_LE(static_cast<size_t>(offset) + length, data.size()) << group;
    EXPECT_EQ(word(data, offset), group);
    EXPECT_EQ(word(data, offset + length - 4), group);
  }
}

}  // namespace
