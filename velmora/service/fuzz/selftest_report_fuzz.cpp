// A recorder's self-test, whatever it holds: the report is built from the
// bytes given and nothing past them, and grows as far as it needs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "service/selftest_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // An exact-size heap copy, so a read past the end is caught.
  std::vector<char> text(data, data + size);
  std::string report;
  const char *begin = text.empty() ? nullptr : text.data();
  convert_selftest(begin, begin ? begin + size : nullptr, &report);
  return 0;
}
