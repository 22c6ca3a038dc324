// Random store sequences through the export cell table: rows, columns and
// texts the writer could pass, including ones outside the table; the finished
// text must hold exactly one line per row up to the highest row stored.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "reports/export_cell_table.h"
#include "shell/program_type.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  // Header: initial rows (0 means 1000), columns 1 .. 16, the Excel option.
  int rows = data[0] % 64;
  int columns = 1 + data[1] % 16;
  set_excel_convertstate(data[2] & 1, 0, 0);
  size_t at = 3;
  TextInTempTabelleSchreiben(kCellTableStart, rows, columns, nullptr, nullptr);
  int highest = rows == 0 ? 1000 : rows;
  // Each store: row (2 bytes, up to 4095), column (1 byte, -1 .. 18), text length, text.
  while (at + 4 <= size) {
    int row = ((data[at] << 8) | data[at + 1]) % 4096;
    int column = static_cast<int>(data[at + 2] % 20) - 1;
    size_t length = data[at + 3];
    at += 4;
    if (length > size - at) length = size - at;
    std::string text(reinterpret_cast<const char *>(data + at), length);
    at += length;
    text = text.c_str();  // a cell text ends at its first terminator
    for (char &ch : text)
      if (ch == '\n') ch = ' ';  // a line break in a cell would end its row early
    TextInTempTabelleSchreiben(kCellTableStore, row, column, text.c_str(), nullptr);
    if (row >= 1 && column >= 1 && column <= columns && row > highest) highest = row;
  }
  char *finished = nullptr;
  TextInTempTabelleSchreiben(kCellTableFinish, 0, 0, nullptr, &finished);
  if (!finished) std::abort();
  int lines = 0;
  for (const char *p = finished; *p; ++p) lines += *p == '\n';
  if (lines != highest || std::strchr(finished, '@')) std::abort();
  std::free(finished);
  set_excel_convertstate(0, 0, 0);
  return 0;
}
