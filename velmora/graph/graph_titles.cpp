// Titles and curve names are built from the diagram's name (an optional
// system digit "1" or "2", then the quantity, "Min"/"Max" for extreme
// values, "Spect..." for spectra), its captions and the message texts.
#include "graph_titles.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "shell/custom_naming.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"

namespace {
// Message numbers for LRST; GraphTitel takes one of the three by the start of the diagram's name.
// Kinds with a single title repeat one number, so the lookup needs no special case.
struct TitleRow {
  int graphKind;
  float minText, maxText, otherText;
};
// The one place to extend: a graph kind and its three kind texts.
const TitleRow kTitles[] = {
    {0, 5.062f, 5.063f, 5.064f},  {5, 5.065f, 5.066f, 5.067f},  {17, 5.068f, 5.069f, 5.070f},
    {18, 5.071f, 5.072f, 5.073f}, {19, 5.074f, 5.075f, 5.076f}, {14, 5.077f, 5.077f, 5.077f},
    {8, 5.078f, 5.078f, 5.078f},  {15, 5.079f, 5.079f, 5.079f}, {1, 5.080f, 5.080f, 5.080f},
    {12, 5.081f, 5.081f, 5.081f}, {11, 5.082f, 5.082f, 5.082f}, {13, 5.083f, 5.083f, 5.083f},
    {6, 5.084f, 5.084f, 5.084f},  {9, 5.085f, 5.085f, 5.085f},  {10, 5.086f, 5.086f, 5.086f},
};

std::string cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

void put(char *out, size_t size, const std::string &text) { CopyText(out, size, text.c_str()); }

// A caption without its unit: cut before its last "[" and trimmed.
std::string caption_without_unit(const char *caption) {
  std::string c = caption ? caption : "";
  size_t at = c.rfind('[');
  if (at != std::string::npos) c.resize(at);
  return graph_trimmed(c);
}
}  // namespace

// Trim works in place, so the text passes through a fixed buffer; long text is cut before its
// blanks are removed.
std::string graph_trimmed(const std::string &text) {
  char buffer[kCurveNameSize];
  CopyText(buffer, sizeof buffer, text.c_str());
  Trim(buffer);
  return buffer;
}

std::string graph_message_cut(float number, size_t limit) { return cut(LRST(number), limit); }

// The first four characters hold the system digit, if there is one, and the start of the quantity.
// For "2Max" with graph kind 5 the digit selects message 5.060, "Max" selects 5.066, and the title
// reads kind text, " - ", system text.
int GraphTitel(const void *record, int graphKind, char *text) {
  char name[5] = "";
  if (record) std::memcpy(name, record, 4);  // the record begins with a name of at least 30 characters
  name[4] = '\0';
  std::string system;
  const char *quantity = name;
  if (name[0] == '2') system = graph_message_cut(5.060f, kSystemTextLimit);
  if (name[0] == '1') system = graph_message_cut(5.061f, kSystemTextLimit);
  if (name[0] == '1' || name[0] == '2') quantity = name + 1;
  const bool isMin = std::strncmp(quantity, "Min", 3) == 0, isMax = std::strncmp(quantity, "Max", 3) == 0;
  std::string kind = "--?--";
  for (const TitleRow &row : kTitles)
    if (row.graphKind == graphKind) kind = LRST(isMin ? row.minText : isMax ? row.maxText : row.otherText);
  std::string title = kind.empty() ? "" : system.empty() ? kind : kind + " - " + system;
  put(text, kGraphTitleSize, title);
  return 0;
}

int Graph_KurvenNamenErmitteln(const graph_datastruct *diagram, int feeder, int phase, int prefix, int parts,
                               char *text) {
  char quantity[kNameSize] = "", unit[kNameSize] = "";
  int feederNumber = 0;
  MessGrosse_Einheit_Abgang_Ermitteln(diagram->name, quantity, unit, &feederNumber);
  // The override comes before both lookups, since the phase name depends on the feeder number too.
  if (feeder > 0) feederNumber = feeder;
  std::string feederName = Abgang_Name(feederNumber);
  std::string phaseName = Phase_Name(feederNumber, phase);

  // The prefix is joined on as digits and then read like a system digit of the name itself. Prefix
  // 1 with "U" gives "1U" and message 5.087; prefix 1 with "2U" gives "12U", where the second test
  // strips the 2 as well and its message 5.088 replaces the first.
  std::string working = prefix > 0 ? std::to_string(prefix) + diagram->name : std::string(diagram->name);
  std::string system;
  if (!working.empty() && working[0] == '1') {
    working.erase(0, 1);
    system = graph_message_cut(5.087f, kSystemTextLimit);
  }
  if (!working.empty() && working[0] == '2') {
    working.erase(0, 1);
    system = graph_message_cut(5.088f, kSystemTextLimit);
  }
  if (diagram->file_type_kind == 11 && working.find("Line NoName") != std::string::npos) {
    char sum[kNameSize] = "";
    feederName = SummenAbgangName(diagram->feeder_sum_flags, 1, sum);
  }

  // Each part after the quantity brings its own leading blank; the final trimming removes the one
  // left in front when the quantity is not asked for. Bits 4 + 8 give "feeder (phase)".
  std::string out;
  if (parts & kCurveQuantity) out += quantity;
  if (parts & kCurveUnit) out += std::string(" ") + unit;
  if (parts & kCurveFeeder) out += " " + feederName;
  if (parts & kCurvePhase) out += " (" + phaseName + ")";
  if (parts & kCurveSystem) out += " " + system;
  put(text, kCurveNameSize, graph_trimmed(out));
  return 0;
}

// The text is read before it is rewritten, so it must hold a terminated string on entry. Number 5
// is written as "05" and 12 as "12"; number 0 takes a message of its own without a number.
void MessGrosse_ZusatzTextHarmonischeAnfugen(const graph_datastruct *diagram, char *text) {
  if (std::strncmp(diagram->name, "Spect", 5) != 0) return;
  std::string out = text;
  const int n = diagram->harmonic_number;
  if (n == 0) {
    out += " " + graph_message_cut(5.089f, kHarmonicMessageLimit);
  } else {
    char number[16];
    std::snprintf(number, sizeof number, n < 10 ? "0%d" : "%d", n);
    out += " " + graph_message_cut(5.090f, kHarmonicMessageLimit) + number;
  }
  put(text, kHarmonicTextSize, out);
}

// The suffix is appended in place, so caption and suffix share the 49-character limit; the system
// text is added afterwards under the larger one.
int Corvan1_ExcelExportTreeText(const graph_datastruct *diagram, char *text) {
  std::string system;
  if (diagram->name[0] == '1') system = graph_message_cut(5.091f, kSystemTextLimit);
  if (diagram->name[0] == '2') system = graph_message_cut(5.092f, kSystemTextLimit);
  char caption[kHarmonicTextSize] = "";
  put(caption, sizeof caption,
      caption_without_unit(diagram->buffers[0].id == 5 ? diagram->x_title : diagram->y_title));
  MessGrosse_ZusatzTextHarmonischeAnfugen(diagram, caption);
  put(text, kCurveNameSize, graph_trimmed(std::string(caption) + " " + system));
  return static_cast<int>(std::strlen(text));
}
