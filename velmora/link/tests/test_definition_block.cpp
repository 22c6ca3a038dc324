// The definition block of set_measurement and change_measurement, over a
// stand-in translator, and the base64 file helpers around it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "link/base64_codec.h"
#include "link/definition_block.h"
#include "link/online_frequency.h"
#include "link_fixture.h"

namespace {

// Writes "<measurement bytes=N/>" over a definition of N bytes; refuses one
// that holds "BAD".
int fake_translator(char *buffer, int size) {
  // The translation replaces the definition in the same buffer, so its text must be searched and
  // measured before the copy.
  if (std::strstr(buffer, "BAD")) return 0;
  std::string xml = "<measurement bytes=\"" + std::to_string(std::strlen(buffer)) + "\"/>";
  // Equal size is refused too, because the NUL needs a byte of its own.
  if (static_cast<int>(xml.size()) >= size) return 0;
  std::memcpy(buffer, xml.c_str(), xml.size() + 1);
  // Counts the NUL: a definition of 5 bytes gives 24 characters and the result 25.
  return static_cast<int>(xml.size()) + 1;
}

// The codec allocates the text and leaves it to the caller, who takes it by length and frees it.
std::string encode(const std::string &bytes) {
  char *text = nullptr;
  int length = 0;
  base64_encode(bytes.data(), static_cast<int>(bytes.size()), &text, &length);
  std::string out(text, static_cast<size_t>(length));
  std::free(text);
  return out;
}

}  // namespace

class DefinitionBlockTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    DefinitionBlock_BindTranslator(fake_translator);
    definition_ = "[Hardware]\r\nDeviceType 4\r\nnominalFreq 50.000000\r\n";
    writeFile(file("test.def"), definition_);
  }
  void TearDown() override {
    // Both hooks are global and would otherwise reach into the next test.
    DefinitionBlock_BindTranslator(nullptr);
    Link_SetOnlineNominalFrequencyGetter(nullptr);
    LinkTest::TearDown();
  }
  std::string definition_;
};

TEST_F(DefinitionBlockTest, BlockHoldsTranslationAndEncodedFile) {
  std::string body = "\n<![CDATA[\n<measurement bytes=\"" + std::to_string(definition_.size()) +
                     "\"/>\n<original_def_file>\n" + encode(definition_) + "\n</original_def_file>\n";
  const int L = static_cast<int>(body.size());
  std::string buffer(static_cast<size_t>(L + 100), 'z');
  // size is the room on the way in and the text length without NUL on the way out. L + 11 is the
  // smallest room accepted here, and L + 10 is refused below; the finished text has L + 5
  // characters, since "\n]]>\n" adds five.
  int size = L + 11;
  ASSERT_EQ(prepare_set_change_measurement_xml(file("test.def").c_str(), buffer.data(), &size), 1);
  EXPECT_EQ(size, L + 5);
  EXPECT_EQ(std::string(buffer.c_str()), body + "\n]]>\n");

  // The encoded part decodes to the file's bytes.
  size_t from = body.find("<original_def_file>\n") + 20, to = body.find("\n</original_def_file>");
  char *bytes = nullptr;
  int count = 0;
  // Decodes straight out of the finished block by length, so the text needs no terminator of its
  // own.
  ASSERT_EQ(base64_decode(buffer.data() + from, static_cast<int>(to - from), &bytes, &count), 1);
  EXPECT_EQ(std::string(bytes, static_cast<size_t>(count)), definition_);
  std::free(bytes);

  size = L + 10;
  EXPECT_EQ(prepare_set_change_measurement_xml(file("test.def").c_str(), buffer.data(), &size), 0);
  EXPECT_EQ(size, L + 10);
}

TEST_F(DefinitionBlockTest, RefusalsLeaveTheSize) {
  std::string buffer(4096, '\0');
  int size = 4096;
  writeFile(file("bad.def"), "BAD definition\r\n");
  EXPECT_EQ(prepare_set_change_measurement_xml(file("bad.def").c_str(), buffer.data(), &size), 0);
  EXPECT_EQ(prepare_set_change_measurement_xml(file("missing.def").c_str(), buffer.data(), &size), 0);
  writeFile(file("empty.def"), "");
  EXPECT_EQ(prepare_set_change_measurement_xml(file("empty.def").c_str(), buffer.data(), &size), 0);
  EXPECT_EQ(size, 4096);
  // A definition larger than the room is refused, never translated cut.
  writeFile(file("big.def"), std::string(5000, 'k'));
  EXPECT_EQ(prepare_set_change_measurement_xml(file("big.def").c_str(), buffer.data(), &size), 0);
  // Without a translator even a good definition is refused.
  DefinitionBlock_BindTranslator(nullptr);
  EXPECT_EQ(prepare_set_change_measurement_xml(file("test.def").c_str(), buffer.data(), &size), 0);
  EXPECT_EQ(size, 4096);
}

TEST_F(DefinitionBlockTest, EncodedFileAppendsAndRetrieves) {
  // The length is given because the first byte is a NUL and would end the string at once.
  std::string bytes("\x00\x01\xff binary\r\n", 12);
  writeFile(file("blob.bin"), bytes);
  char buffer[256] = "head";
  ASSERT_EQ(add_base64_encoded_file(file("blob.bin").c_str(), "blob", buffer, sizeof buffer), 1);
  EXPECT_EQ(std::string(buffer), "head\n<blob>\n" + encode(bytes) + "\n</blob>\n");
  // The marks include the line breaks, because only what lies strictly between them is decoded.
  ASSERT_EQ(retrieve_base64_encoded_file(file("back.bin").c_str(), "<blob>\n", "\n</blob>", buffer), 1);
  EXPECT_EQ(readFile(file("back.bin")), bytes);
  // Room for the raw bytes but not for the encoded text: refused, the text kept.
  char small[34] = "head";
  // With the NUL the result needs 38 bytes: 4 for "head", 8 and 9 for the tags with their line
  // breaks, 16 for the encoded text and 1. The 12 raw bytes would have come to exactly 34.
  EXPECT_EQ(add_base64_encoded_file(file("blob.bin").c_str(), "blob", small, sizeof small), 0);
  EXPECT_STREQ(small, "head");
  // A missing start, a missing end, an end that comes before the start, and marks without line
  // breaks, which leave those breaks in the text to decode.
  const struct {
    const char *start, *end;
  } refused[] = {{"<none>", "\n</blob>"}, {"<blob>\n", "<none>"}, {"\n</blob>", "<blob>\n"}, {"<blob>", "</blob>"}};
  for (const auto &r : refused)
    EXPECT_EQ(retrieve_base64_encoded_file(file("x.bin").c_str(), r.start, r.end, buffer), 0) << r.start;
}
