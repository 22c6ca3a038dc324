/*
 * Composes the whole text in memory first: a heading block, the description lines, a four-column
 * block of nominal and limit values, and the channel table. Labels come from the message texts,
 * values from the ExportHeader functions, and both tables pass through one alignment helper. Lines
 * end in a plain line feed until the finished text is written in one go. Printing starts only
 * after that write has succeeded, because the print dialog receives the file's path and not the
 * text.
 */
#include "export_settings_summary.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cvi_timebase.h"
#include "cvi_userint.h"
#include "export_header_texts.h"
#include "export_text_file.h"
#include "shell/custom_time.h"
#include "shell/messages.h"
#include "shell/printlst.h"
#include "shell/velmora_main.h"
#include "shell/version_info.h"

namespace {

// A message that LRST answers with null becomes an empty string, since a std::string must not be
// built from a null pointer.
std::string message(float id) {
  const char *text = LRST(id);
  return text ? text : "";
}

// Every cell left-aligned and padded to its column's longest text, two blanks
// between columns, the last column padded as well.
void append_aligned(std::string &text, const std::vector<std::vector<std::string>> &rows, size_t headerRows = 0) {
  // All widths must be known before the first cell is written, because a later row can widen an
  // earlier column: "ab" above "abcd" is padded to 4. Rows may differ in length. Widths count
  // bytes.
  std::vector<size_t> widths;
  for (const auto &row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t c = 0; c < row.size(); c++) widths[c] = std::max(widths[c], row[c].size());
  }
  for (size_t r = 0; r < rows.size(); r++) {
    for (size_t c = 0; c < rows[r].size(); c++) {
      if (c) text += "  ";
      text += rows[r][c];
      text.append(widths[c] - rows[r][c].size(), ' ');
    }
    text += '\n';
    // Sets a blank line below the heading rows; the default 0 matches no row, since r + 1 starts
    // at 1.
    if (r + 1 == headerRows) text += '\n';
  }
}

std::string today(void) {
  cvi_time_t now = cvi_time(nullptr);
  struct tm *broken = get_local_or_gmt(17, now);
  char text[32] = "";
  // Without a broken-down time the text stays empty and the summary gets a blank date line.
  if (broken) std::strftime(text, sizeof text, "%d.%m.%Y", broken);
  return text;
}

}  // namespace

int Excel_Protokoll_Kopf(void) {
  std::string text = message(1.020f) + "\n\n";
  text += std::string(Get_Version_Informationstring(2)) + "\n";
  text += ExportText_FileName(g_DefFileName) + "\n";
  text += today() + "\n\n";

  for (const ExportDescriptionLine &line : ExportHeader_Description()) {
    char head[32];
    std::snprintf(head, sizeof head, "%-20s ", line.key.c_str());
    // Keys of up to 20 characters are padded so that their values start in the same column. A
    // longer key bypasses the buffer, which would cut it from 31 characters on, and is followed by
    // one blank.
    text += (line.key.size() > 20 ? line.key + " " : std::string(head)) + line.value + "\n";
  }
  text += '\n';

  append_aligned(text, {
                           {message(1.021f), ExportHeader_FloatText("nominalVoltage", "%.2fV"), message(1.022f),
                            ExportHeader_FloatText("nominalFreq", "%.2fHz")},
                           {message(1.023f), ExportHeader_FloatText("Overvoltage", "%.2f%%"), message(1.024f),
                            ExportHeader_FloatText("VFall", "%.2f%%")},
                           {message(1.025f), ExportHeader_FloatText("VInterruption", "%.2f%%"), message(1.026f),
                            ExportHeader_FloatText("ShortVintrlim", "%.3fs")},
                           {message(1.027f), ExportHeader_MeanIntervalText(), "", ""},
                       });
  text += '\n';

  std::vector<std::vector<std::string>> channels;
  channels.push_back({message(1.029f), message(1.030f), message(1.031f), message(1.032f), message(1.033f),
                      message(1.034f)});
  for (const ExportChannelRow &row : ExportHeader_ShownChannels())
    channels.push_back(std::vector<std::string>(std::begin(row.cells), std::end(row.cells)));
  append_aligned(text, channels, 1);

  const std::string path = ExportText_TempFile("TmpData.txt");
  // Cleared so that the message below cannot show the reason of an earlier, unrelated failure.
  errno = 0;
  if (!ExportText_WriteCrLf(path, text)) {
    const std::string why = message(8.016f) + " " + path + (errno ? std::string("\n") + std::strerror(errno) : "");
    MessagePopup(message(1.020f).c_str(), why.c_str());
    return -1;
  }
  print_dialog_start(0, 0, kPrintTextFile, path.c_str());
  return 0;
}
