// The online stream files against the fake recorder: each open of
// "00000000.rt" / "00000002.rt" reads the stream's samples in get_binary_data
// passes (the units on a second fake, in network byte order) and the file
// is read back with Python's struct by the published layouts.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/online_stream.h"
#include "download_fixture.h"
#include "link/pq_tmpfile.h"

namespace {

// Puts the highest byte first whatever the host's own order: 0x01020304 becomes the bytes 01 02 03
// 04.
std::string be32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int b = 0; b < 4; b++) s[b] = static_cast<char>((v >> (24 - 8 * b)) & 0xff);
  return s;
}

// Copies the bits instead of converting the value, then sends the high word before the low one.
std::string be_double(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return be32(static_cast<std::uint32_t>(bits >> 32)) + be32(static_cast<std::uint32_t>(bits));
}

// A unit of the values, sample k at 1000 s + (first + k) steps of 1/10240 s.
std::string unit(const std::vector<double> &values, int first = 0, double step = 1.0 / 10240) {
  // The unit starts with six words, the third being the sample count. A sample takes 20 bytes: the
  // value, seconds, nanoseconds and a zero word. Without values just the header remains, with
  // count 0.
  std::string s = be32(0) + be32(0) + be32(static_cast<std::uint32_t>(values.size())) + be32(0) + be32(0) + be32(0);
  for (size_t k = 0; k < values.size(); k++) {
    // A second pass continues the time line through first: sample 0 with first = 600 lies
    // 600/10240 s after 1000.25 s.
    double t = 1000.25 + (first + static_cast<double>(k)) * step;
    std::uint32_t sec = static_cast<std::uint32_t>(t);
    std::uint32_t ns = static_cast<std::uint32_t>((t - sec) * 1e9 + 0.5);
    s += be_double(values[k]) + be32(sec) + be32(ns) + be32(0);
  }
  return s;
}

std::vector<double> filled(int count, double value) { return std::vector<double>(static_cast<size_t>(count), value); }

class StreamFileTest : public DownloadTest {
 protected:
  // Both streams are global, so they are saved and emptied here. A test then works with just the
  // channels it sets up itself.
  void SetUp() override {
    DownloadTest::SetUp();
    data_ = std::make_unique<FakeRecorder>();
    ASSERT_GT(data_->port(), 0);
    savedRt_ = emul_rt;
    savedRtn_ = emul_rtn;
    emul_rt = OnlineStream{};
    emul_rtn = OnlineStream{};
  }
  void TearDown() override {
    emul_rt = savedRt_;
    emul_rtn = savedRtn_;
    data_.reset();
    DownloadTest::TearDown();
  }
  // One get_binary_data pass: the port reply, then the units.
  void pass(const std::string &units) {
    // The control reply names the port of the second fake, where the units are then fetched, so a
    // pass needs one scripted answer on either fake.
    recorder_->script(answer({"<?xml version=\"1.0\"?><command_set_result><command type=\"get_binary_data\"><result>"
                              "<success/><port>" + std::to_string(data_->port()) +
                              "</port></result></command></command_set_result>"}));
    FakeAnswer a;
    a.pieces = {units};
    // The data connection sends its units at once instead of waiting for a request.
    a.readRequest = false;
    data_->script(a);
  }
  // Passes that bring nothing (the recorder has no newer samples yet).
  void emptyPasses(int channels) {
    std::string none;
    for (int c = 0; c < channels; c++) none += unit({});
    // A pass queued after this call stands behind these five, so its samples are left for a later
    // open.
    for (int p = 0; p < 5; p++) pass(none);
  }
  static void channel(OnlineStream &s, int i, const char *label, std::uint32_t handle) {
    std::snprintf(s.channels[i].label, sizeof s.channels[i].label, "%s", label);
    s.channels[i].handle = handle;
  }
  // FOPEN of the stream file; the answer and the handler's result.
  std::string open(const char *name, int *result) {
    std::string request = std::string("fopen \\\\127.0.0.1\\komm\\") + name + " rb\r\n";
    std::vector<char> buffer(kLegacyExchangeSize);
    std::memcpy(buffer.data(), request.data(), request.size());
    int length = static_cast<int>(request.size());
    *result = process_first_level_protocol(buffer.data(), &length);
    return std::string(buffer.data(), static_cast<size_t>(length));
  }
  std::string read(int kind, const char *layout, int channels, const char *cycle = nullptr) {
    EmulSlot &slot = emul_tab[kind];
    EXPECT_TRUE(slot.file != nullptr);
    // ASSERT can't be used in a function that returns a value, so the missing file is reported by
    // the EXPECT and the read ends here.
    if (!slot.file) return "";
    std::fflush(slot.file);
    // The position is remembered and restored below, so the slot's stream is left where the
    // handler had it.
    long at = std::ftell(slot.file);
    std::fseek(slot.file, 0, SEEK_END);
    std::string bytes(static_cast<size_t>(std::ftell(slot.file)), '\0');
    std::fseek(slot.file, 0, SEEK_SET);
    EXPECT_EQ(std::fread(&bytes[0], 1, bytes.size(), slot.file), bytes.size());
    std::fseek(slot.file, at, SEEK_SET);
    writeFile(file("stream.bin"), bytes);
    return run_python("../../download/tests/event_files.py", std::string("stream ") + layout + " " +
                                                                  shell_quote(file("stream.bin")) + " " +
                                                                  std::to_string(channels) + (cycle ? " " : "") +
                                                                  (cycle ? cycle : ""));
  }
  std::unique_ptr<FakeRecorder> data_;
  OnlineStream savedRt_, savedRtn_;
};

