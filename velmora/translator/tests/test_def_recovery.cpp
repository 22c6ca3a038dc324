// The stored definition taken back out of a measurement's data text. The
// base64 texts are written here by an encoder of the program's form (bits
// packed from the low end), independent of the program's codec.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "translator/def_recovery.h"

namespace {

std::string encode(const std::string &bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = 0;
    size_t n = std::min<size_t>(3, bytes.size() - i);
    for (size_t k = 0; k < n; k++) v |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + k])) << (8 * k);
    for (size_t k = 0; k < 4; k++) out += k <= n ? alphabet[(v >> (6 * k)) & 63] : '=';
  }
  return out;
}

const std::string kOpen = "\n<original_def_file>\n", kClose = "\n</original_def_file>\n";

int recover(std::string *text, int size) {
  std::vector<char> buffer(std::max<size_t>(static_cast<size_t>(size), text->size() + 1));
  std::copy(text->begin(), text->end(), buffer.begin());
  buffer[text->size()] = '\0';
  int result = cv1_xml_to_def(buffer.data(), size);
  *text = buffer.data();
  return result;
}

TEST(DefRecovery, TheEncoderIsTheProgramsForm) { EXPECT_EQ(encode("Man"), "NFmb"); }

TEST(DefRecovery, DecodesTheFileBetweenTheMarkers) {
  std::string text = "<data>" + kOpen + "NFmb" + kClose + "</data>";
  EXPECT_EQ(recover(&text, 1000), 4);
  EXPECT_EQ(text, "Man");
  std::string file = "\r\nMessystem\r\n0\r\n\"ü\"\r\n";
  text = kOpen + encode(file) + kClose;
  EXPECT_EQ(recover(&text, 1000), static_cast<int>(file.size()) + 1);
  EXPECT_EQ(text, file);
}

TEST(DefRecovery, RefusedTexts) {
  struct Case {
    std::string text;
    std::string after;  // the buffer afterwards
  };
  const std::string ab = encode("ab");
  const Case cases[] = {
      {"x<original_def_file>\nNFmb" + kClose, "x<original_def_file>\nNFmb" + kClose},  // no opening marker
      {kOpen + "NFmb\n</original_def_file>", kOpen + "NFmb\n</original_def_file>"},    // no closing marker
      {kOpen + kClose + "tail", kOpen},                                                   // empty base64 text
      {kOpen + "NFmb\nNFmb" + kClose, kOpen + "NFmb\nNFmb"},                              // a line break inside
      {kOpen + "NFm" + kClose, kOpen + "NFm"},                                            // not a multiple of four
      {kOpen + encode(std::string("a\0b", 3)) + kClose, kOpen + encode(std::string("a\0b", 3))},  // a NUL
  };
  for (const auto &c : cases) {
    std::string text = c.text;
    EXPECT_EQ(recover(&text, 1000), 0) << c.text;
    EXPECT_EQ(text, c.after) << c.text;
  }
}

TEST(DefRecovery, TheDecodedFileMustFitTheBuffer) {
  const int size = 64;
  std::string fits(size - 1, 'd'), tooLong(size, 'd');
  std::string text = kOpen + encode(fits) + kClose;
  EXPECT_EQ(recover(&text, size + 200), size);  // room for the markers, the text then counts
  text = kOpen + encode(fits) + kClose;
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  buffer.resize(200);
  EXPECT_EQ(cv1_xml_to_def(buffer.data(), size), size);
  EXPECT_EQ(std::string(buffer.data()), fits);
  text = kOpen + encode(tooLong) + kClose;
  buffer.assign(text.begin(), text.end());
  buffer.push_back('\0');
  buffer.resize(200);
  EXPECT_EQ(cv1_xml_to_def(buffer.data(), size), 0);
  EXPECT_EQ(std::string(buffer.data()), kOpen + encode(tooLong));  // left as cut
}

}  // namespace
