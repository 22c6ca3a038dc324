// A recorder's reply (and a request) as the communication trace writes them:
// wrapped in an element, the result must always be well-formed content (the
// checker refuses an XML declaration or a processing instruction named "xml").
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/trace_xml.h"

namespace {

void check(const std::string &traced) {
  // A ">" after it must not close a "]]" the text ends with.
  std::string wrapped = "<trace>" + traced + "></trace>";
  bool wellFormed = false;
  if (TraceXml_ContentEnd(wrapped, &wellFormed) != wrapped.size() || !wellFormed) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const char *bytes = reinterpret_cast<const char *>(data);
  int length = static_cast<int>(size);
  check(TraceXml_Reply(bytes, length));
  std::string request = TraceXml_Request(bytes, length);
  check(request);
  std::string cdata = "<![CDATA[" + TraceXml_CdataContent(bytes, length) + "]]>";
  check(cdata);
  return 0;
}