TEST_F(StreamFileTest, AStreamDeliveredInTwoPassesAnswersWhenComplete) {
  channel(emul_rt, 0, "U1", 11);
  emul_rt.pointstodisc = 1000;
  pass(unit({5}));  // the newest sample
  std::vector<double> first = filled(600, 0);
  // The values run through -320, 0 and 320. The largest, 320, is stored as 32000, which makes the
  // scale 0.01, and the later 160 is stored as 16000.
  for (int k = 0; k < 600; k++) first[static_cast<size_t>(k)] = 320.0 * (k % 3 - 1);
  pass(unit(first));
  emptyPasses(1);
  int result = -1;
  // "N" with result 0 means the stream isn't complete yet: 600 of 1000 samples are kept for the
  // next open. A real failure gives result 1.
  EXPECT_EQ(open("00000000.rt", &result), "N");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(emul_rt.points_read, 600);
  // No newest-sample pass is queued this time, because the open continues the unfinished stream at
  // sample 600.
  pass(unit(filled(400, 160.0), 600));
  EXPECT_EQ(open("00000000.rt", &result), "O10");
  EXPECT_EQ(result, 0);
  std::string out = read(10, "osc", 1);
  // 1000.25 s: the fraction 0.25 * 4294967295 rounded.
  EXPECT_NE(out.find("channel U1 default 1.00000 0.009999999776482582 0\n"), std::string::npos) << out;
  // 1/10240 s apart within what a float holds.
  EXPECT_NE(out.find("start 1000 1073741824 9.76562"), std::string::npos) << out;
  EXPECT_NE(out.find(" 1000 1 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("steps 1000 end 00"), std::string::npos) << out;
  // The numbers after the channel are its first, last, smallest and largest stored values.
  EXPECT_NE(out.find("samples 0 -32000 16000 -32000 32000\n"), std::string::npos) << out;
  long size = static_cast<long>(std::filesystem::file_size(file("stream.bin")));
  EXPECT_EQ(emul_tab[10].length, size);
  // 2000 is 1000 samples of two bytes for the one channel, and the last 1 is the closing byte
  // shown as "end 00".
  EXPECT_EQ(size, 139 + 21 + 2000 + 1);
}

TEST_F(StreamFileTest, ChannelsInUseAreScaledEachByItsLargestValue) {
  // Places 2 and 5 are empty. The recorder sends units for the six used channels alone, and the
  // file numbers those without gaps, so "samples 2" is U3 and "samples 5" is I3.
  const char *labels[8] = {"U1", "U2", "", "U3", "I1", "", "I2", "I3"};
  for (int i = 0; i < 8; i++) channel(emul_rt, i, labels[i], labels[i][0] ? 20u + static_cast<unsigned>(i) : 0u);
  emul_rt.pointstodisc = 3;
  pass(unit({1}) + unit({1}) + unit({1}) + unit({1}) + unit({1}) + unit({1}));
  std::string units = unit({0, 0, 0}) + unit({100.004, -320.0, 1}) + unit({1, 2, 3}) + unit({-4, 4, 0}) +
                      unit({7, 7, 7}) + unit({0.5, 0, 0});
  pass(units);
  int result = -1;
  EXPECT_EQ(open("00000000.rt", &result), "O10");
  std::string out = read(10, "osc", 6);
  // A channel of zeros has no largest value to divide by, so its scale is 1.
  EXPECT_NE(out.find("channel U1 default 1.00000 1.0 0\n"), std::string::npos) << out;       // all zero
  // The largest magnitude counts, whatever its sign: -320 gives 320 / 32000 = 0.01.
  EXPECT_NE(out.find("channel U2 default 1.00000 0.009999999776482582 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("steps 3 end 00"), std::string::npos) << out;
  EXPECT_NE(out.find("samples 0 0 0 0 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("samples 1 10000 100 -32000 10000\n"), std::string::npos) << out;  // 100.004 / 0.01
  EXPECT_NE(out.find("samples 2 10667 32000 10667 32000\n"), std::string::npos) << out;  // 1 / (3 / 32000)
  EXPECT_NE(out.find("samples 5 32000 0 0 32000\n"), std::string::npos) << out;
}

// A single sample has no neighbour to measure an interval from, so the file carries the stream's
// nominal one: 1/10240 s for the first stream, 2e-06 s for the transient one.
TEST_F(StreamFileTest, OneSampleKeepsTheNominalIntervalOfEitherStream) {
  channel(emul_rt, 0, "U1", 11);
  emul_rt.pointstodisc = 1;
  pass(unit({5}));
  pass(unit({5}));
  int result = -1;
  EXPECT_EQ(open("00000000.rt", &result), "O10");
  std::string osc = read(10, "osc", 1);
  // 1/10240 s as a float.
  EXPECT_NE(osc.find(" 9.765625145519152e-05 1 1 0\n"), std::string::npos) << osc;

  channel(emul_rtn, 0, "T1", 31);
  emul_rtn.pointstodisc = 1;
  pass(unit({5}));  // the transient stream reads its oldest samples at once
  EXPECT_EQ(open("00000002.rt", &result), "O12");
  std::string out = read(12, "tn", 1);
  // The scale is 5 / 32000 = 0.00015625, shown as the nearest float.
  EXPECT_NE(out.find("channel T1 default 1.00000 0.00015624999650754035 64\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" 2e-06 1 1 64\n"), std::string::npos) << out;
  EXPECT_NE(out.find("steps 1 end 40"), std::string::npos) << out;
}

TEST_F(StreamFileTest, LaterValuesBeyondTheFirstScaleAreHeldAtTheEnds) {
  channel(emul_rt, 0, "U1", 11);
  emul_rt.pointstodisc = 4;
  pass(unit({1}));
  pass(unit({320, -320}));
  emptyPasses(1);
  int result = -1;
  EXPECT_EQ(open("00000000.rt", &result), "N");
  // The scale of 0.01 was fixed by the first samples, so 400 and -400 would become 40000 and
  // -40000. They are held at 32767 and -32768, the ends of a 16-bit value.
  pass(unit({400, -400}, 2));
  EXPECT_EQ(open("00000000.rt", &result), "O10");
  EXPECT_NE(read(10, "osc", 1).find("samples 0 32000 -32768 -32768 32767\n"), std::string::npos);
}

TEST_F(StreamFileTest, AFileThatCannotBeMadeFailsTheOpen) {
  channel(emul_rt, 0, "U1", 11);
  emul_rt.pointstodisc = 4;
  // The probe shows that temporary files can be made at all, so the failure below comes from the
  // blocked name.
  FILE *probe = PQtmpfile("probe");
  ASSERT_TRUE(probe);
  std::fclose(probe);
  // A directory under the stream file's own name keeps a file from being created there.
  std::filesystem::create_directory(std::string(PQtmpDirectory()) + "/onl_osc.tmp");
  int result = -1;
  EXPECT_EQ(open("00000000.rt", &result), "N");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(emul_tab[10].open, 0);
  // The file is tried before the recorder is asked, so a failed open costs no connection.
  EXPECT_EQ(recorder_->connectionCount(), 0);
}

TEST_F(StreamFileTest, AfterAPassWithoutSamplesTheNextOpenStartsAfresh) {
  channel(emul_rt, 0, "U1", 11);
  emul_rt.pointstodisc = 2;
  pass(unit({1}));
  emptyPasses(1);
  int result = -1;
  EXPECT_EQ(open("00000000.rt", &result), "O10");  // nothing read: no file
  EXPECT_EQ(emul_tab[10].file, nullptr);
  // Nothing was kept from the empty open, so this one begins with the newest-sample pass again,
  // unlike the resumed stream in the two-pass test.
  pass(unit({1}));
  pass(unit({64, 32}));
  EXPECT_EQ(open("00000000.rt", &result), "O10");
  std::string out = read(10, "osc", 1);
  // 64 / 32000 = 0.002: the scale comes from the new samples.
  EXPECT_NE(out.find("channel U1 default 1.00000 0.0020000000949949026 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("steps 2 end 00"), std::string::npos) << out;
}

}  // namespace
