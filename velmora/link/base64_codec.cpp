// Groups of three bytes b0 b1 b2 form w = b0 + 256 b1 + 65536 b2; the four
// characters are bits 0-5, 6-11, 12-17 and 18-23 of w.
#include "base64_codec.h"

#include <cstdlib>
#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;  // "=" too: it ends the data
}

// Each started group takes four characters: 3 bytes give 4, 4 bytes give 8.
int encoded_length(int length) { return 4 * (length / 3) + (length % 3 ? 4 : 0); }

void encode_into(const unsigned char *in, int length, char *out) {
  for (int i = 0; i < length; i += 3) {
    int left = length - i;
    // Bytes missing from the last group count as zero bits, and "=" takes the place of the
    // characters they would fill. The single byte 65 gives w = 65, so 1 and 1, which is "BB==".
    unsigned w = in[i] | (left > 1 ? in[i + 1] << 8 : 0) | (left > 2 ? in[i + 2] << 16 : 0);
    *out++ = kAlphabet[w & 63];
    *out++ = kAlphabet[(w >> 6) & 63];
    *out++ = left > 1 ? kAlphabet[(w >> 12) & 63] : '=';
    *out++ = left > 2 ? kAlphabet[(w >> 18) & 63] : '=';
  }
}

// Decodes a text whose length is a multiple of 4 into out; the number of
// bytes produced (decoding stops at the first character outside the alphabet).
int decode_into(const char *text, int length, unsigned char *out) {
  int produced = 0;
  for (int i = 0; i < length; i += 4) {
    int x[4];
    // Counts the leading characters of the group that lie in the alphabet. The entry that failed
    // holds -1 and is not used below.
    int valid = 0;
    while (valid < 4 && (x[valid] = value_of(text[i + valid])) >= 0) valid++;
    // One valid character carries only six bits and yields no byte. "BB==" has the values 1 and 1
    // and gives 1 + 64 = 65.
    if (valid >= 2) out[produced++] = static_cast<unsigned char>(x[0] + 64 * (x[1] % 4));
    if (valid >= 3) out[produced++] = static_cast<unsigned char>(x[1] / 4 + 16 * (x[2] % 16));
    if (valid == 4) out[produced++] = static_cast<unsigned char>(x[2] / 16 + 4 * x[3]);
    if (valid < 4) break;
  }
  return produced;
}

// The position before the last is tested first, because "==" also ends in "=" but stands for two
// missing bytes. Eight characters with one "=" give 5. The caller must have made sure that the
// length is at least 2.
int expected_length(const char *text, int length) {
  int expected = 3 * length / 4;
  if (text[length - 2] == '=') return expected - 2;
  if (text[length - 1] == '=') return expected - 1;
  return expected;
}

int encode(const char *bytes, int length, char **text, int *textLength, bool terminate) {
  // The upper limit keeps the encoded length within an int. A length of 0 is allowed, even with
  // null bytes, and gives an empty text.
  if (!text || !textLength || length < 0 || (length > 0 && !bytes) || length > (1 << 29)) return 0;
  int n = encoded_length(length);
  char *out = static_cast<char *>(std::malloc(static_cast<size_t>(n) + 1));
  if (!out) return 0;
  encode_into(reinterpret_cast<const unsigned char *>(bytes), length, out);
  if (terminate) out[n] = '\0';
  *text = out;
  *textLength = n;
  return 1;
}

int decode(const char *text, int length, char **bytes, int *byteLength) {
  if (!text || !bytes || !byteLength || length <= 0 || length % 4 != 0) return 0;
  int expected = expected_length(text, length);
  // One byte more than the data can need, so that base64_decode_to_string can put its NUL there.
  unsigned char *out = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(3 * length / 4) + 1));
  if (!out) return 0;
  int produced = decode_into(text, length, out);
  // A stray character ends the decoding early, and the short count shows it: "AB*D" should give 3
  // bytes but yields 1. The outputs are set only after this test.
  if (produced != expected) {
    std::free(out);
    return 0;
  }
  *bytes = reinterpret_cast<char *>(out);
  *byteLength = produced;
  return 1;
}

// Number of characters waiting in g_carried, 0 to 3. There is one such state for the whole
// program, so only one stream can be decoded at a time, and each needs base64_stream_decode_init
// first.
int g_rest = 0;
char g_carried[3];

}  // namespace

int base64_encode(const char *bytes, int length, char **text, int *textLength) {
  return encode(bytes, length, text, textLength, false);
}

int base64_encode_to_string(const char *bytes, int length, char **text, int *textLength) {
  return encode(bytes, length, text, textLength, true);
}

int base64_decode(const char *text, int length, char **bytes, int *byteLength) {
  return decode(text, length, bytes, byteLength);
}

int base64_decode_to_string(const char *text, int length, char **bytes, int *byteLength) {
  if (!decode(text, length, bytes, byteLength)) return 0;
  (*bytes)[*byteLength] = '\0';  // the spare byte
  return std::memchr(*bytes, '\0', static_cast<size_t>(*byteLength)) ? 0 : 1;
}

void base64_stream_decode_init(void) { g_rest = 0; }

int base64_stream_decode(const char *piece, int length, char **bytes, int *byteLength) {
  if (!piece || !bytes || !byteLength || length < 0 || g_rest < 0 || g_rest > 3) return 0;
  int n = g_rest + length;
  if (n == 0) {
    *bytes = nullptr;
    *byteLength = 0;
    return 1;
  }
  char *work = static_cast<char *>(std::malloc(static_cast<size_t>(n < 4 ? 4 : n)));
  if (!work) return 0;
  std::memcpy(work, g_carried, static_cast<size_t>(g_rest));
  std::memcpy(work + g_rest, piece, static_cast<size_t>(length));
  int decodeLength;
  if (n > 4) {
    // Whole groups are decoded now and the rest waits: of 10 characters 8 are decoded and 2
    // carried.
    g_rest = n % 4;
    decodeLength = n - g_rest;
    std::memcpy(g_carried, work + decodeLength, static_cast<size_t>(g_rest));
  } else {
    g_rest = 0;
    // Exactly 4 characters need no padding. A single one becomes "A===" or the like, which holds
    // no whole byte, so decode fails.
    for (int i = n; i < 4; i++) work[i] = '=';
    decodeLength = 4;
  }
  int ok = decode(work, decodeLength, bytes, byteLength);
  std::free(work);
  return ok;
}
