/*
 * Runs the Excel and ASCII exports and writes protocol objects as plain text. Both runs take the
 * object from the generator, let ExcelDatenVorbereiten turn it into a data file and delete the
 * object themselves. The Excel run then starts the macro workbook, while the ASCII run reads the
 * data file back, formats it as a report and writes that to the chosen file. WriteASCIIProtocol
 * works differently: it reads an object that stays its caller's and formats the columns directly.
 * Return paths that follow a SetWaitCursor(1) switch the cursor back first.
 */
#include "export_runs.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_analysis.h"
#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "export_ascii_report.h"
#include "export_data_file.h"
#include "export_en50160.h"
#include "export_generator.h"
#include "export_item_codes.h"
#include "export_paths_file.h"
#include "export_protocol_object.h"
#include "export_text_file.h"
#include "shell/custom_numbers.h"
#include "shell/messages.h"
#include "shell/office_automation.h"
#include "shell/progress_text_dialog.h"
#include "shell/vlm695.h"

namespace {

constexpr int kPhasorSelector = 101;

ExportGeneratorRun g_generator = nullptr;

// The pointer is tested at each call, so a generator set between two runs takes effect at the next
// one.
ProtocolObject *run_generator(void) { return g_generator ? g_generator() : start_protocol_server(); }

// A null text becomes an empty string, because building a std::string from a null pointer is
// undefined.
std::string message(float id) {
  const char *text = LRST(id);
  return text ? text : "";
}

// "The file cannot be created: <path>" under the ASCII export's title.
void file_failure(const std::string &path) {
  // Callers set errno to 0 before their file work, so an old error is not shown as the cause.
  // While it is still 0, the message ends with the path.
  const std::string text = message(8.016f) + " " + path + (errno ? std::string("\n") + std::strerror(errno) : "");
  MessagePopup(message(8.017f).c_str(), text.c_str());
}

std::string read_whole(const std::string &path, bool *ok) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  std::ostringstream text;
  if (*ok) text << in.rdbuf();
  // An empty file counts as a success: inserting no characters sets the fail bit on text, not on
  // in, and only in is tested.
  if (*ok && in.bad()) *ok = false;
  return text.str();
}

std::string time_text(const prot_datastruct *item, double x, int mode, int fraction) {
  char text[kProtTimeTextSize + 40] = "";
  InsertTime(item, x, text, mode, fraction);
  return text;
}

std::string printf_text(const char *format, double value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::vector<std::string> words_of(const char *text) {
  std::vector<std::string> words;
  std::istringstream in(text ? text : "");
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Menu callbacks return nothing, so this adapter drops the result of menu_start_excel.
void menu_start_excel_item(int menuBar, int menuItem, void *callbackData, int panel) {
  menu_start_excel(menuBar, menuItem, callbackData, panel);
}

}  // namespace

void ExportRuns_SetGenerator(ExportGeneratorRun generator) { g_generator = generator; }

int start_excel_from_ascii(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) Start_Excel_Eval();
  return 0;
}

int menu_start_excel(int, int, void *, int) { return Start_Excel_Eval(); }

int Start_Excel_Eval(void) {
  ProtocolObject *object = run_generator();
  if (!object) return -1;
  SetWaitCursor(1);
  ExcelDatenEN50160Vorbereiten();
  errno = 0;
  // The data file has to be complete before Excel starts; if it fails, Excel is not started at
  // all.
  if (ExcelDatenVorbereiten(kExportExcelMode, object) != 0) {
    file_failure(ExportDataFile_Path(kExportExcelMode));
    DelProtocolObject(object);
    SetWaitCursor(0);
    return -1;
  }
  char macro[kIniValueMax + 1] = "";
  ReadAppIniFile("EXPORT", "ExportGenerator_MacroFile", macro, "", 0);
  const int started = start_excel(macro);
  // The result is kept in started, so the object is deleted and the cursor restored on both
  // outcomes before a message opens.
  DelProtocolObject(object);
  SetWaitCursor(0);
  if (started != 0) {
    const std::string text = message(1.039f) + " " + macro;
    MessagePopup(message(1.001f).c_str(), text.c_str());
    return -1;
  }
  return 0;
}

