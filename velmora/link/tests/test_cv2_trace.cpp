// The communication trace: a well-formed document after every flush (checked
// with xmllint), no secret in it, the record formats, temporary files.
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

#include "cv2_fixture.h"
#include "link/trace_xml.h"

namespace {

// Runs exchanges with tracing switched on, reads the trace file back and lets the external xmllint
// judge it, which therefore has to be installed. TraceTest stores the trace switch before a test
// makes its first exchange; later exchanges of the same test add to the same file, so each check
// covers the earlier records too. Each line xmllint prints becomes a test failure, and its exit
// status gives the result. Rendered fragments are checked without an exchange, and the temporary
// files are checked through a child process, because they vanish only at exit.
bool xmllint_accepts(const std::string &path) {
  // popen reads standard output only, so the messages on the error stream have to be merged into
  // it. The path passes through a shell and needs the quoting.
  std::string command = "xmllint --noout " + shell_quote(path) + " 2>&1";
  FILE *p = popen(command.c_str(), "r");
  if (!p) return false;
  char line[512];
  while (std::fgets(line, sizeof line, p)) ADD_FAILURE() << "xmllint: " << line;
  return pclose(p) == 0;
}

// Ten characters with the line end, which is the 10 used wherever the tail of the trace is cut off
// for comparison.
const char kClosing[] = "</trace>\r\n";

}  // namespace

class TraceTest : public Cv2Test {
 protected:
  void SetUp() override {
    Cv2Test::SetUp();
    const char *args[] = {"velmora", "/tracecomm"};
    StoreCommandLineParameters(2, args);
  }
  std::string trace() { return readFile(file("trace_comm.xml")); }
  void expectWellFormed() {
    std::string text = trace();
    // A shorter text would make the subtraction below wrap around and substr throw. The assertion
    // leaves only this helper, not the calling test.
    ASSERT_GE(text.size(), 10u);
    EXPECT_EQ(text.substr(text.size() - 10), kClosing);
    EXPECT_TRUE(xmllint_accepts(file("trace_comm.xml"))) << text;
  }
};

TEST_F(TraceTest, StaysWellFormedAfterEveryFlush) {
  writeFile(file("trace_comm.xml"), "left from an earlier run");
  EXPECT_GT(talk("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<command_set><command type=\"get_status\"/></command_set>",
                 answer({"<?xml version=\"1.0\"?><reply a=\"1\">&amp; text</reply>"})),
            0);
  expectWellFormed();
  EXPECT_EQ(trace().find("left from"), std::string::npos) << "the first flush of a run recreates the file";
  // Request and reply each bring an XML declaration, which is allowed only at the very start of a
  // document and so has to be dropped from both.
  EXPECT_EQ(trace().find("<?xml"), std::string::npos);

  // The explicit length carries the NUL byte along. It takes 11 bytes, and with the 300 that
  // follow they make the 311 of the expected record. Control characters, invalid UTF-8 and "]]>"
  // would each spoil the document if copied as they are.
  std::string tail = std::string("\x01\x00\xff\xfe]]><bin>", 11) + std::string(300, '\x80');
  EXPECT_GT(talk("<command_set><command type=\"binary_xml\"/></command_set>",
                 answer({"<binary_xml count=\"1\"/>" + tail})),
            0);
  expectWellFormed();
  EXPECT_NE(trace().find("<!-- 311 bytes after the element -->"), std::string::npos);

  // The connection is reset in the middle of an element, so the talk fails with a negative result,
  // yet the part received must still be traced in a form that keeps the document whole.
  EXPECT_LT(talk("<q/>", answer({"<reply><x>a]]>b\x02</x>", std::string(2000, 'p')}, FakeAnswer::kReset)), 0);
  expectWellFormed();
  EXPECT_NE(trace().find("<!-- Truncated reply: -->"), std::string::npos);
  EXPECT_NE(trace().find("<!-- Socket exception: -1 on port# " + std::to_string(recorder_->port()) + "-->"),
            std::string::npos);

  EXPECT_GT(talk("not xml & <", answer({"<a><b></a>"})), 0);  // neither is well-formed: both go in CDATA
  expectWellFormed();
}

