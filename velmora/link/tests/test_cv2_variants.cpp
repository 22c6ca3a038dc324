// The exchange's variants against the fake recorder: the upload through a
// data port, the split send and read, and the streamed reply.
#include "cv2_fixture.h"
#include "cvi_clock.h"

namespace {

// Drives the upload, the split exchange and the streamed reply against recorders that play a
// scripted answer, then compares return values, received bytes and popups. The answer has to be
// scripted before the exchange starts. Large payloads come from pattern, whose i / 251 term keeps
// the bytes from repeating every 256: byte 0 is 0 and byte 256 is 1, so a lost or swapped piece
// shows up.
std::string pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; i++) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

}  // namespace

TEST_F(Cv2Test, UploadArrivesWholeOnTheDataPort) {
  FakeRecorder data;
  data.script(answer({}));
  const std::string file = pattern(45000);
  writeFile(this->file("firmware.bin"), file);
  FakeAnswer reply = answer({"<ok/>"});
  // Holds the reply back until the data port has been reached, so the upload cannot be skipped by
  // an early answer.
  reply.before = [&data] { data.waitForConnections(1); };
  recorder_->script(reply);
  char *b = block("<update/>", 1000);
  // 6 is the five characters of <ok/> plus the NUL.
  EXPECT_EQ(update_cv2("127.0.0.1", recorder_->port(), &b, 9, 1000, data.port(), this->file("firmware.bin").c_str()), 6);
  EXPECT_EQ(std::string(b), "<ok/>");
  std::free(b);
  ASSERT_TRUE(data.waitForConnections(1));
  EXPECT_EQ(data.connections()[0].request, file);
  EXPECT_TRUE(data.connections()[0].endOfRequest);
  EXPECT_EQ(recorder_->connections()[0].request, "<update/>");
  std::vector<int> steps;
  for (const auto &s : Cv2_ProgressSteps()) {
    EXPECT_EQ(s.title, "Transfer");
    steps.push_back(s.percent);
  }
  // The figures fit pieces of 20000 bytes with the fraction cut off: 20000 of 45000 is 44.4
  // percent, 40000 is 88.8.
  EXPECT_EQ(steps, (std::vector<int>{44, 88, 100}));
  EXPECT_TRUE(cvi_test_popups().empty());
}

TEST_F(Cv2Test, UploadWithoutDataPortStillReturnsTheReply) {
  writeFile(file("firmware.bin"), "abc");
  recorder_->script(answer({"<ok/>"}));
  char *b = block("<update/>", 1000);
  double before = cvi_clock_now();
  EXPECT_EQ(update_cv2("127.0.0.1", recorder_->port(), &b, 9, 1000, closed_loopback_port(),
                       file("firmware.bin").c_str()),
            6);
  // Giving up on the data port costs 3 seconds on the run-time's clock; the reply is still fetched
  // afterwards.
  EXPECT_DOUBLE_EQ(cvi_clock_now() - before, 3.0);
  EXPECT_EQ(std::string(b), "<ok/>");
  EXPECT_EQ(popupTexts(), std::vector<std::string>{"TCP/IP communication: Unable to connect to data port"});
  cvi_test_clear_popups();

  EXPECT_EQ(update_cv2("127.0.0.1", recorder_->port(), &b, 9, 1000, closed_loopback_port(),
                       file("missing.bin").c_str()),
            -2);
  EXPECT_EQ(popupTexts(), std::vector<std::string>{"TCP/IP communication: Unable to open file"});
  std::free(b);
  // The one connection belongs to the first upload, so the file must be opened before the recorder
  // is contacted.
  EXPECT_EQ(recorder_->connectionCount(), 1) << "a missing file made a connection";
}

TEST_F(Cv2Test, SplitExchange) {
  // A value that no call returns here, to show that a failed send resets the handle to 0.
  int handle = -5;
  EXPECT_EQ(send_to_cv2("127.0.0.1", closed_loopback_port(), "<q/>", 4, 0, &handle), 0);
  EXPECT_EQ(handle, 0);
  EXPECT_TRUE(cvi_test_popups().empty());
  EXPECT_EQ(read_from_cv2(0, nullptr, 0), 0);

  FakeAnswer pieces = answer({"<reply>", "<a/>", "</reply>"});
  pieces.pauseSeconds = 0.02;
  recorder_->script(pieces);
  ASSERT_EQ(send_to_cv2("127.0.0.1", recorder_->port(), "<q/>", 4, 0, &handle), 1);
  ASSERT_NE(handle, 0);
  // Filled with a visible character, so the string comparison below holds only if the read writes
  // the closing NUL.
  std::string buffer(200000, 'z');
  EXPECT_EQ(read_from_cv2(handle, buffer.data(), 200000), 20);
  EXPECT_EQ(std::string(buffer.c_str()), "<reply><a/></reply>");
  EXPECT_EQ(recorder_->connections()[0].request, "<q/>");

  recorder_->script(answer({std::string(40000, 'x')}));
  ASSERT_EQ(send_to_cv2("127.0.0.1", recorder_->port(), "<q/>", 4, 0, &handle), 1);
  EXPECT_EQ(read_from_cv2(handle, buffer.data(), 100000), -2);
  EXPECT_EQ(popupTexts(), std::vector<std::string>{"TCP/IP communication: Socket exception"});
}

TEST_F(Cv2Test, StreamedReplyReassembles) {
  const std::string reply = pattern(200000);
  FakeAnswer a = answer({reply.substr(0, 70000), reply.substr(70000, 70000), reply.substr(140000)});
  a.pauseSeconds = 0.01;
  recorder_->script(a);
  char *b = block("<q/>", 50000);
  int n = talk_to_cv2_stream_init("127.0.0.1", recorder_->port(), &b, 4, 50000, 30000);
  ASSERT_GE(n, 30000);
  std::string got(b, static_cast<size_t>(n));
  std::free(b);
  EXPECT_NE(Stream, 0);
  std::string piece(50000, '\0');
  // The bound only keeps a stream that never ends from hanging the test; at 30000 bytes a read,
  // the remaining 170000 need six rounds.
  for (int round = 0; round < 20 && Stream; round++) {
    int m = talk_to_cv2_stream_read(piece.data(), 50000, 30000);
    ASSERT_GE(m, 0);
    got.append(piece.data(), static_cast<size_t>(m));
  }
  EXPECT_EQ(Stream, 0);
  EXPECT_EQ(got, reply);
  EXPECT_EQ(talk_to_cv2_stream_read(piece.data(), 50000, 30000), 0);
}
