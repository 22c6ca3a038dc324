// The reply readers on parsed replies: found, missing, cut, path limits.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "kxp.h"
#include "shell/profiler.h"
#include "xml/xml_utils.h"

namespace {

// Parses the text and holds the parser until the end of the scope. The parse result is not
// checked, so a test may hand in text that does not parse, as DateTime does.
class Reply {
 public:
  explicit Reply(const std::string &text) : parser_(kxp_initialize()) {
    kxp_parse_buffer(parser_, text.data(), static_cast<int>(text.size()));
  }
  ~Reply() { kxp_release(parser_); }
  kxp_handle parser() const { return parser_; }

 private:
  kxp_handle parser_;
};

// Shared by three tests, so a change here moves their expected values: the name has 10 characters,
// success and failure both stand in the result, and the date has no time beside it.
const char kReply[] =
    "<command_set_result><command type=\"x\"><result>\n"
    "  <success/>\n"
    "  <name>abcdefghij</name><empty/>\n"
    "  <node id=\"1\">t</node>\n"
    "  <failure id=\"44\">it failed</failure>\n"
    "  <date><year>2006</year><month>7</month><day>31</day></date>\n"
    "</result></command></command_set_result>";

TEST(XmlReaders, TextReader) {
  Reply reply(kReply);
  struct Case {
    const char *suffix;
    int size;
    int result;
    std::string text;
  };
  const Case cases[] = {
      {"/name", 64, 10, "abcdefghij"},
      {"/name", 5, 4, "abcd"},       // cut to size - 1
      {"/name", 1, 0, ""},           // room for the zero only
      {"/empty", 64, 0, ""},         // exists, empty
      {"/missing", 64, -1, "#"},     // destination untouched
      {"/failure[@id='44']", 64, 9, "it failed"},
      {"/failure", 64, 9, "it failed"},
      {"/success", 64, 0, ""},
  };
  for (const auto &c : cases) {
    // The bytes after '#' are zero, so "#" read back means the reader wrote nothing. The size in
    // the case is the room the reader is told of, not the array's 64.
    char destination[64] = "#";
    EXPECT_EQ(kxp_util_xpath_text(reply.parser(), res_p, c.suffix, destination, c.size), c.result) << c.suffix;
    EXPECT_EQ(std::string(destination), c.text) << c.suffix;
  }
  EXPECT_EQ(kxp_util_xpath_text(reply.parser(), res_p, "/name", nullptr, 64), 0);
  EXPECT_EQ(kxp_util_xpath_text(nullptr, res_p, "/name", nullptr, 64), -1);
  char text[8];
  // The failure text has 9 characters; 8 bytes of room leave "it fail", 7 characters and the zero.
  EXPECT_EQ(kxp_util_xpath_failure(reply.parser(), res_p, text, sizeof text), 7);
  EXPECT_EQ(kxp_util_xpath_success(reply.parser(), res_p), 1);
}

// The pieces of text before and after the child are joined: a line feed and two blanks, then a
// line feed, 3 + 1 = 4.
TEST(XmlReaders, ResultTextIsTheWhiteSpaceAroundItsChild) {
  Reply reply("<command_set_result><command><result>\n  <success/>\n</result></command></command_set_result>");
  char text[16];
  EXPECT_EQ(kxp_util_xpath_text(reply.parser(), res_p, "", text, sizeof text), 4);
  EXPECT_EQ(std::string(text), "\n  \n");
  EXPECT_EQ(kxp_util_xpath_success(reply.parser(), res_p), 1);
  char failure[16];
  EXPECT_EQ(kxp_util_xpath_failure(reply.parser(), res_p, failure, sizeof failure), -1);
}

TEST(XmlReaders, PathsOf200CharactersOrMoreAreNotEvaluated) {
  const std::string element(189, 'p');
  const std::string document =
      "<" + element + "><abcdefgh>v</abcdefgh><abcdefghi>w</abcdefghi></" + element + ">";
  Reply reply(document);
  // The call count is a probe further down, so it has to start from a cleared profiler.
  profiler_reset_for_tests();
  profiler_init();
  const std::string prefix = "/" + element;  // 190 characters
  ASSERT_EQ(prefix.size(), 190u);
  char text[8];
  EXPECT_EQ(kxp_util_xpath_text(reply.parser(), prefix.c_str(), "/abcdefgh", text, sizeof text), 1);  // 199
  EXPECT_EQ(kxp_util_xpath_text(reply.parser(), prefix.c_str(), "/abcdefghi", text, sizeof text), -1);  // 200
  int index = -1;
  ASSERT_EQ(profiler_find_pes_index("kxp_util_xpath_text", &index), 1);
  // A result of -1 would look the same for a missing element, so it takes the call count to tell
  // that the path of 200 characters was refused earlier.
  EXPECT_EQ(profiler_events()[index].callCount, 1u) << "the long path was not evaluated";
  EXPECT_EQ(profiler_events()[index].running, 0);
  EXPECT_EQ(kxp_util_xpath_attribute(reply.parser(), (prefix + "/abcdefghi").c_str(), "a", text, sizeof text), -1);
  profiler_reset_for_tests();
}

TEST(XmlReaders, AttributeReader) {
  Reply reply(kReply);
  struct Case {
    const char *path, *name;
    int size;
    int result;
    std::string text;
  };
  // A result of -1 means no such element or one without attributes. A result of 0 covers a missing
  // name among other attributes, a value cut to nothing and no room at all; of these, the cut
  // value alone writes something, a lone zero.
  const Case cases[] = {
      {"//node", "id", 8, 1, "1"},
      {"//node", "type", 8, 0, "#"},       // has attributes, not this one
      {"//name", "id", 8, -1, "#"},        // has none
      {"//missing", "id", 8, -1, "#"},
      {"//command", "type", 1, 0, ""},
      {"//node", "id", 0, 0, "#"},
  };
  for (const auto &c : cases) {
    char destination[8] = "#";
    EXPECT_EQ(kxp_util_xpath_attribute(reply.parser(), c.path, c.name, destination, c.size), c.result) << c.path;
    EXPECT_EQ(std::string(destination), c.text) << c.path << " " << c.name;
  }
}

TEST(XmlReaders, DateTime) {
  Reply dateOnly(kReply);
  struct tm t;
  // Garbage in every byte first, so the zero time fields below must come from the reader.
  std::memset(&t, 0x55, sizeof t);
  EXPECT_EQ(kxp_util_xpath_datetime(dateOnly.parser(), res_p, &t), 3);
  // Year and month are kept as the reply gives them, 2006 and 7, not counted from 1900 and from
  // zero as the C library expects; convert them before passing t to mktime.
  EXPECT_EQ(t.tm_year, 2006);
  EXPECT_EQ(t.tm_mon, 7);
  EXPECT_EQ(t.tm_mday, 31);
  EXPECT_EQ(t.tm_hour + t.tm_min + t.tm_sec + t.tm_wday + t.tm_yday + t.tm_isdst, 0);
  Reply full(
      "<command_set_result><command><result><date><year>2024</year><month>2</month><day>29</day></date>"
      "<time><hours>23</hours><minutes>59</minutes><seconds>58</seconds></time></result></command>"
      "</command_set_result>");
  // The result counts the fields found: three of the date and three of the time.
  EXPECT_EQ(kxp_util_xpath_datetime(full.parser(), res_p, &t), 6);
  EXPECT_EQ(t.tm_hour * 10000 + t.tm_min * 100 + t.tm_sec, 235958);
  Reply notXml("<command_set_result");
  EXPECT_EQ(kxp_util_xpath_datetime(notXml.parser(), res_p, &t), 0);
}

TEST(XmlReaders, FillBufferFromFile) {
  char path[] = "/tmp/velmora_fill_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE *f = fdopen(fd, "wb");
  std::fwrite("abc\0def", 1, 7, f);
  std::fclose(f);
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(fill_buffer_from_file(path, buffer, sizeof buffer), 7);
  // Both strings are given their length, since the zero in the middle would otherwise end them
  // after "abc".
  EXPECT_EQ(std::string(buffer, 8), std::string("abc\0def#", 8));  // no zero added
  EXPECT_EQ(fill_buffer_from_file(path, buffer, 3), 3);
  std::remove(path);
  EXPECT_EQ(fill_buffer_from_file(path, buffer, sizeof buffer), 0);
}

}  // namespace
