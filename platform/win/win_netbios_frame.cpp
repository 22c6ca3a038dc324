// Frame codec and name rules of the NetBIOS session layer.
#include "win_netbios_frame.h"

#include <cctype>
#include <cstdlib>

namespace win {

// Codes and decodes the session frames and holds the rules for names and addresses. nb_make_frame
// and nb_parse_frame must agree on the header layout. nb_same_name ignores case but not padding,
// so names should pass through nb_trimmed_name first. No function keeps state between calls.
long nb_parse_frame(const unsigned char *data, size_t size, NbFrame *frame) {
  if (size < 5) return kNbFrameIncomplete;
  uint32_t length = (uint32_t(data[1]) << 24) | (uint32_t(data[2]) << 16) | (uint32_t(data[3]) << 8) | data[4];
  char type = static_cast<char>(data[0]);
  // The header is judged before the payload has arrived, so a bad type or length is refused after
  // five bytes instead of being waited for.
  switch (type) {
    case 'C': if (length != 2 * kNbNameLength) return kNbFrameMalformed; break;
    case 'A': case 'H': if (length != 0) return kNbFrameMalformed; break;
    case 'R': if (length != 1) return kNbFrameMalformed; break;
    case 'M': if (length > kNbMaxMessage) return kNbFrameTooLong; break;
    default: return kNbFrameMalformed;
  }
  // Cannot wrap, since size is at least 5 here. An 'M' frame of length 3 is incomplete at 7 bytes
  // and returns 8 once 8 are there.
  if (size - 5 < length) return kNbFrameIncomplete;
  frame->type = type;
  frame->payload.assign(reinterpret_cast<const char *>(data + 5), length);
  return static_cast<long>(5 + length);
}

std::string nb_make_frame(char type, const std::string &payload) {
  std::string f(5, '\0');
  uint32_t n = static_cast<uint32_t>(payload.size());
  f[0] = type;
  f[1] = static_cast<char>(n >> 24);
  f[2] = static_cast<char>(n >> 16);
  f[3] = static_cast<char>(n >> 8);
  f[4] = static_cast<char>(n);
  return f + payload;
}

std::string nb_trimmed_name(const unsigned char *name16) {
  std::string s(reinterpret_cast<const char *>(name16), kNbNameLength);
  // The explicit length 2 keeps the NUL in the set; the bare literal would end at it.
  size_t end = s.find_last_not_of(std::string(" \0", 2));
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

bool nb_same_name(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool nb_parse_address(const std::string &text, std::string *host, uint16_t *port) {
  // The last colon splits, so "::1:139" gives host "::1" and port 139.
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  std::string digits = text.substr(colon + 1);
  // At most five digits keeps strtol far from overflow.
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  long p = std::strtol(digits.c_str(), nullptr, 10);
  if (p < 1 || p > 65535) return false;
  *host = text.substr(0, colon);
  *port = static_cast<uint16_t>(p);
  return true;
}

}  // namespace win
