// The online data reader against the scripted fake recorder: the XML
// exchange (one get_data set) and the binary exchange (get_binary_data
// passes, each answered with a port a second fake serves the units on).
// Units are written field by field in network byte order here, apart from
// the recorder's code.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "commands/online_data.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "link/tests/cv2_fixture.h"

namespace {

// Output arrays are filled with this sentinel before a call, so a slot that still holds it was not
// written. It must stay different from every value the scripted samples carry, and since -77 is
// exact in a double, the checks can compare with plain equality.
const double kUntouched = -77.0;

// The shifts run 24, 16, 8, 0, so the highest byte goes first whatever the byte order of the host:
// 0x01020304 becomes the bytes 01 02 03 04.
std::string be32(uint32_t v) {
  std::string s(4, '\0');
  for (int b = 0; b < 4; b++) s[b] = static_cast<char>((v >> (24 - 8 * b)) & 0xff);
  return s;
}

// The bits are copied with memcpy, which avoids an aliasing cast, and then sent as two words with
// the high one first. For 1.0 that gives 3F F0 followed by six zero bytes.
std::string be_double(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return be32(static_cast<uint32_t>(bits >> 32)) + be32(static_cast<uint32_t>(bits));
}

// A unit with status 0 and the samples' values; sample k has seconds
// 100 + k, nanoseconds 250000000 and status k + 1.
std::string unit(const std::vector<double> &values) {
  // The header is six 32-bit words, 24 bytes, with the status first and the sample count third.
  // Each sample adds 20 bytes (8 for the value, 4 each for seconds, nanoseconds and status), so a
  // unit of 10 samples is 24 + 200 = 224 bytes long.
  std::string s = be32(0) + be32(0) + be32(static_cast<uint32_t>(values.size())) + be32(0) + be32(100) + be32(0);
  for (size_t k = 0; k < values.size(); k++)
    s += be_double(values[k]) + be32(static_cast<uint32_t>(100 + k)) + be32(250000000) + be32(static_cast<uint32_t>(k + 1));
  return s;
}

// A failed unit is the status word alone, four bytes with no count and no samples. The next
// handle's unit follows directly, so a reader that expected a full header here would lose its
// place in the stream.
std::string failed_unit(int32_t status) { return be32(static_cast<uint32_t>(status)); }

// count values first, first + 1 ...
std::vector<double> run(double first, int count) {
  std::vector<double> v;
  for (int k = 0; k < count; k++) v.push_back(first + k);
  return v;
}

std::string count_of(const std::string &request) {
  // Moving the position on by one after each hit keeps find from returning the same tag forever.
  // The blank in the search text limits the count to opening tags with attributes, so closing tags
  // are left out.
  size_t n = 0, at = 0;
  while ((at = request.find("<data ", at)) != std::string::npos) n++, at++;
  return std::to_string(n);
}

// Two fakes work together here: recorder_ answers the commands, and data_ serves the unit streams
// of the binary exchange. Replies are queued before the call under test, in the order in which the
// reader will ask for them.
class OnlineDataTest : public Cv2Test {
 protected:
  void SetUp() override {
    Cv2Test::SetUp();
    data_ = std::make_unique<FakeRecorder>();
    // The port is written into each scripted binary reply, so a fake that could not listen has to
    // stop the test here; a fatal failure in SetUp keeps the test body from running.
    ASSERT_GT(data_->port(), 0);
  }
  void TearDown() override {
    // The progress handles are globals and outlive a test. Left set, they would point the next
    // binary read at a dialog that has already been discarded.
    TrgOnlineProgressHandle = 0;
    TnOnlineProgressHandle = 0;
    data_.reset();
    Cv2Test::TearDown();
  }
  static std::string result(const std::string &type, const std::string &inner) {
    return "<?xml version=\"1.0\"?><command_set_result><command type=\"" + type + "\"><result>" + inner +
           "</result></command></command_set_result>";
  }
  // One binary pass: the port reply, then the stream on the data port.
  void pass(const std::string &stream) {
    // The command reply names the port of data_, which sends the reader there for the units. One
    // call queues exactly one pass, so a read that needs three passes needs three calls
    // beforehand.
    recorder_->script(answer({result("get_binary_data", "<success/><port>" + std::to_string(data_->port()) + "</port>")}));
    FakeAnswer a;
    a.pieces = {stream};
    a.readRequest = false;  // the reader sends nothing and keeps its side open
    data_->script(a);
  }
  // An index past the last connection gives an empty string instead of reading outside the vector.
  // Checks that look for a text then fail normally, but a check that a text is absent would pass,
  // so it needs a positive check beside it.
  std::string request(int n) {
    auto c = recorder_->connections();
    return n < static_cast<int>(c.size()) ? c[n].request : std::string();
  }
  // Only connections to the command port count here. Those to the data port are counted by data_
  // itself, so this number equals the passes asked for.
  int commandCount() { return recorder_->connectionCount(); }
  std::unique_ptr<FakeRecorder> data_;
};

// ---- shared checks and the XML exchange

TEST_F(OnlineDataTest, ArgumentErrorsSendNothing) {
  // Handle lists end with a 0, which is appended after the fill. The two vectors therefore hold
  // 100 and 101 real handles, one on each side of the limit.
  std::vector<int> hundred(100, 7), hundredOne(101, 7);
  hundred.push_back(0);
  hundredOne.push_back(0);
  const int empty[] = {0};
  const int one[] = {5, 0};
  // There is room for 101 handles of 2 samples, so even a call that wrongly accepted the longer
  // list would stay inside the buffer.
  std::vector<double> values(101 * 2);
  struct Case {
    const char *host;
    const int *handles;
    int samples;
    double *values;
    int expected;
  } cases[] = {
      {"127.0.0.1", hundredOne.data(), 2, values.data(), -1},
      {"127.0.0.1", empty, 2, values.data(), -1},
      {"127.0.0.1", nullptr, 2, values.data(), -1},
      {"127.0.0.1", one, 0, values.data(), -1},
      {"127.0.0.1", one, 2, nullptr, -1},
      {"", one, 2, values.data(), -1},
      {nullptr, one, 2, values.data(), -1},
  };
  for (int binary = 0; binary <= 1; binary++)
    for (const Case &c : cases)
      // The binary exchange takes a count of 0 as "what comes", up to the
      // chunk size: only a chunk of 0 as well leaves it nothing to ask.
      EXPECT_EQ(kxp_util_get_data(c.host, 1, c.samples, binary && c.samples ? 4 : 0, 0, 0, c.handles, c.values,
                                  nullptr, nullptr, binary),
                c.expected);
  // The seven cases run in both exchanges, and none of the 14 calls may have opened a connection:
  // the arguments are checked before anything is sent.
  EXPECT_EQ(commandCount(), 0);
  // Exactly 100 handles are read.
  recorder_->script(answer({result("get_data", "")}));
  // The result is the requested sample count, 2, although the reply holds no data for any handle.
  // Ids count from 0, so the hundredth handle is sent as id 99.
  EXPECT_EQ(kxp_util_get_data("127.0.0.1", 1, 2, 0, 0, 0, hundred.data(), values.data(), nullptr, nullptr, 0), 2);
  EXPECT_EQ(count_of(request(0)), "100");
  EXPECT_NE(request(0).find("<data id=\"99\">"), std::string::npos);
}

TEST_F(OnlineDataTest, TheTimeIsSplitAndSentForEveryAccessMethod) {
  const int handles[] = {5, 0};
  double values[1];
  // Each call makes one connection, so the method number is also the index of its request.
  // Starting the loop at another method would break that match.
  for (int method = 0; method <= 3; method++) {
    recorder_->script(answer({result("get_data", "")}));
    EXPECT_EQ(kxp_util_get_data("127.0.0.1", method, 1, 0, 1234.5, 0, handles, values, nullptr, nullptr, 0), 1);
    std::string sent = request(method);
    EXPECT_NE(sent.find("<description>CorvanP1: read online data</description>"), std::string::npos);
    EXPECT_NE(sent.find("type=\"get_data\""), std::string::npos);
    EXPECT_NE(sent.find("<description>Read Data</description>"), std::string::npos);
    EXPECT_EQ(sent.find("<user"), std::string::npos);
    EXPECT_NE(sent.find("<capability_handle>5</capability_handle>"), std::string::npos);
    EXPECT_NE(sent.find("<access_method>" + std::to_string(method) + "</access_method>"), std::string::npos);
    EXPECT_NE(sent.find("<seconds>1234</seconds>"), std::string::npos) << sent;
    EXPECT_NE(sent.find("<nanoseconds>500000000</nanoseconds>"), std::string::npos);
  }
  unsigned s, ns;
  // 4294967295 is the largest value 32 unsigned bits can hold, so a conversion through a signed
  // int would fail here. The fraction .75 is exact in binary and gives exactly 750000000
  // nanoseconds.
  online_split_time(4294967295.75, &s, &ns);
  EXPECT_EQ(s, 4294967295u);
  EXPECT_EQ(ns, 750000000u);
}

std::string xml_sample(double value, unsigned seconds, unsigned nanoseconds, unsigned status) {
  char text[300];
  // Seventeen significant digits bring a double back unchanged when it is parsed, which the
  // equality checks on values rely on. The fixed text and the longest possible numbers stay well
  // below the 300 characters.
  std::snprintf(text, sizeof text,
                "<sample><value>%.17g</value><timestamp><seconds>%u</seconds><nanoseconds>%u</nanoseconds>"
                "</timestamp><status>%u</status></sample>",
                value, seconds, nanoseconds, status);
  return text;
}

// Sample k gets the value first + k, the time 100 + k + 0.5 seconds and the status 40 + k, so each
// output column can be checked from its index alone.
std::string xml_samples(double first, int count) {
  std::string s = "<samples count=\"" + std::to_string(count) + "\">";
  for (int k = 0; k < count; k++) s += xml_sample(first + k, 100 + k, 500000000, 40 + k);
  return s + "</samples>";
}

TEST_F(OnlineDataTest, XmlRepliesFillRowsByHandleAndKeepWhatTheyDoNotName) {
  // Handle 0: 4 of 10 samples; handle 1: a failure; handle 2: 12 samples for
  // S = 10 (the surplus is ignored; the guard after the rows stays).
  const int handles[] = {11, 12, 13, 0};
  // Rows are 10 apart: handle 0 owns 0 to 9, handle 1 owns 10 to 19 and handle 2 owns 20 to 29.
  // The last ten entries belong to no handle and act as the guard.
  std::vector<double> values(40, kUntouched), times(40, kUntouched);
  std::vector<int> status(40, -5);
  recorder_->script(answer({result("get_data", "<data id=\"0\"><success/>" + xml_samples(0, 4) +
                                                   "</data><data id=\"1\"><failure>capability busy</failure></data>"
                                                   "<data id=\"2\"><success/>" +
                                                   xml_samples(200, 12) + "</data>")}));
  // The 3600 is an offset in seconds added to each time, so the first sample becomes 100 + 0.5 +
  // 3600 = 3700.5. The result stays 10 even though one handle failed and another came up short.
  EXPECT_EQ(kxp_util_get_data("127.0.0.1", 1, 10, 0, 0, 3600, handles, values.data(), times.data(), status.data(), 0),
            10);
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(values[k], k);
    EXPECT_EQ(status[k], 40 + k);
    EXPECT_DOUBLE_EQ(times[k], 100 + k + 0.5 + 3600);
  }
  EXPECT_DOUBLE_EQ(times[0], 3700.5);
  // This range covers the missing end of row 0 and the whole of row 1, whose handle failed.
  for (int k = 4; k < 20; k++) EXPECT_EQ(values[k], kUntouched) << k;
  for (int k = 0; k < 10; k++) EXPECT_EQ(values[20 + k], 200 + k);
  // The two surplus samples of handle 2 would land at 30 and 31 if they were not dropped.
  for (int k = 30; k < 40; k++) {
    EXPECT_EQ(values[k], kUntouched) << k;
    EXPECT_EQ(times[k], kUntouched);
    EXPECT_EQ(status[k], -5);
  }
  EXPECT_EQ(popupTexts(), std::vector<std::string>({"Device returned: capability busy"}));
}

