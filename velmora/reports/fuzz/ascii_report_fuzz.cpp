// Random ASCII data files through the report writer: format lines of any
// numbers, table lines of any length. The report never has more lines than
// the data file, and each ends in a line feed. Also the description-line split of the
// definition text, which the export header and the settings summary print.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "reports/export_ascii_report.h"
#include "reports/export_header_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::string report = ExportAsciiReport_Text(text);
  size_t inputLines = 1, reportLines = 0;
  for (char c : text) inputLines += c == '\n';
  for (char c : report) reportLines += c == '\n';
  if (reportLines > inputLines) std::abort();
  if (!report.empty() && report.back() != '\n') std::abort();
  // The same bytes as a description line of the definition: key and value
  // come from the line and carry no blank at either end.
  const ExportDescriptionLine line = ExportHeader_SplitLine(text);
  for (const std::string *part : {&line.key, &line.value}) {
    if (part->size() > text.size()) std::abort();
    if (!part->empty() && (part->front() == ' ' || part->back() == ' ')) std::abort();
  }
  return 0;
}
