// Base64 text from a recorder's reply (the definition stored with a
// measurement): the decoders and the stream decoder on any text, and the
// round trip of any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "link/base64_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const char *text = reinterpret_cast<const char *>(data);
  int length = static_cast<int>(size);
  char *out = nullptr;
  int outLength = 0;
  if (base64_decode(text, length, &out, &outLength)) std::free(out);
  out = nullptr;
  if (base64_decode_to_string(text, length, &out, &outLength) || out) std::free(out);

  // Pieces of the text through the stream decoder.
  base64_stream_decode_init();
  for (int at = 0; at < length;) {
    int piece = 1 + (static_cast<unsigned char>(text[at]) % 7);
    if (piece > length - at) piece = length - at;
    out = nullptr;
    if (base64_stream_decode(text + at, piece, &out, &outLength)) std::free(out);
    at += piece;
  }

  char *encoded = nullptr;
  int encodedLength = 0;
  if (!base64_encode(text, length, &encoded, &encodedLength)) __builtin_trap();
  if (length > 0) {
    out = nullptr;
    if (!base64_decode(encoded, encodedLength, &out, &outLength) || outLength != length ||
        std::memcmp(out, text, size) != 0)
      __builtin_trap();
    std::free(out);
  }
  std::free(encoded);
  return 0;
}
