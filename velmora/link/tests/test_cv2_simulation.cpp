// Simulated exchanges (UseLocalHost): replies from tcpip/TestRep below the
// program folder, named after the request's command type; and xml_log.
#include <filesystem>

#include "cv2_fixture.h"
#include "link/link_logs.h"
#include "link/netbios_client.h"
#include "xml/xml_formatter.h"

namespace {

// Runs exchanges that are answered from reply files, so the recorder's socket stays unused, and
// finally checks the XML log. The fixture creates the reply folder and sets the global
// UseLocalHost, which has to be cleared again or it would carry over into tests that need the
// socket. A test first puts a reply file in place, then sends a request through simulate, the
// streamed calls or the split send and read, and compares the bytes that come back. The reply file
// has to exist before the request goes out.
class SimulationTest : public Cv2Test {
 protected:
  void SetUp() override {
    Cv2Test::SetUp();
    std::filesystem::create_directories(file("tcpip/TestRep"));
    UseLocalHost = 1;
  }
  void TearDown() override {
    UseLocalHost = 0;
    Cv2Test::TearDown();
  }
  void writeReply(const std::string &name, const std::string &text) { writeFile(file("tcpip/TestRep/" + name), text); }
  // The block is passed by address and freed through the same variable, so b must still point to
  // the heap after the call. *got takes one byte more than the returned count, which lets a test
  // check the closing NUL: <status/> returns 9 and gives a string of 10. A result of zero or below
  // gives an empty string.
  int simulate(const std::string &request, std::string *got, size_t size = 1000) {
    char *b = block(request, size);
    int n = talk_to_cv2("127.0.0.1", Cv2_RecorderPort(), &b, static_cast<int>(request.size()), static_cast<int>(size));
    *got = std::string(b, n > 0 ? static_cast<size_t>(n) + 1 : 0);
    std::free(b);
    return n;
  }
};

// The second command has a different type, so an answer from get_status_reply.xml proves that the
// first command decides the file name.
const char kStatusRequest[] = "<?xml version=\"1.0\"?>\n<command_set><command type=\"get_status\"/><command type=\"x\"/></command_set>";

TEST_F(SimulationTest, RepliesComeFromTheFileOfTheCommandType) {
  writeReply("get_status_reply.xml", "<status/>");
  writeReply("reply.xml", "<plain/>");
  std::string got;
  EXPECT_EQ(simulate(kStatusRequest, &got), 9);
  EXPECT_EQ(got, std::string("<status/>\0", 10));
  // A command without a type falls back to reply.xml, and so does a request that is not XML at
  // all.
  EXPECT_EQ(simulate("<command_set><command/></command_set>", &got), 8);
  EXPECT_EQ(got, std::string("<plain/>\0", 9));
  EXPECT_EQ(simulate("not xml", &got), 8);
  EXPECT_EQ(recorder_->connectionCount(), 0);
  const std::string longReply(300, 'r');
  writeReply("get_status_reply.xml", longReply);
  std::string cut;
  EXPECT_EQ(simulate(kStatusRequest, &cut, 200), 199);  // block size - 1 and a NUL
  EXPECT_EQ(cut, longReply.substr(0, 199) + std::string(1, '\0'));
}

TEST_F(SimulationTest, AMissingReplyIsZeroAndThreeLinesOnTheErrorStream) {
  testing::internal::CaptureStderr();
  std::string got;
  EXPECT_EQ(simulate(kStatusRequest, &got), 0);
  std::string err = testing::internal::GetCapturedStderr();
  const std::string bang = "\n" + std::string(50, '!');
  EXPECT_EQ(err, bang + "\nTesting reply " + file("tcpip/TestRep/get_status_reply.xml") + " not found." + bang);
  // The missing file is reported on the error stream alone; no dialog may hold up a simulated run.
  EXPECT_TRUE(popupTexts().empty());
}

TEST_F(SimulationTest, TracedAsSimulated) {
  const char *args[] = {"velmora", "/tracecomm"};
  StoreCommandLineParameters(2, args);
  writeReply("get_status_reply.xml", "<status/>");
  std::string got;
  simulate(kStatusRequest, &got);
  // No reply file exists for the type "none", which yields the third record checked below. The
  // capture only keeps the error lines out of the test output.
  testing::internal::CaptureStderr();
  simulate("<command_set><command type=\"none\"/></command_set>", &got);
  testing::internal::GetCapturedStderr();
  std::string trace = readFile(file("trace_comm.xml"));
  EXPECT_NE(trace.find("<!-- *** Simulated send complete. *** -->"), std::string::npos) << trace;
  EXPECT_NE(trace.find("<!-- *** Simulated receive complete. *** -->"), std::string::npos) << trace;
  EXPECT_NE(trace.find("<!-- Testing reply not found. -->"), std::string::npos) << trace;
}

TEST_F(SimulationTest, StreamKeepsTheFileOpenAfterItsFirstPiece) {
  std::string content(100000, 'x');
  // Every 1000th byte gets a letter that moves on from a to z, so a piece that is lost, doubled or
  // out of place changes the comparison.
  for (size_t i = 0; i < content.size(); i += 1000) content[i] = static_cast<char>('a' + i / 1000 % 26);
  writeReply("get_status_reply.xml", content);
  const std::string request = kStatusRequest;
  char *b = block(request, 60000);
  int first = talk_to_cv2_stream_init("127.0.0.1", Cv2_RecorderPort(), &b, static_cast<int>(request.size()), 60000, 1000);
  ASSERT_EQ(first, 40000);
  std::string got(b, 40000);
  // The first block can go at once, as the later reads fill a buffer of their own.
  std::free(b);
  char piece[30000];
  // The remaining 60000 bytes come from the file kept open by the first call; a result of 0 ends
  // the loop.
  for (int n; (n = talk_to_cv2_stream_read(piece, sizeof piece, 25000)) > 0;) got.append(piece, static_cast<size_t>(n));
  EXPECT_EQ(got, content);
  // Reading past the end gives 0 again and does not start the file over.
  EXPECT_EQ(talk_to_cv2_stream_read(piece, sizeof piece, 25000), 0);
}

TEST_F(SimulationTest, SplitSendHandsOutTheFile) {
  writeReply("get_status_reply.xml", "<status/>");
  int handle = 0;
  EXPECT_EQ(send_to_cv2("127.0.0.1", Cv2_RecorderPort(), kStatusRequest, static_cast<int>(strlen(kStatusRequest)), 0, &handle), 1);
  ASSERT_NE(handle, 0);
  char buffer[100];
  EXPECT_EQ(read_from_cv2(handle, buffer, sizeof buffer), 9);
  EXPECT_STREQ(buffer, "<status/>");
  testing::internal::CaptureStderr();
  EXPECT_EQ(read_from_cv2(handle, buffer, sizeof buffer), 0);  // read and closed already
  EXPECT_NE(testing::internal::GetCapturedStderr().find("\nForward testing reply not found."), std::string::npos);
  int missing = 0;
  testing::internal::CaptureStderr();
  // Without a command type the reply would be reply.xml, which this test never wrote. The send
  // still returns 1, so the caller can tell the missing reply only by the zero handle.
  EXPECT_EQ(send_to_cv2("127.0.0.1", Cv2_RecorderPort(), "<x/>", 4, 0, &missing), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("reply.xml not found."), std::string::npos);
  EXPECT_EQ(missing, 0);
}

TEST_F(Cv2Test, XmlLogWritesTheDocumentUnlessSwitchedOff) {
  kxp_form_node *root = kxp_form_init("command_set", "");
  kxp_form_add_child(root, "description", "d");
  // The name "stderr" must not be taken as a path: the call succeeds, and no such file appears in
  // the test folder or the working directory.
  EXPECT_EQ(xml_log("stderr", "XML CMD x:", root), 0);
  EXPECT_FALSE(std::filesystem::exists(file("stderr")));
  EXPECT_FALSE(std::filesystem::exists("stderr"));
  EXPECT_EQ(xml_log(file("log.xml").c_str(), "XML CMD x:", root), 0);
  EXPECT_EQ(readFile(file("log.xml")),
            "\nXML CMD x:\n<?xml version=\"1.0\"?>\n<command_set>\n  <description>d</description>\n</command_set>\n\n");
  // A missing folder is not created; the call fails with -1.
  EXPECT_EQ(xml_log(file("missing/log.xml").c_str(), "t", root), -1);
  // The tree stays with the caller through all three log calls and is freed once, here.
  kxp_form_free_all(root);
}

}  // namespace
