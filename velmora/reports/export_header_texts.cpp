/*
 * Turns keys of the loaded definition into printable texts, reading them afresh through
 * get_string, get_float and get_int. A return of 2 from get_string, or from get_float for the key
 * being printed, counts as a missing key and gives an empty result. ExportHeader_Description
 * cleans the text and passes it line by line to ExportHeader_SplitLine. The number texts and the
 * channel table stand apart from that path, and no state is kept between calls.
 */
#include "export_header_texts.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "definition/def_registry.h"
#include "editors/feeder_hardware.h"
#include "shell/custom_naming.h"

namespace {

constexpr int kDescriptionMax = 10000, kLineMax = 999, kMaxLines = 10, kChannels = 40;

std::string trimmed(const std::string &text) {
  size_t a = text.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = text.find_last_not_of(' ');
  return text.substr(a, b - a + 1);
}

std::string or_empty(const char *text) { return text ? text : ""; }

}  // namespace

ExportDescriptionLine ExportHeader_SplitLine(const std::string &line) {
  std::string text = line;
  // The marker goes in behind the colon so that the colon stays with the key: "Site: North"
  // becomes "Site:@ North" and splits into "Site:" and "North". A line that already holds "@" is
  // split where its writer put it.
  if (text.find('@') == std::string::npos) {
    std::string marked;
    for (char c : text) {
      marked += c;
      if (c == ':') marked += '@';
    }
    text = marked;
  }
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    size_t at = text.find('@', start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  if (parts.size() == 1) return {"", trimmed(parts[0])};
  return {trimmed(parts[0]), trimmed(parts[1])};
}

std::vector<ExportDescriptionLine> ExportHeader_Description(void) {
  std::vector<char> buffer(kDescriptionMax + 1, '\0');
  if (get_string("description", 0, buffer.data(), kDescriptionMax) == 2) buffer[0] = '\0';
  // Ends the buffer whatever the read left there, because the loop below stops only at a zero byte
  // and also looks one character ahead.
  buffer[kDescriptionMax] = '\0';
  std::string text;
  for (const char *p = buffer.data(); *p; p++) {
    if (*p == '\r') continue;
    if (p[0] == '\\' && p[1] == 'n') {
      text += '\n';
      p++;
      continue;
    }
    text += *p;
  }
  std::vector<ExportDescriptionLine> lines;
  size_t start = 0;
  // The count includes blank lines that are dropped later, so ten raw lines may give fewer
  // entries. After a final line break start equals the text size, which substr accepts and turns
  // into an empty line.
  for (int n = 0; n < kMaxLines && start <= text.size(); n++) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.size() > kLineMax) line.resize(kLineMax);
    ExportDescriptionLine split = ExportHeader_SplitLine(line);
    if (!split.key.empty() || !split.value.empty()) lines.push_back(split);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string ExportHeader_FloatText(const char *key, const char *format) {
  float value = 0;
  if (get_float(key, 1, &value) == 2) return "";
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  return text;
}

std::string ExportHeader_MeanIntervalText(void) {
  float stored = 0, frequency = 0;
  if (get_float("MeanInterval", 1, &stored) == 2) return "";
  get_float("nominalFreq", 1, &frequency);
  // Rounding lets a nominal value such as 49.98 count as 50. A stored 96000 then gives 96000 /
  // 1600 = 60 and prints "60.000s"; a frequency left at 0 takes the 1920 branch.
  const int cycles = static_cast<int>(std::lround(frequency)) == 50 ? 1600 : 1920;
  const int seconds = static_cast<int>(stored) / cycles;
  char text[64];
  std::snprintf(text, sizeof text, "%.3fs", static_cast<double>(seconds));
  return text;
}

std::vector<ExportChannelRow> ExportHeader_ShownChannels(void) {
  int active[13] = {};
  for (int f = 1; f <= 12; f++) {
    char key[16];
    std::snprintf(key, sizeof key, "Aktiv%d", f);
    get_int(key, 1, &active[f]);
  }
  int types[kChannels];
  float factors[kChannels];
  // Presets for channels the definition gives no value for: a factor still NAN leaves its cell
  // empty, which 0 could not express.
  for (int k = 0; k < kChannels; k++) {
    types[k] = -1;
    factors[k] = NAN;
  }
  get_int("Typ", kChannels, types);
  get_float("Faktor", kChannels, factors);

  std::vector<ExportChannelRow> rows;
  for (int k = 0; k < kChannels; k++) {
    int f = 0, p = 0;
    if (k != 6) {
      // Channel 6 is taken out of the count so that the rest fall into groups of three. Channel 8
      // has index 7, hence feeder 2 and phase 2; channel 39 has index 38, hence feeder 12 and
      // phase 3. Channels 0 to 2 get group 0 and are moved to feeder 1 below.
      const int index = k < 6 ? k : k - 1;
      f = index / 3;
      p = index % 3 + 1;
      if (active[k < 3 ? f + 1 : f] == 0) continue;
    }
    ExportChannelRow row{k, {}};
    row.cells[0] = or_empty(getchannel(k + 1));
    row.cells[1] = or_empty(getnamem4(types[k]));
    if (!std::isnan(factors[k])) {
      char text[64];
      std::snprintf(text, sizeof text, "%g", static_cast<double>(factors[k]));
      row.cells[2] = text;
    }
    if (k != 6) {
      const int feeder = k < 3 ? 1 : f;
      row.cells[3] = trimmed(or_empty(Abgang_Name(feeder)));
      row.cells[4] = trimmed(or_empty(Phase_Name(feeder, p)));
      std::string description = trimmed(or_empty(Phase_Beschreibung(feeder, p)));
      row.cells[5] = description.empty() ? trimmed(or_empty(Abgang_Beschreibung(feeder))) : description;
    }
    rows.push_back(row);
  }
  return rows;
}