TEST_F(TraceTest, RepliesThatAreNoGoodContentStayReadable) {
  // Each reply breaks a different rule, such as a doubled attribute, an undefined entity, an
  // undeclared prefix or text outside the element. None may be copied into the trace unchanged as
  // markup.
  const char *replies[] = {
      "<a b=\"1\" b=\"2\"/>",          "<a>&undefined;</a>",         "<a><!-- x -- y --></a>",
      "<?xml-stylesheet x?><a/>",    "<a xmlns:p=\"u\"><p:b/></a>", "<1a/>",
      "a < b",                        "<a>&#0;</a>",                "<a><![CDATA[ok]]></a>tail",
      "</a>",                         "<a>\xc3\xa4\xed\xa0\x80</a>", "<a b='x<y'/>",
  };
  for (const char *reply : replies) {
    EXPECT_GT(talk("<q/>", answer({reply})), 0) << reply;
    expectWellFormed();
  }
  EXPECT_NE(trace().find("<a>\xc3\xa4" "???" "</a>"), std::string::npos);  // a surrogate is no character
}

// Thousands of random replies and requests rendered for the trace and put
// side by side in one document: xmllint accepts it. (Seed 2 once found a
// reply ending in "]]" that formed "]]>" with what followed it.)
TEST_F(LinkTest, RenderedRepliesAreWellFormedForXmllint) {
  for (const char *seed : {"2", "49"}) {
    // The script gets the seed and the number of fragments and prints one fragment per line in
    // hex, so that arbitrary bytes survive the pipe.
    std::string hex = run_python("../../link/tests/trace_fragments.py", std::string(seed) + " 3000");
    std::string document = "<trace>\r\n";
    size_t count = 0;
    for (size_t at = 0; at < hex.size();) {
      size_t end = hex.find('\n', at);
      std::string bytes;
      // Two digits make one byte: the line "3c61" becomes "<a". The newline found above bounds the
      // loop, so the last line needs one as well.
      for (size_t i = at; i + 1 < end; i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
      document += TraceXml_Reply(bytes.data(), static_cast<int>(bytes.size()));
      document += TraceXml_Request(bytes.data(), static_cast<int>(bytes.size()));
      // The renderer returns only the inside of the section, so it has to break up a "]]>" in the
      // bytes itself.
      document += "<![CDATA[" + TraceXml_CdataContent(bytes.data(), static_cast<int>(bytes.size())) + "]]>";
      count++;
      at = end + 1;
    }
    document += "</trace>\r\n";
    // Without this count an empty script output would leave an empty, well-formed document and the
    // test would pass for nothing.
    EXPECT_EQ(count, 3000u);
    writeFile(file("rendered.xml"), document);
    EXPECT_TRUE(xmllint_accepts(file("rendered.xml"))) << "seed " << seed;
  }
}

TEST_F(TraceTest, SecretsNeverReachTheTrace) {
  EXPECT_GT(talk("<command_set><user><name>u</name><secret>geheim</secret><new_secret>neu2</new_secret></user>"
                 "</command_set>",
                 answer({"<ok/>"})),
            0);
  // Covers an empty element, a blank before the closing bracket and a secret nested in a child
  // element. <secretary> merely begins with the same letters and has to stay readable.
  EXPECT_GT(talk("<a><secret/><secret >x<b>geheim</b></secret><secretary>open</secretary></a>", answer({"<ok/>"})), 0);
  std::string text = trace();
  EXPECT_EQ(text.find("geheim"), std::string::npos);
  EXPECT_EQ(text.find("neu2"), std::string::npos);
  EXPECT_NE(text.find("<secret>***</secret><new_secret>***</new_secret>"), std::string::npos);
  EXPECT_NE(text.find("<secretary>open</secretary>"), std::string::npos);
  expectWellFormed();
}

TEST_F(TraceTest, RecordFormats) {
  ASSERT_GT(talk("<q/>", answer({"<reply/>"})), 0);
  std::string text = trace();
  // The byte counts are fixed, 4 for <q/> and 8 for <reply/>, while the times may be any figure
  // with three decimals.
  const char *patterns[] = {
      R"(^<trace>\r\n<q/>\r\n<!-- \*\*\* Send\[4\] completed \(at +-?\d+\.\d{3} / after +[+-]\d+\.\d{3} sec\)\. \*\*\* -->\r\n\r\n)",
      R"(<!-- \*\*\* Chunk\[8\] received \(after +[+-]\d+\.\d{3} sec from send\)\. \*\*\* -->\r\n)",
      R"(<!-- \*\*\* Closing packet received \(after +[+-]\d+\.\d{3} sec from send\)\. \*\*\* -->\r\n\r\n<reply/>)",
      R"(\r\n<!-- \*\*\* Receive\[8\] completed \(at +-?\d+\.\d{3} / after +[+-]\d+\.\d{3} sec\)\. \*\*\* -->\r\n\r\n</trace>\r\n$)",
  };
  for (const char *p : patterns) EXPECT_TRUE(std::regex_search(text, std::regex(p))) << p << "\n" << text;

  // A file whose tail is not the closing tag gets the records and then the tag.
  writeFile(file("trace_comm.xml"), "<trace>\r\nkept");
  ASSERT_GT(talk("<q2/>", answer({"<r/>"})), 0);
  text = trace();
  EXPECT_EQ(text.rfind("<trace>\r\nkept<q2/>", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 10), kClosing);

  int handle = 0;
  recorder_->script(answer({"<r/>"}));
  ASSERT_EQ(send_to_cv2("127.0.0.1", recorder_->port(), "<q3/>", 5, 0, &handle), 1);
  std::string buffer(100000, '\0');
  // The result counts the closing NUL, 4 + 1 = 5, whereas the trace record below counts the 4
  // bytes received.
  EXPECT_EQ(read_from_cv2(handle, buffer.data(), 100000), 5);
  text = trace();
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Send\[5\] \(optimized query\) completed)")));
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Receive\[4\] \(optimized query\) completed)")));
}