TEST_F(OnlineDataTest, XmlTimesAloneAndReplyWithoutAnswerForAHandle) {
  const int handles[] = {11, 12, 0};
  std::vector<double> times(4, kUntouched);
  recorder_->script(answer({result("get_data", "<data id=\"0\"><success/>" + xml_samples(0, 2) + "</data>")}));
  // Each output array is optional as long as one is given; here only the times are wanted. The
  // second handle has no answer, which raises a popup and leaves its row alone but does not change
  // the result.
  EXPECT_EQ(kxp_util_get_data("127.0.0.1", 1, 2, 0, 0, 0, handles, nullptr, times.data(), nullptr, 0), 2);
  EXPECT_DOUBLE_EQ(times[0], 100.5);
  EXPECT_DOUBLE_EQ(times[1], 101.5);
  EXPECT_EQ(times[2], kUntouched);
  EXPECT_EQ(popupTexts(), std::vector<std::string>({"Device failure: Unable to get failure information"}));
  // A failed exchange gives -1.
  WriteAppIniFile_Integer("PROGRAM", "RecorderPort", closed_loopback_port());
  EXPECT_EQ(kxp_util_get_data("127.0.0.1", 1, 2, 0, 0, 0, handles, nullptr, times.data(), nullptr, 0), -1);
}

