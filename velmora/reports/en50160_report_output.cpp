// The EN 50160 report file: header, limit and table texts collected under
// their keys, then the template of the output kind filled with them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_registry.h"
#include "en50160_kernels.h"
#include "en50160_report.h"
#include "shell/custom_files.h"
#include "shell/custom_memory.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/velmora_main.h"
#include "shell/version_info.h"
#include "shell/vlm695.h"

namespace {

// kPathRoom is also the room EN50160_Protokoll expects behind outPath. Device type 4 is the one
// whose hysteresis and flagging state are reported; other types get "---".
enum { kPathRoom = 260, kDescriptionRoom = 10000, kDeviceSecondGeneration = 4 };

struct KindFiles {
  const char *templateStem;  // followed by the language and the extension
  const char *extension;
  const char *outputDirKey;
  const char *outputName;
};

// Any kind other than Word and Excel gets the plain text files. With the language "eng" the Word
// template is EN50160_Word_eng.rtf; the Excel template is a .txt although its output is a .csv.
KindFiles kindFiles(int kind) {
  if (kind == kReportWord) return {"EN50160_Word_", ".rtf", "TempPath", "TmpEN50160.rtf"};
  if (kind == kReportExcel) return {"EN50160_Excel_", ".txt", "Export_ArchivePath", "EN50160_Protocol.csv"};
  return {"EN50160_Ascii_", ".txt", "Export_ArchivePath", "EN50160_Protocol.txt"};
}

std::string iniText(const char *section, const char *key, const char *fallback) {
  char value[kIniValueMax + 1] = "";
  ReadAppIniFile(section, key, value, fallback, 0);
  return value;
}

std::string join(const std::string &dir, const std::string &file) {
  char path[kPathRoom * 2] = "";
  MakePathname(dir.c_str(), file.c_str(), path);
  return path;
}

// A nonzero result of get_int means the key could not be read; v is then set again, so nothing the
// failed call left in it gets out.
int defInt(const char *key, int fallback) {
  int v = fallback;
  if (get_int(key, 1, &v) != 0) v = fallback;
  return v;
}

// The struct has no destructor: EN50160_Protokoll creates the collection and frees it, and a copy
// of a Report would share the same handle. Use add for text that is already escaped or holds
// markup, addText for raw text, so that nothing is escaped twice.
struct Report {
  KeyedCollection collection = nullptr;
  int kind = kReportAscii;
  void add(const char *key, const std::string &value) { Collection_AddItem(&collection, key, value.c_str()); }
  // Outside text: escaped for the document.
  void addText(const char *key, const std::string &value) { add(key, EN50160_ReportText(kind, value.c_str())); }
};

std::string formatted(const char *format, double v) {
  char s[80];
  std::snprintf(s, sizeof s, format, v);
  return s;
}

// One limit placeholder: "---" when its key cannot be read.
void limitPlaceholder(Report &r, const char *name, const char *key, const char *format, double offset = 0.0,
                      double sign = 1.0) {
  float v = 0.0f;
  if (get_float(key, 1, &v) != 0) {
    r.add(name, "---");
    return;
  }
  // The defaults print the value itself; offset and sign turn a deviation into an absolute limit.
  r.add(name, formatted(format, offset + sign * v));
}

// The 100 % keys fall back to the 95 % ones.
void limitWithFallback(Report &r, const char *name, const char *key, const char *fallback) {
  // The second key is read only when the first one fails, so a 100 % limit of 0 that can be read
  // is printed and not replaced.
  float v = 0.0f;
  if (get_float(key, 1, &v) != 0 && get_float(fallback, 1, &v) != 0) {
    r.add(name, "---");
    return;
  }
  r.add(name, formatted("%.2f%%", v));
}

// Both voltage placeholders get a value, but just one gets the number: 230 with lineToLine 0 gives
// "230.00V" for NominalVoltage and "---" for NominalVoltagePP.
void limitPlaceholders(Report &r, int deviceType, int lineToLine) {
  float un = 0.0f;
  bool haveUn = get_float("nominalVoltage", 1, &un) == 0;
  std::string voltage = haveUn ? formatted("%.2fV", un) : "---";
  r.add("NominalVoltage", lineToLine ? "---" : voltage);
  r.add("NominalVoltagePP", lineToLine ? voltage : "---");
  limitPlaceholder(r, "NominalFreq", "nominalFreq", "%.2fHz");
  limitPlaceholder(r, "DipThreshold", "DipThreshold", "%.2f%%");
  limitPlaceholder(r, "SwellThreshold", "SwellThreshold", "%.2f%%");
  limitPlaceholder(r, "VInterruption", "VInterruption", "%.2f%%");
  if (deviceType == kDeviceSecondGeneration) {
    limitPlaceholder(r, "Hysteresis", "Hysteresis", "%.2f%%");
  } else {
    r.add("Hysteresis", "---");
  }
  limitPlaceholder(r, "ShortVintrlim", "ShortVintrlim", "%.2fs");
  limitPlaceholder(r, "95VoltageDip", "VFall", "%.2f%%");
  limitWithFallback(r, "100VoltageDip", "VFall100", "VFall");
  limitPlaceholder(r, "95OverVoltage", "Overvoltage", "%.2f%%");
  limitWithFallback(r, "100OverVoltage", "Overvoltage100", "Overvoltage");
  limitPlaceholder(r, "RapitVoltageChange", "FastVtranslim", "%.2f%%");
  // The limit is read as a float but printed as a whole number, cut and not rounded: 12.9 gives
  // "12".
  float events = 0.0f;
  if (get_float("Eventlim", 1, &events) == 0) {
    char s[32];
    std::snprintf(s, sizeof s, "%d", static_cast<int>(events));
    r.add("Events", s);
  } else {
    r.add("Events", "---");
  }
  limitPlaceholder(r, "ThdLimit", "THDlimit", "%.2f%%");
  limitPlaceholder(r, "VoltageSym", "Vsymlim", "%.2f%%");
  // The definition holds deviations while the report shows percent of nominal: 1.0 in both 95 %
  // keys gives "101.00%" here and "99.00%" on the next line.
  limitPlaceholder(r, "95FreqMax", "Freqlim95plus", "%.2f%%", 100.0);
  limitPlaceholder(r, "95FreqMin", "Freqlim95minus", "%.2f%%", 100.0, -1.0);
  limitPlaceholder(r, "100FreqMax", "Freqlimplus", "%.2f%%", 100.0);
  limitPlaceholder(r, "100FreqMin", "Freqlimminus", "%.2f%%", 100.0, -1.0);
  limitPlaceholder(r, "Flicker", "Plt", "%.2f");
}

// One customer-data line as the kind's template lays out its label-text rows.
std::string customerLine(int kind, const std::string &label, const std::string &text) {
  // \pard drops the tab stops of the paragraph before, then \tx3400 sets the one at which the text
  // column starts.
  if (kind == kReportWord) return "\\pard\\tx3400 " + label + "\\tab " + text + "\\par\r\n";
  if (kind == kReportExcel) return label + ";" + text + "\r\n";
  // The text starts after 30 characters, or one blank after a longer label: 7 letters plus the
  // indent make 9 and are padded to 30, 35 letters make 37 and are padded to 38.
  std::string padded = "  " + label;
  padded.resize(std::max<size_t>(padded.size() + 1, 30), ' ');
  return padded + text + "\r\n";
}

// The cells of each description line, and "CustDataLines": only the lines the
// description holds, so that a short description leaves no empty rows.
void customerData(Report &r) {
  // One byte more than the length passed on, and zero-filled, so an unread description is simply
  // an empty string.
  std::vector<char> description(kDescriptionRoom + 1, '\0');
  get_string("description", 0, description.data(), kDescriptionRoom);
  std::string labels[10], texts[10];
  EN50160_DescriptionLines(description.data(), labels, texts);
  char key[32];
  std::string lines;
  for (int line = 1; line <= 10; ++line) {
    const std::string label = EN50160_ReportText(r.kind, labels[line - 1].c_str());
    const std::string text = EN50160_ReportText(r.kind, texts[line - 1].c_str());
    // Keys count from 1, the arrays from 0: labels[0] goes under "CustData(1,1)" and texts[0]
    // under "CustData(1,2)". Empty cells are added too.
    std::snprintf(key, sizeof key, "%s(%d,%d)", "CustData", line, 1);
    r.add(key, label);
    std::snprintf(key, sizeof key, "%s(%d,%d)", "CustData", line, 2);
    r.add(key, text);
    // An empty line of the description holds nothing to show.
    const bool empty = text.empty() && (label.empty() || labels[line - 1] == "description");
    // A row with a label but no text is kept, unless the label is the filler "description" that
    // EN50160_DescriptionLines sets.
    if (!empty) lines += customerLine(r.kind, label, text);
  }
  // The template's own line end follows the placeholder.
  if (lines.size() >= 2) lines.resize(lines.size() - 2);
  // Goes through add because the cells are already escaped and the Word rows hold control words,
  // which a second escaping would print as text.
  r.add("CustDataLines", lines);
}

// The directory keeps its trailing separator and is empty when the path has none.
void fileAndPeriod(Report &r, int panel) {
  std::string path = g_DefFileName;
  size_t cut = path.find_last_of("/\\");
  std::string dir = cut == std::string::npos ? "" : path.substr(0, cut + 1);
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  r.addText("FileName", name);
  r.addText("FileDirectory", dir);
  const char *keys[] = {"StartTime", "EndTime", "DeltaTime"};
  // Controls 2, 3 and 4 of the panel hold the three times; without a panel the placeholders are
  // filled with empty text.
  for (int i = 0; i < 3; ++i) {
    char text[256] = "";
    if (panel > 0) GetCtrlVal(panel, 2 + i, text);
    r.addText(keys[i], text);
  }
}

void header(Report &r, const en50160_datastruct *data, int deviceType) {
  r.addText("SoftWare", Get_Version_Informationstring(4));
  char version[512] = "";
  get_string("version", 0, version, sizeof version);
  r.addText("FirmWare", EN50160_FirmwareText(version));
  r.addText("CopyRight", Get_Version_Informationstring(5));
  if (deviceType == kDeviceSecondGeneration) {
    r.addText("FlaggingState", LRST(use_flagged_data() == 1 ? 13.149f : 13.150f));
  } else {
    r.add("FlaggingState", "---");
  }
  customerData(r);
  // Takes the record's own panel, not the one given to EN50160_Protokoll, which may be the text
  // view and has other controls under these ids.
  fileAndPeriod(r, data->panel);
  r.add("intervals", EN50160_CoverageText(data));
}

// The tests run from the outside in, so slots[0] is read only when there is a slot.
// EN50160_CoverageText relies on a count above 0 for its last stamp.
bool hasIntervals(const en50160_datastruct *data) {
  return data && data->slotCount > 0 && data->slots[0].data && data->slots[0].count > 0;
}

bool fileExists(const std::string &path) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// The file names the report and the panel picture on a line each. savePanelBitmap writes the
// picture under the same name in the same folder, so both places must agree.
void writeWordInstructions(const std::string &tempDir) {
  std::FILE *f = std::fopen(join(tempDir, "TmpData.txt").c_str(), "w+");
  if (!f) return;
  std::fprintf(f, "{EN50160Export7200}\n%s\n%s\n", join(tempDir, "TmpEN50160.rtf").c_str(),
               join(tempDir, "TmpEN50160.bmp").c_str());
  std::fclose(f);
}

}  // namespace

