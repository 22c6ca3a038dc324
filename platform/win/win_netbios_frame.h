// The frames NetBIOS sessions are carried in over TCP. Each frame is a type
// byte, a 4-byte big-endian payload length and the payload:
//   'C' call request: called name (16 bytes), calling name (16 bytes)
//   'A' call accepted (empty)      'R' call refused: the NetBIOS code (1 byte)
//   'M' one message (0 to 65535 bytes)   'H' hang-up (empty)
// A message keeps its boundaries: one send is one receive on the other side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace win {

enum { kNbNameLength = 16, kNbMaxMessage = 65535 };

struct NbFrame {
  char type = 0;
  std::string payload;
};

enum {
  kNbFrameIncomplete = 0,   // more bytes are needed
  kNbFrameMalformed = -1,   // unknown type or a length the type does not allow
  kNbFrameTooLong = -2,     // a message announced as longer than 65535 bytes
};

// The bytes the first frame in data takes (> 0, frame filled in) or a code above.
long nb_parse_frame(const unsigned char *data, size_t size, NbFrame *frame);
std::string nb_make_frame(char type, const std::string &payload);

// A NetBIOS name as the layer compares it: trailing blanks and NULs off.
std::string nb_trimmed_name(const unsigned char *name16);
bool nb_same_name(const std::string &a, const std::string &b);  // regardless of case
// "host:port" of the settings; false when malformed.
bool nb_parse_address(const std::string &text, std::string *host, uint16_t *port);

}  // namespace win