// ---- the binary exchange

TEST_F(OnlineDataTest, BinaryPassesAskWhatIsMissingAndContinueWithMethod3) {
  const int handles[] = {11, 12, 13, 0};
  std::vector<double> values(31, kUntouched), times(30);
  std::vector<int> status(30);
  for (int p = 0; p < 3; p++) {
    int n = p < 2 ? 4 : 2;
    // All handles of a pass share one stream, in the order of the request. With 10 samples in
    // chunks of 4 the passes bring 4, 4 and 2, so handle 11 receives 0 to 3, then 4 to 7, then 8
    // and 9.
    pass(unit(run(4 * p, n)) + unit(run(100 + 4 * p, n)) + unit(run(200 + 4 * p, n)));
  }
  EXPECT_EQ(kxp_util_get_data("127.0.0.1", 0, 10, 4, 1234.5, 0, handles, values.data(), times.data(), status.data(), 1),
            10);
  ASSERT_EQ(commandCount(), 3);
  for (int p = 0; p < 3; p++) {
    std::string sent = request(p);
    EXPECT_NE(sent.find("type=\"get_binary_data\""), std::string::npos);
    EXPECT_EQ(count_of(sent), "3");
    for (int id = 0; id < 3; id++) EXPECT_NE(sent.find("<data id=\"" + std::to_string(id) + "\">"), std::string::npos);
    EXPECT_NE(sent.find(p < 2 ? "<samples_count>4</samples_count>" : "<samples_count>2</samples_count>"),
              std::string::npos);
    // Only the first pass carries the caller's method and start time. The later ones use method 3
    // with a time of zero to go on where the last pass stopped; repeating the start time would ask
    // for the same samples again.
    EXPECT_NE(sent.find(p == 0 ? "<access_method>0</access_method>" : "<access_method>3</access_method>"),
              std::string::npos);
    EXPECT_NE(sent.find(p == 0 ? "<seconds>1234</seconds>" : "<seconds>0</seconds>"), std::string::npos);
    EXPECT_NE(sent.find(p == 0 ? "<nanoseconds>500000000</nanoseconds>" : "<nanoseconds>0</nanoseconds>"),
              std::string::npos);
  }
  for (int k = 0; k < 10; k++) {
    EXPECT_EQ(values[k], k);
    EXPECT_EQ(values[10 + k], 100 + k);
    EXPECT_EQ(values[20 + k], 200 + k);
  }
  EXPECT_EQ(values[30], kUntouched);
  EXPECT_DOUBLE_EQ(times[4], 100.25);  // first sample of pass 2
  // Index 5 is the second sample of the second pass, and statuses start again at 1 in each unit,
  // hence 2.
  EXPECT_EQ(status[5], 2);
}

