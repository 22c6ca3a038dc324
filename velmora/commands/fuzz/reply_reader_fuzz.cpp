// A recorder's reply, parsed and read by the readers every translator uses:
// texts and attributes converted back to the program's code page, the date
// and time, and the standard answer.
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "commands/cv1_frame.h"
#include "kxp.h"
#include "xml/xml_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  kxp_handle parser = kxp_initialize();
  if (!parser) return 0;
  kxp_parse_buffer(parser, reinterpret_cast<const char *>(data), static_cast<int>(size));
  char text[129];
  kxp_util_xpath_text(parser, res_p, "/name", text, sizeof text);
  kxp_util_xpath_text(parser, "//", "*", text, 2);
  kxp_util_xpath_attribute(parser, "//*[@*]", "id", text, sizeof text);
  struct tm t;
  kxp_util_xpath_datetime(parser, res_p, &t);
  cv1_standard_reply(parser, nullptr);
  kxp_release(parser);
  return 0;
}
