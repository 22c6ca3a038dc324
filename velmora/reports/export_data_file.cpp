/*
 * Lays out the export data in the module-level cell table and writes it as a CSV file for Excel or
 * as input for the ASCII report. A fixed header comes first, then the items in the order of their
 * position numbers: side by side in Excel mode, one below the other in ASCII mode. Beside the
 * cells two texts grow that describe the layout, the format lines for ASCII and the block
 * descriptors for Excel, and both must agree with the rows and columns really used. Once the table
 * is started, control has to reach its finish, which hands over the text and frees the table.
 */
#include "export_data_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_formatio.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "export_cell_table.h"
#include "export_header_texts.h"
#include "export_item_codes.h"
#include "export_paths_file.h"
#include "export_protocol_object.h"
#include "export_settings.h"
#include "export_text_file.h"
#include "graph/graph_titles.h"
#include "shell/custom_naming.h"
#include "shell/custom_numbers.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/office_automation.h"
#include "shell/program_type.h"
#include "shell/progress_text_dialog.h"
#include "shell/velmora_main.h"
#include "shell/version_info.h"

namespace {

constexpr int kTimeWidth = 30, kFlagWidth = 1, kValueWidth = 20;
// Tested in the status words that are combined over an item's value columns.
constexpr uint32_t kFlaggedBit = 0x10000;

std::string message(float id) {
  const char *text = LRST(id);
  return text ? text : "";
}

std::string trimmed(const std::string &text) {
  size_t a = text.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return text.substr(a, text.find_last_not_of(' ') - a + 1);
}

std::string format_int(const char *format, int a, int b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// Number cells and dates are stored as they are: the conversion is meant for them.
void number_cell(int row, int column, const std::string &text) {
  // An empty cell needs no entry: the finished table prints nothing for it anyway.
  if (!text.empty()) TextInTempTabelleSchreiben(kCellTableStore, row, column, text.c_str(), nullptr);
}
void text_cell(int row, int column, const std::string &text) { number_cell(row, column, ExportDataFile_TextCell(text)); }

// The element kind decides how the untyped array is read; an unknown kind gives 0. The caller
// checks that values is set and that k is below the buffer's count.
double value_at(const prot_bufstruct &buffer, int k) {
  switch (buffer.element_kind) {
    case kProtElementInt32: return static_cast<const int32_t *>(buffer.values)[k];
    case kProtElementFloat: return static_cast<const float *>(buffer.values)[k];
    case kProtElementTime: return static_cast<const double *>(buffer.values)[k];
    default: return 0;
  }
}

// The item's block descriptor D0 ... D9.
struct Descriptor {
  int d[10] = {};
  bool started = false;
  std::string text(bool flagging) const {
    char out[160];
    if (flagging)
      std::snprintf(out, sizeof out, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d#", d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7],
                    d[8], d[9]);
    else
      std::snprintf(out, sizeof out, "%d,%d,%d,%d,%d,%d,%d#", d[0], d[1], d[2], d[6], d[7], d[8], d[9]);
    return out;
  }
};

struct Captions {
  std::string title, quantity, unit, feeder, phase;
};

Captions captions_of(const prot_datastruct &item, int j, int mode) {
  Captions c;
  char title[kGraphTitleSize] = "";
  GraphTitel(&item, item.kind, title);
  c.title = title;
  // Edition 2 derives the names from the item's name and the phase index. The others take them
  // from the axis text and the buffer's name and leave the phase empty.
  if (Get_ProgrammType() == 2) {
    char quantity[kNameSize] = "", unit[kNameSize] = "";
    int feeder = 0;
    MessGrosse_Einheit_Abgang_Ermitteln(item.name, quantity, unit, &feeder);
    c.quantity = quantity;
    c.unit = unit;
    c.feeder = Abgang_Name(feeder);
    c.phase = Phase_Name(feeder, j);
  } else {
    // The unit is the axis text's bracketed tail, however long it is.
    std::string axis = item.kind == 5 ? item.x_axis_text : item.y_axis_text;
    // The last bracket counts: "Voltage [V]" splits into the quantity "Voltage" and the unit
    // "[V]".
    size_t bracket = axis.rfind('[');
    if (bracket != std::string::npos) {
      c.unit = trimmed(axis.substr(bracket));
      axis.resize(bracket);
    }
    c.quantity = trimmed(axis);
    c.feeder = trimmed(item.buffers[j].name);
  }
  std::string name = item.name;
  if (!name.empty() && (name[0] == '1' || name[0] == '2')) name.erase(0, 1);
  if (item.file_type == 11 && name.find("Line NoName") != std::string::npos) {
    char sum[kNameSize] = "";
    SummenAbgangName(item.feeder_sum_flags, 1, sum);
    // Value columns of the ASCII report are 20 wide, so 19 characters still leave a blank before
    // the text; for a longer name the other form is fetched.
    if (mode == kExportAsciiMode && std::strlen(sum) > 19) SummenAbgangName(item.feeder_sum_flags, 0, sum);
    c.feeder = sum;
  }
  return c;
}

std::string first_word(const std::string &text) {
  size_t a = text.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = text.find(' ', a);
  return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

void show_limit_message(float title, float text, const char *count, int value, int truncated) {
  std::string body = message(text);
  const std::string number = std::to_string(value), cut = std::to_string(truncated);
  // The search restarts from the beginning after each replacement. It ends because the inserted
  // digits cannot contain the placeholder.
  for (size_t at; (at = body.find(count)) != std::string::npos;) body.replace(at, std::strlen(count), number);
  for (size_t at; (at = body.find("#truncate#")) != std::string::npos;) body.replace(at, 10, cut);
  // The conversion works on a writable, terminated character buffer, hence the copy.
  std::vector<char> converted(body.begin(), body.end());
  converted.push_back('\0');
  Convert_String(converted.data(), 0);
  Beep();
  MessagePopup(message(title).c_str(), converted.data());
}

}  // namespace

std::string ExportDataFile_TextCell(const std::string &text) {
  std::string cell = text;
  // The finished table turns "@" into the cell separator and ";" into a point, so neither may stay
  // in a text. A point is stored as ";" to come back as a point instead of being converted like a
  // decimal point: "v1.2;a" is stored as "v1;2,a" and comes out as "v1.2,a".
  for (char &c : cell) {
    if (c == '@' || c == ';')
      c = ',';
    else if (c == '.')
      c = ';';
  }
  return cell;
}

std::string ExportDataFile_Path(int mode) {
  return ExportText_TempFile(mode == kExportExcelMode ? "TmpData.csv" : "AsciiReport.txt");
}

// Returns -1 for a missing object or a file that cannot be written, otherwise 0, also when the
// user cancelled or data were cut to fit the limits.
int ExcelDatenVorbereiten(int mode, ProtocolObject *object) {
  if (!object) return -1;
  const bool excel = mode == kExportExcelMode;
  const int edition = Get_ProgrammType();
  int rowLimit = 0, columnLimit = 0;
  ExportSettings_ExcelLimits(&rowLimit, &columnLimit);

  // The column count is fixed from here on, and a store beyond it is dropped; rows grow as needed.
  // Ten columns are the minimum because the descriptors go into column 10 of row 1.
  TextInTempTabelleSchreiben(kCellTableStart, 500, std::max(10, excel ? 6 * object->item_count : 10), nullptr,
                             nullptr);
  const std::string progressTitle = message(1.001f), cancelLabel = message(1.002f);
  const int progress = CreateProgressTextDialog(progressTitle.c_str(), nullptr, 0, cancelLabel.c_str());
  if (progress > 0) UpdateProgressTextDialog(progress, std::string(24, ' ').c_str(), 0);

  int deviceType = 0, applyFlagging = 0;
  // A result of 2 discards whatever was read and counts as 0. Flagging needs both device type 4
  // and the setting.
  if (get_int("DeviceType", 1, &deviceType) == 2) deviceType = 0;
  if (get_int("ApplyFlagging", 1, &applyFlagging) == 2) applyFlagging = 0;
  const bool flagging = deviceType == 4 && applyFlagging != 0;

  std::string format;
  text_cell(1, 1, Get_Version_Informationstring(2));
  text_cell(2, 1, ExportText_FileName(g_DefFileName));
  // Each format block is a row count, a column count and the widths. These two cover rows 1 and 2
  // and the empty row 3; the blocks that follow must keep step with the row numbers in the same
  // way.
  format += "2,1,0\n1,1,0\n";

  int row = 4;
  // The format reserves ten rows for these lines, 4 to 13.
  for (const ExportDescriptionLine &line : ExportHeader_Description()) {
    text_cell(row, 1, line.key);
    text_cell(row, 2, line.value);
    row++;
  }
  format += "10,2,-22,0\n1,1,0\n";

  text_cell(15, 1, message(1.003f));
  number_cell(15, 2, ExportHeader_FloatText("nominalVoltage", "%.2fV"));
  text_cell(15, 3, message(1.004f));
  number_cell(15, 4, ExportHeader_FloatText("nominalFreq", "%.2fHz"));
  text_cell(16, 1, message(1.005f));
  number_cell(16, 2, ExportHeader_FloatText("Overvoltage", "%.2f%%"));
  text_cell(16, 3, message(1.006f));
  number_cell(16, 4, ExportHeader_FloatText("VFall", "%.2f%%"));
  text_cell(17, 1, message(1.007f));
  number_cell(17, 2, ExportHeader_FloatText("VInterruption", "%.2f%%"));
  text_cell(17, 3, message(1.008f));
  number_cell(17, 4, ExportHeader_FloatText("ShortVintrlim", "%.3fs"));
  if (edition == 2) {
    text_cell(18, 1, message(1.009f));
    number_cell(18, 2, ExportHeader_MeanIntervalText());
  }
  format += "4,4,-20,-15,-20,-15\n1,1,0\n";

  if (edition == 2) {
    // The six headings have consecutive message numbers, 1.010 to 1.015.
    for (int c = 0; c < 6; c++) text_cell(20, c + 1, message(1.010f + c * 0.001f));
    for (const ExportChannelRow &channel : ExportHeader_ShownChannels()) {
      // The third cell is a number and is stored unchanged, so that the final conversion treats
      // its decimal point as one. Row 20 holds the headings, which leaves rows 21 to 60 of the
      // block for channels 0 to 39.
      for (int c = 0; c < 6; c++) {
        if (c == 2)
          number_cell(21 + channel.channel, 3, channel.cells[2]);
        else
          text_cell(21 + channel.channel, c + 1, channel.cells[c]);
      }
    }
    format += "41,6,-15,-15,-15,-15,-15,0\n";
  }
  format += "5,1,0\n";

  // r is the first value row, with four caption rows above it. With the 41-row channel block the
  // header takes 2+1+10+1+4+1+41+5 = 65 rows, so the captions start at 66 and r is 70; without it
  // 24 rows precede and r is 29. A change to a header block changes these numbers.
  int r = (!excel && CORVAN1K2K()) ? 29 : 70;
  int column = 1, rowsCut = 0, columnsCut = 0;
  bool columnsFull = false;
  Descriptor descriptor;
  std::string descriptors;
  std::vector<uint32_t> status;

  for (int position = 1; position <= object->processed_items; position++) {
    prot_datastruct *item = nullptr;
    for (int i = 0; i < object->item_count && i < kProtMaxItems && !item; i++)
      if (object->items[i] && (object->items[i]->item_flags & kProtItemNumberMask) == position) item = object->items[i];
    if (!item) {
      const std::string title = message(1.017f);
      MessagePopup(title.c_str(), message(1.016f).c_str());
      continue;
    }
    int n = item->buffer_count > 0 ? item->buffers[0].count : 0;
    if (n <= 0) continue;
    if (excel && n > rowLimit - r) {
      // With a limit of 1000 rows and r = 70, an item of 1200 values keeps 930 and 270 are cut.
      // The largest cut of the items is reported at the end.
      rowsCut = std::max(rowsCut, n - (rowLimit - r));
      n = rowLimit - r;
      if (n <= 0) continue;
    }

    char typeCode[64] = "", typeText[256] = "";
    convert_File_type_to_string(item->file_type, typeCode, typeText);
    const std::string progressText = std::string(typeText) + " \r\n" + (item->buffer_count ? item->title : "");
    // A result of 1 ends the loop, but the items collected so far are still written below.
    if (progress > 0 && UpdateProgressTextDialog(progress, progressText.c_str(), 1) == 1) {
      ShutdownExcel(1);
      break;
    }

    bool selected[kProtMaxBuffers] = {};
    int s = 0;
    for (int j = 0; j < kProtMaxBuffers; j++) {
      selected[j] = (item->item_flags >> (kProtColumnFlagShift + j)) & 1;
      if (selected[j]) s++;
    }
    if (excel) {
      // After the first item that does not fit, the later ones are left out too, even if they are
      // narrower. Their selected columns plus one are added to the reported count.
      if (columnsFull) {
        columnsCut += s + 1;
        continue;
      }
      if (column + s > columnLimit) {
        columnsFull = true;
        columnsCut = s + 1;
        continue;
      }
    }

    int exported = 0;
    bool titlePending = false;
    std::string pendingTitle;
    std::vector<int> valueColumns;
    for (int j = 0; j < item->buffer_count && j < kProtMaxBuffers; j++) {
      // The ASCII report gets buffer 0 even when it is not selected, as its first column.
      if (!(selected[j] || (!excel && j == 0))) continue;
      exported++;
      const prot_bufstruct &buffer = item->buffers[j];
      const Captions caption = captions_of(*item, j, mode);
      const int available = std::min(n, buffer.count);
      // The largest magnitude picks one factor and one number format for the whole column, so its
      // values share a scale.
      float largest = 0;
      for (int k = 0; k < available && buffer.values; k++)
        largest = std::max(largest, static_cast<float>(std::fabs(value_at(buffer, k))));
      float factor = 1.0f;
      char numberFormat[32] = "";
      AusgabeFormatErmitteln(largest, &factor, numberFormat);
      auto number_text = [&](int k) {
        char text[128] = "";
        Fmt(text, numberFormat, value_at(buffer, k) * factor);
        return std::string(text);
      };

      if (j == 0) {
        titlePending = true;
        pendingTitle = caption.title;
        // An item's descriptor is complete only when the next one begins, because D7 grows with
        // its value columns; the last one is added after the loop.
        if (descriptor.started) descriptors += descriptor.text(flagging);
        descriptor = Descriptor{};
        descriptor.started = true;
        descriptor.d[9] = (item->kind != 5 && item->kind != 6) ? 1 : 0;
        descriptor.d[0] = column;
        descriptor.d[1] = 1;
        descriptor.d[2] = n;
        // The flag column sits between time and values, so the first value column moves one to the
        // right.
        if (flagging) {
          column++;
          descriptor.d[3] = column;
          descriptor.d[4] = 1;
          descriptor.d[5] = n;
        }
        column++;
        descriptor.d[6] = column;
        descriptor.d[7] = 0;
        descriptor.d[8] = n;
        // The ASCII title stands above the time column; for Excel it waits for the first value
        // column.
        if (!excel) text_cell(r - 4, descriptor.d[0], caption.title);
        const std::string axis = item->x_axis_text;
        text_cell(r - 3, descriptor.d[0], (item->kind == 5 || item->kind == 6) ? axis : first_word(axis));
        if (flagging) text_cell(r - 3, descriptor.d[3], FlaggedCaption());
        for (int k = 0; k < available && buffer.values; k++) {
          if (buffer.element_kind == kProtElementTime) {
            char time[kProtTimeTextSize + 40] = "";
            if (item->kind == 17)
              InsertTime(item, value_at(buffer, k), time, 3, -1);
            else
              InsertTime(item, value_at(buffer, k), time, 0, 1);
            // Time texts and numbers go in unchanged, because the final conversion is to handle
            // their separators.
            number_cell(r + k, descriptor.d[0], time);
          } else {
            number_cell(r + k, descriptor.d[0], number_text(k));
          }
        }
        // Starts the item with clear status words, so that marks of the item before do not carry
        // over.
        status.assign(n, 0);
      } else {
        descriptor.d[7]++;
        if (excel && titlePending) {
          text_cell(r - 4, column, pendingTitle);
          titlePending = false;
        }
        std::string quantity;
        if (item->kind == 5) {
          const std::string axis = item->y_axis_text;
          size_t bracket = axis.find('[');
          // For kind 5 the heading is the bracketed part of the y axis text, since captions_of
          // took quantity and unit from the x axis.
          quantity = bracket == std::string::npos ? "-?-MessGroesse" : axis.substr(bracket);
        } else {
          quantity = caption.quantity + " " + caption.unit;
        }
        text_cell(r - 3, column, quantity);
        text_cell(r - 2, column, caption.feeder);
        text_cell(r - 1, column, caption.phase);
        for (int k = 0; k < available && buffer.values; k++) number_cell(r + k, column, number_text(k));
        valueColumns.push_back(j);
        column++;
      }
    }

    if (flagging) {
      status.resize(n, 0);
      // The status words of the exported value columns are combined with OR, so one flagged phase
      // marks the whole row: the bit set for k = 5 in one of three columns marks row r + 5.
      // Buffers without status words add nothing.
      for (int j : valueColumns) {
        const prot_bufstruct &buffer = item->buffers[j];
        if (!buffer.aux2) continue;
        const uint32_t *words = static_cast<const uint32_t *>(buffer.aux2);
        for (int k = 0; k < n && k < buffer.count; k++) status[k] |= words[k];
      }
      for (int k = 0; k < n; k++)
        if (status[k] & kFlaggedBit) text_cell(r + k, descriptor.d[3], FlaggedCharacter());
    }

    if (!excel) {
      const int columns = exported + (flagging ? 1 : 0);
      // Four caption rows, n value rows and an empty one make n + 5. With flagging, 1008 rows and
      // three value columns give "1013,5,-30,-1,20,20,20".
      std::string line = format_int("%d,%d", n + 5, columns);
      for (int c = 0; c < columns; c++) {
        if (c == 0)
          line += format_int(",-%d", kTimeWidth);
        else if (c == 1 && flagging)
          line += format_int(",-%d", kFlagWidth);
        else
          line += format_int(",%d", kValueWidth);
      }
      format += line + "\n";
      // The next item starts below this one, again in column 1. In Excel mode r stays and the
      // column runs on.
      r += n + 5;
      column = 1;
    }
  }
  if (descriptor.started) descriptors += descriptor.text(flagging);
  format += "{END}\n";

  char *table = nullptr;
  const std::string path = ExportDataFile_Path(mode);
  std::string content;
  if (excel) {
    // The "#" separates descriptors, so the last one is dropped. The text must be in its cell
    // before the table is finished.
    if (!descriptors.empty()) descriptors.pop_back();
    number_cell(1, 10, descriptors);
    DateiPfadInfoErstellen(1);
    TextInTempTabelleSchreiben(kCellTableFinish, 0, 0, nullptr, &table);
    content = table ? table : "";
  } else {
    TextInTempTabelleSchreiben(kCellTableFinish, 0, 0, nullptr, &table);
    // The format lines go in front of the table, which is where ExportAsciiReport_Text looks for
    // them. If the table could not be built, they are written alone.
    content = format + (table ? table : "");
  }
  // The finished text was allocated for this caller; content holds its own copy.
  std::free(table);
  // Cleared so that the message below names an error of this write and not an older one.
  errno = 0;
  const bool written = ExportText_WriteCrLf(path, content);
  if (!written)
    std::fprintf(stderr, "export: the data file \"%s\" cannot be written (%s)\n", path.c_str(),
                 errno ? std::strerror(errno) : "write failed");

  DiscardProgressTextDialog(progress);
  // r has not moved in Excel mode, the one mode that cuts, so this is the same room the loop
  // worked with.
  if (rowsCut > 0) show_limit_message(1.035f, 1.036f, "#rows#", rowLimit - r, rowsCut);
  if (columnsCut > 0) show_limit_message(1.037f, 1.038f, "#cols#", columnLimit, columnsCut);
  return written ? 0 : -1;
}