TEST_F(OnlineDataTest, AFailedUnitIsAskedAgainWithIdZero) {
  const int handles[] = {11, 12, 13, 0};
  std::vector<double> values(31, kUntouched);
  // The failure sits between two good units, so the third row is right only if the reader carries
  // on after the failed one.
  pass(unit(run(0, 10)) + failed_unit(-9) + unit(run(200, 10)));
  pass(unit(run(100, 10)));
  EXPECT_EQ(kxp_util_get_data("127.0.0.1", 1, 10, 65536, 0, 0, handles, values.data(), nullptr, nullptr, 1), 10);
  ASSERT_EQ(commandCount(), 2);
  std::string second = request(1);
  EXPECT_EQ(count_of(second), "1");
  // The id is the position within this request, not within the caller's list. The reader has to
  // remember that id 0 now means the second handle and store its samples in row 1, from index 10
  // on.
  EXPECT_NE(second.find("<data id=\"0\">"), std::string::npos);
  EXPECT_NE(second.find("<capability_handle>12</capability_handle>"), std::string::npos);
  EXPECT_NE(second.find("<samples_count>10</samples_count>"), std::string::npos);
  for (int k = 0; k < 30; k++) EXPECT_EQ(values[k], 100 * (k / 10) + k % 10) << k;
  EXPECT_EQ(values[30], kUntouched);
}