class TmpFileTest : public LinkTest {};

TEST_F(TmpFileTest, TemporaryFilesLeaveWithTheirFolderAtExit) {
  WriteAppIniFile("EXPORT", "TempPath", dir_.c_str(), 0);
  writeFile(file("x.tmp"), "foreign");
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  // The clean-up runs at process exit, so it needs a process of its own that may end while the
  // test goes on.
  pid_t child = fork();
  if (child == 0) {
    FILE *f = PQtmpfile("trc_log");
    std::string folder = PQtmpDirectory();
    bool inside = f && std::filesystem::exists(folder + "/trc_log.tmp") &&
                  std::filesystem::path(folder).parent_path() == std::filesystem::path(dir_);
    // One flag character followed by the folder's path; the parent takes them apart by position.
    std::string message = (inside ? "1" : "0") + folder;
    if (write(channel[1], message.data(), message.size()) < 0) _exit(3);
    std::exit(0);  // runs the exit handlers
  }
  // With its own write end still open the parent would wait forever if the child died before
  // writing.
  close(channel[1]);
  char buffer[1024];
  ssize_t n = read(channel[0], buffer, sizeof buffer);
  close(channel[0]);
  int status = 0;
  // The folder is gone only once the child has finished its exit handlers, so the wait must come
  // before the check.
  waitpid(child, &status, 0);
  ASSERT_GT(n, 1);
  std::string message(buffer, static_cast<size_t>(n));
  EXPECT_EQ(message[0], '1') << message;
  EXPECT_FALSE(std::filesystem::exists(message.substr(1)));
  // A .tmp file that someone else put beside the private folder must survive the clean-up.
  EXPECT_EQ(readFile(file("x.tmp")), "foreign");
}
