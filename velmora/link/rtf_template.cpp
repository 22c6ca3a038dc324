// ProtokollImRichTextFormat: the report template's "$name$" fields filled from
// a keyed collection. Positions are bytes of the template; a field's width
// counts both dollars.
#include <algorithm>
#include <cstdio>
#include <string>

#include "keyed_collection.h"

namespace {

const int kMaxPadding = 50;

// A null or unreadable path gives an empty text, so the report is then written as an empty file.
std::string read_file(const char *path) {
  std::string text;
  FILE *f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return text;
  char block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
  std::fclose(f);
  return text;
}

// Negative counts give no blanks, and 60 gives 50.
std::string spaces(long count) { return std::string(static_cast<size_t>(std::clamp(count, 0L, long{kMaxPadding})), ' '); }

}  // namespace

void ProtokollImRichTextFormat(int fixedWidth, const char *templatePath, const char *outputPath,
                               KeyedCollection collection) {
  const std::string tpl = read_file(templatePath);
  std::string out;
  size_t pos = 0;
  // Field width minus value length, carried to the next field: "$name$" is 6 wide, so "Bob" leaves
  // 3 and an eight-letter value leaves -2.
  long shortfall = 0;
  for (;;) {
    size_t open = tpl.find('$', pos);
    size_t close = open == std::string::npos ? open : tpl.find('$', open + 1);
    // Without a closing dollar the remainder, a lone dollar included, is copied as it stands.
    if (close == std::string::npos) {
      out.append(tpl, pos, std::string::npos);
      break;
    }
    long width = static_cast<long>(close - open + 1);
    std::string name = tpl.substr(open + 1, close - open - 1);
    // A name may be wrapped over lines in the template; the break is dropped from the name but
    // still counts in the width.
    for (size_t at; (at = name.find("\r\n")) != std::string::npos;) name.erase(at, 2);
    bool freeWidth = !name.empty() && name[0] == '<';
    if (freeWidth) name.erase(0, 1);
    std::string padding, value;
    // A name starting with ">" receives the blanks the previous field left over instead of a
    // value.
    if (!name.empty() && name[0] == '>' && shortfall > 0)
      padding = spaces(shortfall);
    else
      value = Collection_ReadItem(&collection, name.c_str());
    out.append(tpl, pos, open - pos);
    out += padding;
    pos = close + 1;
    if (!fixedWidth || freeWidth) {
      out += value;
      shortfall = width - static_cast<long>(value.size());
      continue;
    }
    bool cut = false;
    size_t copied = 0;
    for (; copied < value.size(); copied++) {
      size_t at = open + copied;
      // Past its own width a value may only cover blanks of the template; at any other character
      // except a line end it is cut.
      if (static_cast<long>(copied) >= width) {
        char underneath = at < tpl.size() ? tpl[at] : '\0';
        if (underneath == '\r') {
          out.append(value, copied, std::string::npos);  // the line ends here: no column to keep
          copied = value.size();
          break;
        }
        if (underneath != ' ') {
          cut = true;
          break;
        }
      }
      out += value[copied];
    }
    shortfall = cut ? 0 : width - static_cast<long>(value.size());
    if (shortfall > 0 && (pos >= tpl.size() || tpl[pos] != '\r')) out += spaces(shortfall);
    // Skips the blanks the value has covered, so later columns stay put: "$ab$  x" with "12345"
    // becomes "12345 x".
    for (long skip = -shortfall; skip > 0 && pos < tpl.size() && tpl[pos] != '\r'; skip--) pos++;
  }
  if (!outputPath) return;
  if (FILE *f = std::fopen(outputPath, "wb")) {
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
  }
}