TEST_F(OnlineDataTest, TheValueBytesAreBigEndianDoubles) {
  const int handles[] = {11, 0};
  double value = 0;
  // The bytes are spelled out instead of built with be_double, so a mistake in that helper cannot
  // cancel out the same mistake in the reader.
  const unsigned char pi[] = {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18};
  std::string stream = be32(0) + be32(0) + be32(1) + be32(0) + be32(0) + be32(0) +
                       std::string(reinterpret_cast<const char *>(pi), 8) + be32(1) + be32(2) + be32(3);
  pass(stream);
  EXPECT_EQ(kxp_util_get_data("127.0.0.1", 2, 1, 2048, 55.5, 0, handles, &value, nullptr, nullptr, 1), 1);
  EXPECT_EQ(value, 3.141592653589793);
  // T = 1 with method 2 sends the time as 0.
  EXPECT_NE(request(0).find("<seconds>0</seconds>"), std::string::npos);
  EXPECT_NE(request(0).find("<nanoseconds>0</nanoseconds>"), std::string::npos);
}

TEST_F(OnlineDataTest, ProgressFollowsTheFirstHandle) {
  int dialog = CreateProgressDialog("Online", "", 0, VAL_NO_INNER_MARKERS, "");
  ASSERT_GT(dialog, 0);
  void *raw = nullptr;
  GetPanelAttribute(dialog, ATTR_CALLBACK_DATA, &raw);
  int indicator = static_cast<ProgressDialogData *>(raw)->indicator;
  // A value set by hand shows whether the dialog was touched: a read that updated it would replace
  // the 3.
  SetCtrlVal(dialog, indicator, 3.0);
  const int handles[] = {11, 0};
  std::vector<double> values(20);
  // T = 1: the dialog is not touched.
  TnOnlineProgressHandle = dialog;
  pass(unit(run(0, 1)));
  EXPECT_EQ(kxp_util_get_data("127.0.0.1", 2, 1, 2048, 0, 0, handles, values.data(), nullptr, nullptr, 1), 1);
  double shown = 0;
  GetCtrlVal(dialog, indicator, &shown);
  EXPECT_EQ(shown, 3.0);
  // T = 20, the first pass leaves the handle at 5: 25 %.
  TrgOnlineProgressHandle = dialog;
  TnOnlineProgressHandle = 0;
  // The unit is shorter than the 20 samples asked for but still counts: 5 of 20 gives 25 percent.
  // The failed passes that follow add nothing, so the indicator keeps that value when the call
  // ends with -1.
  pass(unit(run(0, 5)));
  for (int p = 0; p < 5; p++) pass(failed_unit(-9));
  EXPECT_EQ(kxp_util_get_data("127.0.0.1", 1, 20, 2048, 0, 0, handles, values.data(), nullptr, nullptr, 1), -1);
  GetCtrlVal(dialog, indicator, &shown);
  EXPECT_EQ(shown, 25.0);
  DiscardProgressDialog(dialog);
}

TEST_F(OnlineDataTest, AReplyWithoutPortEndsWithoutSecondConnection) {
  const int handles[] = {11, 0};
  double value = kUntouched;
  // A missing port, an empty one and a zero are treated alike: -1 without a popup. Only the
  // failure reply further down shows a text, which is why a single popup is expected.
  for (const char *inner : {"<success/>", "<success/><port></port>", "<success/><port>0</port>"}) {
    recorder_->script(answer({result("get_binary_data", inner)}));
    EXPECT_EQ(kxp_util_get_data("127.0.0.1", 1, 1, 4, 0, 0, handles, &value, nullptr, nullptr, 1), -1) << inner;
  }
  recorder_->script(answer({result("get_binary_data", "<failure>no such handle</failure>")}));
  EXPECT_EQ(kxp_util_get_data("127.0.0.1", 1, 1, 4, 0, 0, handles, &value, nullptr, nullptr, 1), -1);
  EXPECT_EQ(popupTexts(), std::vector<std::string>({"Device returned: no such handle"}));
  EXPECT_EQ(data_->connectionCount(), 0);
  EXPECT_EQ(value, kUntouched);
}