int Start_Ascii_Eval(void) {
  DateiPfadInfoErstellen(0);
  char folder[kIniValueMax + 1] = "";
  ReadAppIniFile("EXPORT", "ExcelExport_ArchivePath", folder, "", 0);
  if (!folder[0]) GetProjectDir(folder);
  char chosen[MAX_PATHNAME_LEN] = "";
  const int picked = FileSelectPopup(folder, "*.txt", "*.txt", message(8.011f).c_str(), VAL_OK_BUTTON, 0, 0, 1, 1,
                                     chosen);
  // The file is picked before the generator runs, so a cancelled dialog costs no run and leaves no
  // object to delete.
  if (picked != VAL_EXISTING_FILE_SELECTED && picked != VAL_NEW_FILE_SELECTED) return -1;

  SetWaitCursor(1);
  ProtocolObject *object = run_generator();
  if (!object) {
    SetWaitCursor(0);
    return -1;
  }
  errno = 0;
  const int prepared = ExcelDatenVorbereiten(kExportAsciiMode, object);
  // The report is made from the data file alone, so the object can go now and the error returns
  // below have nothing to free.
  DelProtocolObject(object);
  const std::string dataPath = ExportDataFile_Path(kExportAsciiMode);
  bool readable = false;
  // readable stays false when the preparation failed, so the one test below covers both failures.
  const std::string data = prepared == 0 ? read_whole(dataPath, &readable) : std::string();
  if (!readable) {
    file_failure(dataPath);
    SetWaitCursor(0);
    return -1;
  }
  errno = 0;
  if (!ExportText_WriteCrLf(chosen, ExportAsciiReport_Text(data))) {
    std::remove(chosen);
    file_failure(chosen);
    SetWaitCursor(0);
    return -1;
  }
  SetWaitCursor(0);
  return 0;
}