// Brings two spellings to one form, then drops the first word: "Firmware  V.1;23" becomes
// "Firmware Version 1.23" and yields "Version 1.23 ". Semicolons turn into dots first, so
// "Firmware  V;" is recognised as well. Missing words stay empty, but their blanks remain.
std::string EN50160_FirmwareText(const char *version) {
  std::string text = version ? version : "";
  if (text.find("Firmware Version;") != std::string::npos) {
    ReplaceAllText(&text, ";", " ");
  } else {
    ReplaceAllText(&text, ";", ".");
    ReplaceAllText(&text, "Firmware  V.", "Firmware Version ");
  }
  std::istringstream in(text);
  std::string words[4];
  for (std::string &w : words) in >> w;
  return words[1] + " " + words[2] + " " + words[3];
}

// Splits the text into at most ten rows; later ones are dropped. "Site: North" gives the label
// "Site:" and the text "North"; a following "Plain note" gets the label "description".
void EN50160_DescriptionLines(const char *description, std::string labels[10], std::string texts[10]) {
  for (int i = 0; i < 10; ++i) labels[i].clear(), texts[i].clear();
  std::string text = description ? description : "";
  ReplaceAllText(&text, "\r", "");
  // Line breaks may also be stored as a backslash and the letter n; both forms split rows.
  ReplaceAllText(&text, "\\n", "\n");
  auto trimmed = [](std::string s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  };
  bool firstUnlabelled = true;
  size_t start = 0;
  for (int line = 0; line < 10 && start <= text.size(); ++line) {
    size_t end = text.find('\n', start);
    std::string row = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // After the last row start lies beyond the end, which stops the loop; a text ending in a line
    // feed still yields one empty row.
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    // A colon separates only in rows without '@', and it stays part of the label.
    if (row.find('@') == std::string::npos) ReplaceAllText(&row, ":", ":@");
    size_t at = row.find('@');
    if (at == std::string::npos) {
      labels[line] = firstUnlabelled ? "description" : "";
      firstUnlabelled = false;
      texts[line] = trimmed(row);
    } else {
      labels[line] = trimmed(row.substr(0, at));
      size_t next = row.find('@', at + 1);
      texts[line] = trimmed(row.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    }
  }
}

std::string EN50160_CoverageText(const en50160_datastruct *data) {
  if (!hasIntervals(data)) return "";
  const auto *stamps = static_cast<const std::uint32_t *>(data->slots[0].data);
  const int n = data->slots[0].count;
  std::uint32_t t0 = stamps[0], t1 = stamps[n - 1];
  // Without a file id the stamps count ticks and are first turned into seconds.
  if (!data->fileId[0]) {
    t0 = static_cast<std::uint32_t>(t0 * kEn50160TickSeconds);
    t1 = static_cast<std::uint32_t>(t1 * kEn50160TickSeconds);
  }
  // The stamps lie one interval short of the full span, so 600 seconds are added: 1008 stamps
  // without a gap span 604200 + 600 seconds, or 1008 intervals, hence "100.00%". With 504 stamps
  // over the same span it is "50.00%". Subtracting as double avoids unsigned wrap-around.
  double span = static_cast<double>(t1) - static_cast<double>(t0) + 600.0;
  char text[32];
  std::snprintf(text, sizeof text, "%5.2f%%", 100.0 * n / (span / 600.0));
  return text;
}

// Returns 0 when the report file exists afterwards, else -1. A null data is replaced by the record
// attached to control 2 of the panel.
int EN50160_Protokoll(int kind, int panel, char *outPath, en50160_datastruct *data) {
  const int deviceType = defInt("DeviceType", 1);
  const int lineToLine = defInt("FLICKER_HARM_VERKETTET", 0);
  const KindFiles files = kindFiles(kind);
  const std::string tempDir = iniText("EXPORT", "TempPath", "");
  const std::string templateDir = iniText("EXPORT", "Export_CommonMakroPath", "");
  const std::string outputDir = kind == kReportWord ? tempDir : iniText("EXPORT", "Export_ArchivePath", "");
  char languageKey[kIniValueMax + 1] = "";
  ReadAppIniFile("LANGUAGE", "CurrentLanguageKey", languageKey, "eng", 0);
  Trim(languageKey);

  std::string language = languageKey, templatePath;
  // The first pass tries the configured language, the second English. Giving up here leaves
  // outPath untouched and has no collection to free.
  for (int attempt = 0; attempt < 2; ++attempt) {
    templatePath = join(templateDir, std::string(files.templateStem) + language + files.extension);
    if (IstFileVorhanden(templatePath.c_str(), 1) == 0) break;
    if (attempt == 1) {
      IstFileVorhanden(templatePath.c_str(), 0);
      return -1;
    }
    language = "eng";
  }
  const std::string output = join(outputDir, files.outputName);
  CopyText(outPath, kPathRoom, output.c_str());

  Report r;
  r.kind = kind;
  Collection_New(&r.collection);
  char captions[4][kEn50160CaptionSize] = {};
  KanalBeschriftungErmitteln(captions);
  if (!data && panel > 0) GetCtrlAttribute(panel, 2, ATTR_CALLBACK_DATA, reinterpret_cast<void **>(&data));
  // Without intervals the collection stays empty, yet the template is still processed below.
  if (hasIntervals(data)) {
    SetWaitCursor(1);
    header(r, data, deviceType);
    limitPlaceholders(r, deviceType, lineToLine);
    EN50160_ReportTables(data, captions, &r.collection, kind);
    SetWaitCursor(0);
  }
  // A report that cannot be written must not leave an older one in its place.
  std::remove(output.c_str());
  ProtokollImRichTextFormat(kind == kReportWord ? 0 : 1, templatePath.c_str(), output.c_str(), r.collection);
  freeNULL(&r.collection);
  // The older file was removed above, so a file found now comes from this run.
  if (!fileExists(output)) return -1;
  if (kind == kReportWord) writeWordInstructions(tempDir);
  return 0;
}
