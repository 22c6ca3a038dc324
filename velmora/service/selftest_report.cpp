/*
 * Turns the recorder's tagged self-test text into a report of labelled lines. convert_selftest
 * cuts the input into lines and hands them to convert_line, which scans the values into one Fields
 * object and appends formatted text, with helpers for boards, digital groups and input/output
 * bits. The Fields object lives for one conversion, so values carry over from line to line but not
 * from one report to the next.
 */
#include "selftest_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "shell/messages.h"

namespace {

enum { kLineMax = 256 };  // the line feed included

void appendf(std::string *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Formats in two passes: the first only measures, the second writes into a buffer of exactly that
// size plus the NUL. The first pass uses up args, so the second needs the copy taken beforehand.
// An empty result or a format error appends nothing.
void appendf(std::string *out, const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    std::vector<char> text(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    out->append(text.data(), static_cast<size_t>(n));
  }
  va_end(again);
}

// Message texts by number; each call has its own copy, as lookups share one
// buffer.
std::string label(float number) { return LRST(number); }

// Values kept from line to line: a line that does not scan shows what the
// earlier ones left.
struct Fields {
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  int total = 0, available = 0;
  int board[4] = {0, 0, 0, 0};
  int group[4] = {0, 0, 0, 0};
  int delay = 0;
  int channel = 0;
  short offset = 0;
  float noise = 0, volts = 0, maximum = 0, current = 0, temperature = 0, load = 0;
  float scale = 0;
  int bits = 0;
  // Shared by the tags that scan a word, so a failed scan can show the word of a different tag.
  // The size fits the "%255s" scans: 255 characters and the NUL.
  char word[kLineMax] = "";
};

void board_lines(const Fields &f, std::string *out) {
  appendf(out, "%s\n", label(49.025f).c_str());
  if (f.board[0] == 1) appendf(out, "%s\n", label(49.026f).c_str());
  if (f.board[1] == 1) appendf(out, "%s\n", label(49.027f).c_str());
  // The third board number selects the rate as well: 1 gives the 500 kHz line, 3 the 10 MHz line,
  // and other values print nothing.
  if (f.board[2] == 1) appendf(out, "%s 500 kHz\n", label(49.028f).c_str());
  if (f.board[2] == 3) appendf(out, "%s 10 MHz\n", label(49.029f).c_str());
  if (f.board[3] == 1) appendf(out, "%s\n", label(49.030f).c_str());
  out->append("\n");
}

void digital_lines(const Fields &f, std::string *out) {
  static const char *const kKinds[] = {"Empty\n", "12 Inputs\n", "12 Outputs\n", "6 analog Outputs\n"};
  out->append("Digital I/O\n");
  for (int g = 0; g < 4; g++) {
    appendf(out, "Group %d: ", g + 1);
    // The range test keeps the index inside kKinds, since a scanned digit can be as high as 9. For
    // "D 1 2 0 3 50" the groups read 12 Inputs, 12 Outputs, Empty and 6 analog Outputs, followed
    // by a delay of 50.
    if (f.group[g] >= 0 && f.group[g] <= 3) out->append(kKinds[f.group[g]]);
  }
  appendf(out, "Delay: %d\n", f.delay);
  out->append("\n");
}

void io_lines(const Fields &f, std::string *out) {
  // Bits 0 to 7 are shown as O0 to O7 and bits 8 to 11 as I0 to I3. A value of 261 (256 + 4 + 1)
  // therefore sets O0, O2 and I0 and leaves the others 0.
  for (int bit = 0; bit < 8; bit++) appendf(out, "O%d: %1d\n", bit, (f.bits >> bit) & 1);
  out->append("\r\n");
  for (int bit = 8; bit < 12; bit++) appendf(out, "I%d: %1d\n", bit - 8, (f.bits >> bit) & 1);
}

// One line (terminated, its line feed kept) converted; false once an "E"
// line ended the conversion.
void convert_line(const char *line, Fields &f, std::string *out) {
  switch (line[0]) {
    case 'G':
      std::sscanf(line, "G %255s", f.word);
      appendf(out, "%s:  %s \n", label(49.047f).c_str(), f.word);
      break;
    case 'Z':
      std::sscanf(line, "Z %2d.%2d.%4d %2d:%2d:%2d", &f.day, &f.month, &f.year, &f.hour, &f.minute, &f.second);
      // A year below 1900 is taken as counted from 1900: 99 becomes 1999 and 124 becomes 2024,
      // while 2024 stays as it is.
      if (f.year < 1900) f.year += 1900;
      appendf(out, "%s %02d.%02d.%4d %02d:%02d:%02d\n", label(49.024f).c_str(), f.day, f.month, f.year, f.hour,
              f.minute, f.second);
      break;
    case 'N':
      std::sscanf(line, "N %255s", f.word);
      appendf(out, "%s %s\n", label(49.131f).c_str(), f.word);
      break;
    case 'M':
      std::sscanf(line, "M %255s", f.word);
      appendf(out, "MAC-Addr: %s\n", f.word);
      break;
    case 'H':
      // The text after the tag and its separator is copied with its own line feed, which is why
      // this format has none. The length test makes sure line + 2 points at a character of the
      // text.
      if (std::strlen(line) >= 3) appendf(out, "%s: %s", label(3.047f).c_str(), line + 2);
      break;
    case 'K':
      std::sscanf(line, "K %d %d", &f.total, &f.available);
      // A negative free figure leaves out the free space: "K 500 -1" gives "500 MB", "K 500 120"
      // gives "500 MB (120 MB free)".
      if (f.available < 0)
        appendf(out, "%d MB\n", f.total);
      else
        appendf(out, "%d MB (%d MB free)\n", f.total, f.available);
      break;
    case 'B':
      std::sscanf(line, "B %1d %1d %1d %1d", &f.board[0], &f.board[1], &f.board[2], &f.board[3]);
      board_lines(f, out);
      break;
    case 'D':
      std::sscanf(line, "D %1d %1d %1d %1d %d", &f.group[0], &f.group[1], &f.group[2], &f.group[3], &f.delay);
      digital_lines(f, out);
      break;
    case 'O':
      std::sscanf(line, "O %d %hd", &f.channel, &f.offset);
      appendf(out, "%s %1d: %hd LSBs\n", label(49.031f).c_str(), f.channel, f.offset);
      break;
    case 'R':
      std::sscanf(line, "R %d %f", &f.channel, &f.noise);
      appendf(out, "%s %1d: %7.2f LSBs\n", label(49.032f).c_str(), f.channel, static_cast<double>(f.noise));
      break;
    case 'V':
      std::sscanf(line, "V %d %e", &f.channel, &f.scale);
      appendf(out, "%s %1d: %e V/LSB\n", label(49.033f).c_str(), f.channel, static_cast<double>(f.scale));
      break;
    case 'S':
      std::sscanf(line, "S %d %255s", &f.channel, f.word);
      appendf(out, "%s %1d: %.128s\n", label(49.034f).c_str(), f.channel, f.word);
      break;
    case 'U':
      // The number of values scanned picks the wording, so a line without a maximum does not show
      // one left from an earlier line.
      if (std::sscanf(line, "U %f %f", &f.volts, &f.maximum) >= 2)
        appendf(out, "%s %5.2fV, Max. %5.2fV \n", label(49.035f).c_str(), static_cast<double>(f.volts),
                static_cast<double>(f.maximum));
      else
        appendf(out, "%s %5.2fV\n", label(49.036f).c_str(), static_cast<double>(f.volts));
      break;
    case 'I':
      std::sscanf(line, "I %f", &f.current);
      appendf(out, "%s %6.3fA\n", label(49.038f).c_str(), static_cast<double>(f.current));
      break;
    case 'T':
      std::sscanf(line, "T %f", &f.temperature);
      appendf(out, "%s %5.2fC\n", label(49.037f).c_str(), static_cast<double>(f.temperature));
      break;
    case 'C':
      std::sscanf(line, "C %f", &f.load);
      appendf(out, "%s %5.0f%%\n", label(49.062f).c_str(), static_cast<double>(f.load));
      break;
    case 'A':
      std::sscanf(line, "A %d", &f.bits);
      io_lines(f, out);
      break;
    case 'P':
      std::sscanf(line, "P %255s", f.word);
      appendf(out, "%s:  %s \n\n", "GPS", f.word);
      break;
    case 'L':
      out->append("\n");
      break;
    default:
      break;
  }
}

}  // namespace

int convert_selftest(const char *begin, const char *end, std::string *out) {
  if (!begin || !end || !out || end <= begin) return 0;
  Fields fields;
  const char *position = begin;
  while (position < end) {
    // One line: up to its line feed, at most kLineMax - 1 characters before it.
    const char *stop = position;
    while (stop < end && stop - position < kLineMax - 1 && *stop != '\n') stop++;
    // The line feed is taken on top of the 255 characters, so 255 characters and a line feed are
    // still one line. A line of 300 is split into 255 and 45, and the second piece is read as a
    // line of its own, its first character serving as the tag.
    if (stop < end && *stop == '\n') stop++;
    std::string line(position, static_cast<size_t>(stop - position));
    // Moved on before the tag is looked at, so that the "E" branch copies from the line after the
    // "E" line.
    position = stop;
    // A NUL inside the text ends the line as the recorder's C strings would.
    line.resize(std::strlen(line.c_str()));
    if (!line.empty() && line[0] == 'E') {
      out->append(position, static_cast<size_t>(end - position));
      break;
    }
    if (!line.empty()) convert_line(line.c_str(), fields, out);
  }
  return 0;
}