// Collects the whole text in memory and opens the file only at the end, so a cancelled run or a
// missing item leaves an existing file at path untouched.
int WriteASCIIProtocol(ProtocolObject *object, int selector, const char *path) {
  if (!object || !path) return -1;
  const std::string title = message(8.012f), cancelLabel = message(8.013f);
  const int progress = CreateProgressTextDialog(title.c_str(), nullptr, 0, cancelLabel.c_str());
  // Without a dialog (0 or a negative handle) the export still runs, but it cannot be cancelled.
  if (progress > 0) UpdateProgressTextDialog(progress, std::string(24, ' ').c_str(), 0);

  std::string text;
  bool cancelled = false, missing = false;
  for (int i = 0; i < object->item_count && i < kProtMaxItems; i++) {
    const prot_datastruct *item = object->items[i];
    // A null entry gives up the whole export, whereas an item without columns is just skipped.
    if (!item) {
      missing = true;
      break;
    }
    if (item->buffer_count < 1) continue;
    char typeCode[64] = "", typeText[256] = "";
    convert_File_type_to_string(item->file_type, typeCode, typeText);
    text += std::string("\r\n") + item->name + "\r\n" + item->title + "\r\n" + typeText;
    const std::string progressText = std::string("\r\n") + typeText + " \r\n" + item->title;
    if (progress > 0 && UpdateProgressTextDialog(progress, progressText.c_str(), 1) == 1) {
      cancelled = true;
      break;
    }
    const double span = item->end_time - item->begin_time;
    // Mode 1 makes InsertTime add begin_time, so x = 0 prints the start and x = span the end of
    // the item. Fraction -1 leaves the decimals to the time-resolution option.
    text += "\r\n" + time_text(item, 0, 1, -1) + " - " + time_text(item, span, 1, -1) + "\r\n\r\n";

    // The item has room for kProtMaxBuffers columns, so a larger count is cut before it serves as
    // an index.
    const int buffers = item->buffer_count < kProtMaxBuffers ? item->buffer_count : kProtMaxBuffers;
    std::string captions;
    if (selector != kPhasorSelector) {
      // Column 0 is headed by the x axis text, so captions start at 1. Two buffers give one
      // caption without a phase; four give "Phase 1" to "Phase 3".
      for (int j = 1; j < buffers; j++) {
        char line[256];
        if (buffers < 3)
          std::snprintf(line, sizeof line, "Spalte %d: %s\r\n", j, item->y_axis_text);
        else
          std::snprintf(line, sizeof line, "Spalte %d: %s - Phase %d\r\n", j, item->y_axis_text, j);
        text += line;
        // 16 characters, a space and one digit make 18, the width of the number fields below.
        std::snprintf(line, sizeof line, "%16s %d", "Spalte", j);
        captions += line;
      }
    }
    // Only the first two words of the axis text are used: "Time [s] abs" gives "Time [s]". Missing
    // words become empty strings.
    const std::vector<std::string> words = words_of(item->x_axis_text);
    text += "\r\n" + (words.size() > 0 ? words[0] : std::string()) + " " + (words.size() > 1 ? words[1] : "") +
            captions + "\r\n";

    // The phasor form reads buffers 1 and 2 of a row as its real and imaginary parts.
    const bool phasor = selector == kPhasorSelector && buffers >= 3 &&
                        item->buffers[1].element_kind == kProtElementFloat &&
                        item->buffers[2].element_kind == kProtElementFloat;
    const std::string magnitudeLabel = message(8.014f), angleLabel = message(8.015f);
    // Column 0 sets the number of rows; k is checked against the count of each other column, so a
    // shorter one is not read past its end.
    for (int k = 0; k < item->buffers[0].count; k++) {
      for (int j = 0; j < buffers; j++) {
        const prot_bufstruct &buffer = item->buffers[j];
        if (k >= buffer.count || !buffer.values) continue;
        // Buffer 2 was already printed as part of the phasor at j = 1.
        if (phasor && j == 2) continue;
        if (phasor && j == 1) {
          if (k >= item->buffers[2].count || !item->buffers[2].values) continue;
          const double re = static_cast<const float *>(buffer.values)[k];
          const double im = static_cast<const float *>(item->buffers[2].values)[k];
          const double magnitude = std::sqrt(re * re + im * im);
          // atan covers only -90 to 90 degrees, so the two left quadrants are shifted: re = -1, im
          // = 1 gives -45 + 180 = 135, and re = im = -1 gives 45 - 180 = -135. The zero test
          // avoids 0/0, which would give NaN.
          double angle = (re == 0 && im == 0) ? 0 : RadToDeg(std::atan(im / re));
          if (re < 0 && im < 0) angle -= 180;
          if (re < 0 && im > 0) angle += 180;
          char line[512];
          std::snprintf(line, sizeof line, "\r\n           %s          %s[grad]\r\n%18g%18g", magnitudeLabel.c_str(),
                        angleLabel.c_str(), magnitude, angle);
          text += line;
          continue;
        }
        switch (buffer.element_kind) {
          case kProtElementTime: {
            const double x = static_cast<const double *>(buffer.values)[k];
            // Spans under a minute print x as plain seconds, such as 1.500000; longer ones print
            // the date and time of begin_time + x.
            text += span < 60 ? time_text(item, x, 2, -1) : time_text(item, x, 0, -1);
            break;
          }
          case kProtElementFloat:
            text += printf_text("%18.6g", static_cast<const float *>(buffer.values)[k]);
            break;
          case kProtElementInt32: {
            char number[32];
            std::snprintf(number, sizeof number, "%18d", static_cast<const int32_t *>(buffer.values)[k]);
            text += number;
            break;
          }
          default: break;
        }
      }
      text += "\r\n";
    }
  }

  int result = 0;
  if (missing || cancelled) {
    result = -1;
  } else {
    // The conversion works in place on a C string, hence the writable copy with a terminator. It
    // must keep the length, as the write below takes the buffer size less that terminator.
    std::vector<char> converted(text.begin(), text.end());
    converted.push_back('\0');
    convert_points_format(converted.data());
    errno = 0;
    FILE *file = std::fopen(path, "wb");
    const size_t length = converted.size() - 1;
    bool written = file && std::fwrite(converted.data(), 1, length, file) == length;
    // fclose writes out what is still buffered, so a full disk may show only here.
    if (file && std::fclose(file) != 0) written = false;
    if (!written) {
      if (file) std::remove(path);
      file_failure(path);
      result = -1;
    }
  }
  DiscardProgressTextDialog(progress);
  return result;
}

void ExportRuns_RegisterCallbacks(void) {
  // The menu entry is written out because its registered name differs from the adapter it calls.
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(start_excel_from_ascii),
      {"menu_start_excel", nullptr, nullptr, menu_start_excel_item, nullptr},
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
