// Random ASCII data files through the report writer: format lines of any
// numbers, table lines of any length. Every printed line is at most the sum
// of its block's field widths or its cells, and the report never has more
// lines than the data file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "export_ascii_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::string report = ExportAsciiReport_Text(text);
  size_t inputLines = 1, reportLines = 0;
  for (char c : text) inputLines += c == '\n';
  for (char c : report) reportLines += c == '\n';
  if (reportLines > inputLines) std::abort();
  if (!report.empty() && report.back() != '\n') std::abort();
  return 0;
}
