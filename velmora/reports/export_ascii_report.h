// The fixed-width ASCII report made from the ASCII form of the export data
// file: format lines (row count, column count, one width per column) up to
// "{END}", then the table lines, cells separated by ";". A width w prints a
// cell padded to |w| (negative: left-aligned, positive: right-aligned), 0
// unpadded; the printed cells are joined without separators.
#pragma once

#include <string>

// The report's lines, each ending in "\n". Lines of any length; a table line
// with more cells than its block has columns prints its first cells only;
// format lines that are not numbers end the report.
std::string ExportAsciiReport_Text(const std::string &dataFile);