TEST_F(OnlineDataTest, WithoutAFixedCountTheResultIsWhatCame) {
  const int handles[] = {11, 0};
  std::vector<double> values(100, kUntouched);
  pass(unit(run(0, 37)));
  // With a sample count of 0 the chunk size, 100, is what gets requested. The 37 samples that come
  // are the result, and the 63 missing ones are not asked for again.
  EXPECT_EQ(kxp_util_get_data("127.0.0.1", 2, 0, 100, 0, 0, handles, values.data(), nullptr, nullptr, 1), 37);
  EXPECT_EQ(commandCount(), 1);
  EXPECT_NE(request(0).find("<samples_count>100</samples_count>"), std::string::npos);
  EXPECT_EQ(values[36], 36);
  EXPECT_EQ(values[37], kUntouched);
  // Two handles: the chunk stays the row stride.
  const int two[] = {11, 12, 0};
  std::vector<double> rows(200, kUntouched);
  // The handles return 30 and 20 samples, so the second lags by 10. One more pass with a single
  // unit brings 520 to 529 and evens them out at 30, the result.
  pass(unit(run(0, 30)) + unit(run(500, 20)));
  pass(unit(run(520, 10)));
  EXPECT_EQ(kxp_util_get_data("127.0.0.1", 2, 0, 100, 0, 0, two, rows.data(), nullptr, nullptr, 1), 30);
  EXPECT_EQ(rows[100], 500);
  EXPECT_EQ(rows[129], 529);
  EXPECT_EQ(rows[130], kUntouched);
}

TEST_F(OnlineDataTest, MalformedStreamsAreCutAndTheRestAskedAgain) {
  const int handles[] = {11, 12, 0};
  // The count claims one sample more than was asked for. If the eleventh were stored, it would
  // land at index 10 + 10 = 20, the guard entry.
  std::string tooMany = be32(0) + be32(0) + be32(11) + be32(0) + be32(0) + be32(0);
  for (int k = 0; k < 11; k++) tooMany += be_double(900) + be32(0) + be32(0) + be32(0);
  // Read as a signed number this count is -1; taken as unsigned it would be over four billion
  // samples.
  std::string negative = be32(0) + be32(0) + be32(0xffffffff) + be32(0) + be32(0) + be32(0);
  std::string full = unit(run(100, 10));
  struct Case {
    const char *name;
    std::string second;  // what follows handle 0's good unit
  } cases[] = {
      {"n = 11 of 10", tooMany},
      {"n = -1", negative},
      {"cut after 30 bytes", full.substr(0, 30)},
      {"3 bytes short", full.substr(0, full.size() - 3)},
  };
  for (const Case &c : cases) {
    std::vector<double> values(21, kUntouched);
    std::vector<double> times(21, kUntouched);
    std::vector<int> status(21, -5);
    // The connection list keeps growing over the cases, so this is the index of the case's first
    // pass, and before + 1 is that of its retry.
    const int before = commandCount();
    pass(unit(run(0, 10)) + c.second);
    pass(unit(run(100, 10)));
    EXPECT_EQ(kxp_util_get_data("127.0.0.1", 1, 10, 2048, 0, 0, handles, values.data(), times.data(), status.data(), 1),
              10)
        << c.name;
    EXPECT_EQ(commandCount() - before, 2) << c.name;
    std::string again = request(before + 1);
    EXPECT_EQ(count_of(again), "1") << c.name;
    EXPECT_NE(again.find("<capability_handle>12</capability_handle>"), std::string::npos) << c.name;
    for (int k = 0; k < 20; k++) EXPECT_EQ(values[k], 100 * (k / 10) + k % 10) << c.name << " " << k;
    EXPECT_EQ(values[20], kUntouched) << c.name;
    EXPECT_EQ(times[20], kUntouched) << c.name;
    EXPECT_EQ(status[20], -5) << c.name;
  }
}

TEST_F(OnlineDataTest, AStatusThatStaysNonZeroEndsAfterFivePasses) {
  const int handles[] = {11, 0};
  double values[4];
  // One more pass is queued than the reader may use, so the call ends because of its limit and not
  // for want of an answer.
  for (int p = 0; p < 6; p++) pass(failed_unit(-9));
  EXPECT_EQ(kxp_util_get_data("127.0.0.1", 1, 4, 2048, 0, 0, handles, values, nullptr, nullptr, 1), -1);
  EXPECT_EQ(commandCount(), 5);
  // A data port that closes without sending ends the call at once.
  pass("");
  EXPECT_EQ(kxp_util_get_data("127.0.0.1", 1, 4, 2048, 0, 0, handles, values, nullptr, nullptr, 1), -1);
}

}  // namespace
