// Random definition texts through the report's header readers: the
// description split into its ten customer-data lines, the firmware text
// and the rich-text escaping of both, which must stay one closed document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "reports/en50160_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const char *input = text.c_str();  // stops at the first NUL, as a definition text does
  std::string labels[10], texts[10];
  EN50160_DescriptionLines(input, labels, texts);
  std::string all = EN50160_FirmwareText(input);
  for (int i = 0; i < 10; ++i) all += labels[i] + texts[i];
  std::string escaped = EN50160_ReportText(kReportWord, all.c_str());
  // Escaped text never opens or closes a group of its own.
  int depth = 0;
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '\\') {
      ++i;
      continue;
    }
    if (escaped[i] == '{') ++depth;
    if (escaped[i] == '}') --depth;
    if (depth != 0 || static_cast<unsigned char>(escaped[i]) > 127) std::abort();
  }
  return 0;
}
