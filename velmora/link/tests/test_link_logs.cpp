// The link's logs: cmd_log's exact text and dump, and coll_log's header files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cvi_testdriver.h"
#include "link/link_logs.h"
#include "link_fixture.h"

namespace fs = std::filesystem;

namespace {

// Compares what the link's logs write, character for character where layout matters, and what the
// popup log shows. cmd_log writes to a stream given by the caller, so a helper hands it a
// temporary file and returns the contents. coll_log keeps state between calls: rows gather in a
// header file for their type until a call with an empty type writes the closing text. The fixture
// therefore calls it without a type before and after each test, so that one test's state does not
// reach the next.
std::string logged(const char *title, const char *buffer, int length, int mode) {
  FILE *f = std::tmpfile();
  cmd_log(f, title, buffer, length, mode);
  // The position after the call is the number of bytes written, so it has to be taken before the
  // rewind.
  std::string out(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  size_t n = std::fread(out.data(), 1, out.size(), f);
  out.resize(n);
  std::fclose(f);
  return out;
}

}  // namespace

TEST(CmdLog, ModesWriteTextAndDump) {
  struct Case {
    const char *buffer;
    int length, mode;
    const char *expected;
  };
  // Mode 0 writes title and text, mode 1 adds the dump, and mode 2 writes the dump without the
  // title. The dump breaks after 8 bytes, so 10 bytes give rows of 8 and 2. A length below the
  // text's own cuts it: 4 of "ABCDEFGH" logs "ABCD".
  const Case cases[] = {
      {"0123456789", 10, 1,
       "T\nBuffer[10]: =>0123456789<=\nRaw: \n0x30 0x31 0x32 0x33 0x34 0x35 0x36 0x37 \n0x38 0x39 \n\n"},
      {"0123456789", 0, 0, "T\nBuffer[10]: =>0123456789<=\n\n"},  // length 0: the text length
      {"AB", 2, 2, "Raw: \n0x41 0x42 \n\n"},
      {"ABCDEFGH", 4, 0, "T\nBuffer[4]: =>ABCD<=\n\n"},
      {nullptr, 0, 0, "T\n\n"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(logged("T", c.buffer, c.length, c.mode), c.expected) << (c.buffer ? c.buffer : "(none)") << " " << c.mode;
}

TEST(CmdLog, StandardErrorStreamGetsNothing) {
  testing::internal::CaptureStderr();
  // Mode 1 would write both text and dump, so an empty capture shows that the stream itself is
  // turned away.
  cmd_log(stderr, "T", "0123456789", 10, 1);
  cmd_log(nullptr, "T", "0123456789", 10, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

class CollLogTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    // The log directory is a relative path, so the working directory must change before it is
    // created or coll_log runs.
    fs::current_path(dir_);
    fs::create_directories(kCollLogDirectory);
    coll_log(nullptr, 0, 0, nullptr, 0, nullptr, nullptr);
  }
  void TearDown() override {
    coll_log(nullptr, 0, 0, nullptr, 0, nullptr, nullptr);
    LinkTest::TearDown();
  }
  std::string header(const std::string &name) { return readFile(std::string(kCollLogDirectory) + name); }
};

TEST_F(CollLogTest, TypeFileKeepsTheTypeAndEndsRowsWithFlagNames) {
  coll_log("TSH", 7, 2, "DT_FLOAT", 0x42, "1.0", "first");
  coll_log("TSH", 8, 1, "DT_BYTE", 0, "SYNC_BYTE", "sync");
  // This call writes the closing text, so it must come before the file is read.
  coll_log("", 0, 0, nullptr, 0, nullptr, nullptr);
  std::string text = header("entity_table_tsh.h");
  EXPECT_NE(text.find("// Include file for CorvanP1 file emulation, type: TSH\n"), std::string::npos);
  EXPECT_NE(text.find("#if !defined(_C_HEADER_ENTITY_TABLE_TSH_H)\n#define _C_HEADER_ENTITY_TABLE_TSH_H\n\n"),
            std::string::npos);
  EXPECT_NE(text.find("#include \"entity_table.h\"\n\n"), std::string::npos);
  EXPECT_NE(text.find("ENT_TABLE entities_TSH[] =\n  {\n"), std::string::npos);
  // The two bits set in 0x42 come out as two names before the final 0, while flags of 0 give the 0
  // alone. Type and value are padded to 12 characters.
  EXPECT_NE(text.find("// first\n   {   7,  2, DT_FLOAT    , 1.0         , ENT_TIMESTAMP | ENT_STATUS | 0 },\n"),
            std::string::npos);
  EXPECT_NE(text.find("SYNC_BYTE   , 0 },\n// ------------------------------------------------------\n\n"),
            std::string::npos);
  const std::string closing = "  };\n\n#endif // _C_HEADER_ENTITY_TABLE_xxx_H\n\n";
  // Without this check a shorter file would make the unsigned subtraction below wrap around.
  ASSERT_GE(text.size(), closing.size());
  EXPECT_EQ(text.substr(text.size() - closing.size()), closing);
  EXPECT_NE(header("entity_table.h").find("  } ENT_TABLE;\n\n#endif //_C_HEADER_ENTITY_TABLE_H\n\n"), std::string::npos);
}

TEST_F(CollLogTest, DeclarationOnlyWithTheFirstTypeAndTwelveTypesAtMost) {
  coll_log("A0", 1, 1, "T", 0, "v", "c");
  std::string declaration = std::string(kCollLogDirectory) + "entity_table.h";
  ASSERT_TRUE(fs::exists(declaration));
  // With the file deleted, its return would show that a later type had written it again.
  fs::remove(declaration);
  // A0 and these twelve make 13 types: A11 is the twelfth and gets a file, A12 is one too many.
  for (int i = 1; i < 13; i++) coll_log(("A" + std::to_string(i)).c_str(), 1, 1, "T", 0, "v", "c");
  EXPECT_FALSE(fs::exists(declaration)) << "later types rewrote the declaration";
  coll_log("", 0, 0, nullptr, 0, nullptr, nullptr);
  EXPECT_TRUE(fs::exists(std::string(kCollLogDirectory) + "entity_table_a11.h"));
  EXPECT_FALSE(fs::exists(std::string(kCollLogDirectory) + "entity_table_a12.h"));
}

TEST_F(CollLogTest, MissingDirectoryOrOverlongPathDropsRows) {
  // Takes away the directory made in SetUp, so the first row has nowhere to go.
  fs::remove_all("tcpip");
  coll_log("TSH", 1, 1, "T", 0, "v", "lost");
  fs::create_directories(kCollLogDirectory);
  coll_log("TSH", 2, 1, "T", 0, "v", "kept");  // the next row tries again
  coll_log(std::string(80, 'L').c_str(), 1, 1, "T", 0, "v", "too long");
  coll_log("", 0, 0, nullptr, 0, nullptr, nullptr);
  std::string text = header("entity_table_tsh.h");
  EXPECT_EQ(text.find("lost"), std::string::npos);
  EXPECT_NE(text.find("// kept\n"), std::string::npos);
  int files = 0;
  for (const auto &e : fs::directory_iterator(kCollLogDirectory)) files += e.is_regular_file();
  // The two files are the declaration and the TSH table.
  EXPECT_EQ(files, 2) << "the over-long type made a file";
}

TEST_F(CollLogTest, PopupLogShowsTitleAndText) {
  popup_log("TCP/IP communication", "Unable to connect");
  auto shown = cvi_test_popups();
  // Stops here if no popup was recorded, since shown[0] needs an element.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "TCP/IP communication");
  EXPECT_EQ(shown[0].message, "Unable to connect");
}
