// The program's base64 codec: its own bit order (low six bits first), the
// refusals of the decoders and the stream decoder's carried characters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "link/base64_codec.h"

namespace {

// The length starts at -1 so that an encoder that leaves it unset does not pass for an empty
// result. The codec allocates the text with malloc, and the caller frees it.
std::string encoded(const std::string &bytes) {
  char *text = nullptr;
  int length = -1;
  EXPECT_EQ(base64_encode(bytes.data(), static_cast<int>(bytes.size()), &text, &length), 1);
  std::string out(text ? text : "", text ? static_cast<size_t>(length) : 0);
  std::free(text);
  return out;
}

// Decoded bytes, or "<refused>".
std::string decoded(const std::string &text) {
  char *bytes = nullptr;
  int length = -1;
  if (!base64_decode(text.data(), static_cast<int>(text.size()), &bytes, &length)) return "<refused>";
  std::string out(bytes, static_cast<size_t>(length));
  std::free(bytes);
  return out;
}

}  // namespace

// Traced for "M", 0x4D or 01001101: the low six bits 001101 are 13, 'N', and the remaining 01 is
// 1, 'B', hence "NB==". In "Man" the second character joins that 01 with the low four bits of 'a'
// above it: 000101 is 5, 'F'.
TEST(Base64, EncodesLowBitsFirst) {
  // Python's standard base64 gives "AQ==" and "TWFu" for the first and third:
  // the groups are packed from the other end.
  struct Case {
    std::string bytes;
    const char *text;
  };
  const Case cases[] = {
      {std::string(1, '\x01'), "BA=="}, {"M", "NB=="}, {"Man", "NFmb"}, {"hello world", "oVGbs9GI39mcsRG="},
      {"", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(encoded(c.bytes), c.text) << c.bytes;
    // The empty text is not decoded back, because the decoder refuses it.
    if (*c.text) {
      EXPECT_EQ(decoded(c.text), c.bytes) << c.text;
    }
  }
}

TEST(Base64, LengthsAndPadding) {
  struct Case {
    int bytes;
    int characters, pads;
  };
  // Characters are the bits divided by six, rounded up: 4 bytes are 32 bits, so 6 characters, and
  // 2 pads fill the group of four.
  const Case cases[] = {{0, 0, 0}, {1, 2, 2}, {2, 3, 1}, {3, 4, 0}, {4, 6, 2}};
  for (const auto &c : cases) {
    std::string text = encoded(std::string(static_cast<size_t>(c.bytes), 'x'));
    size_t pads = text.find('=') == std::string::npos ? 0 : text.size() - text.find('=');
    EXPECT_EQ(text.size() - pads, static_cast<size_t>(c.characters)) << c.bytes;
    EXPECT_EQ(pads, static_cast<size_t>(c.pads)) << c.bytes;
  }
}

TEST(Base64, RandomInputsRoundTrip) {
  // The fixed seed gives the same bytes in each run, so a failing length can be repeated.
  std::mt19937 random(49);
  // Takes every length from 1 to 20, which covers all three padding cases several times, then
  // steps of 37 up to 982. Length 0 is left out as the decoder refuses its text.
  for (int length = 1; length <= 1000; length += (length < 20 ? 1 : 37)) {
    std::string bytes(static_cast<size_t>(length), '\0');
    for (char &b : bytes) b = static_cast<char>(random() & 0xFF);
    EXPECT_EQ(decoded(encoded(bytes)), bytes) << length;
  }
}

TEST(Base64, DecoderRefusals) {
  // In turn: nothing at all, three characters, five characters, and a full eight with one outside
  // the alphabet.
  const char *refused[] = {"", "BA=", "BAAAA", "NFmbN!mb"};
  for (const char *text : refused) EXPECT_EQ(decoded(text), "<refused>") << text;
  // A decoded NUL is refused by the text decoder, and the output stays the caller's.
  char *bytes = nullptr;
  int length = 0;
  std::string withNul = encoded(std::string("a\0b", 3));
  EXPECT_EQ(base64_decode_to_string(withNul.data(), static_cast<int>(withNul.size()), &bytes, &length), 0);
  EXPECT_NE(bytes, nullptr);
  std::free(bytes);
  bytes = nullptr;
  EXPECT_EQ(base64_decode_to_string("NFmb", 4, &bytes, &length), 1);
  // The comparison also needs the decoder to end the text with a NUL.
  EXPECT_STREQ(bytes, "Man");
  std::free(bytes);
  char *text = nullptr;
  EXPECT_EQ(base64_encode_to_string("Man", 3, &text, &length), 1);
  EXPECT_STREQ(text, "NFmb");
  std::free(text);
}

TEST(Base64, StreamDecoderCarriesCharacters) {
  const std::string text = encoded("abcdef");  // 8 characters, no padding
  ASSERT_EQ(text.size(), 8u);
  struct Case {
    std::vector<int> pieces, bytes;
  };
  // In the split 5 and 3 the first four characters give 3 bytes and the fifth is carried; with the
  // next three it completes a group for 3 more.
  const Case cases[] = {{{3, 3, 2}, {2, 2, 1}}, {{5, 3}, {3, 3}}, {{8}, {6}}, {{0}, {0}}};
  for (const auto &c : cases) {
    // The carried characters live in the codec between calls, so each case has to start from a
    // cleared state.
    base64_stream_decode_init();
    size_t at = 0;
    std::string all;
    for (size_t i = 0; i < c.pieces.size(); i++) {
      char *bytes = nullptr;
      int length = -1;
      ASSERT_EQ(base64_stream_decode(text.data() + at, c.pieces[i], &bytes, &length), 1) << i;
      at += static_cast<size_t>(c.pieces[i]);
      EXPECT_EQ(length, c.bytes[i]) << "piece " << i;
      // A piece that completes no byte may leave the pointer null, as the empty piece can.
      if (bytes) all.append(bytes, static_cast<size_t>(length));
      std::free(bytes);
    }
    if (c.pieces.size() <= 2) {
      EXPECT_EQ(all, c.pieces[0] ? "abcdef" : "");
    }
  }
}
