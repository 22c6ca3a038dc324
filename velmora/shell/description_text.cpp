/*
 * Cuts foreign text into fields of bounded size, one reader for stored descriptions and one for a
 * recorder's reply. Both accept null input, and text too long for its field is shortened instead
 * of refused.
 */
#include "description_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "custom_strings.h"

// Strips blanks only, not tabs. The cut follows the trimming, so a shortened text can still end in
// a blank.
static std::string trimmed(const std::string &text, size_t cut) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1).substr(0, cut);
}

int Description_ParseStored(const char *stored, DescriptionRow *rows) {
  std::string text;
  for (const char *p = stored ? stored : ""; *p; p++)
    if (*p != '\r') text += *p;
  // Real line feeds already in the text split rows too.
  ReplaceAllText(&text, "\\n", "\n");
  int count = 0;
  size_t start = 0;
  while (count < kDescriptionRowsMax && start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      // A separator at the very end opens no further row, so "a\n" gives one row and empty text
      // none; an empty line in the middle still counts as a row.
      if (start == text.size()) break;
      end = text.size();
    }
    std::string line = text.substr(start, end - start);
    // The colon stays with the label: "Time: 5" becomes "Time:@ 5", giving "Time:" and "5".
    if (line.find('@') == std::string::npos) ReplaceAllText(&line, ":", ":@");
    size_t at = line.find('@');
    DescriptionRow &row = rows[count++];
    if (at == std::string::npos) {
      row.label.clear();
      row.text = trimmed(line, kDescriptionLabelWidth);
    } else {
      row.label = trimmed(line.substr(0, at), kDescriptionLabelWidth);
      row.text = trimmed(line.substr(at + 1), kDescriptionTextWidth);
    }
    start = end + 1;
  }
  return count;
}

int ParseDefinitionNameReply(const char *reply, char *name, size_t nameSize, int *size) {
  if (!reply || !name || nameSize == 0) return 0;
  name[0] = '\0';
  // Fields are blank-separated words; the name is taken with the buffer's width.
  const char *p = reply;
  auto skip_blanks = [&p] { while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++; };
  auto word_end = [](const char *q) { while (*q && *q != ' ' && *q != '\t' && *q != '\r' && *q != '\n') q++; return q; };
  skip_blanks();
  if (!*p) return 0;
  p = word_end(p);
  skip_blanks();
  if (!*p) return 0;
  const char *end = word_end(p);
  size_t length = static_cast<size_t>(end - p);
  // Only the copy is shortened; scanning goes on from the word's full end, so the size is still
  // found.
  if (length > nameSize - 1) length = nameSize - 1;
  std::memcpy(name, p, length);
  name[length] = '\0';
  p = end;
  skip_blanks();
  char *after = nullptr;
  long value = std::strtol(p, &after, 10);
  // Without a number, size keeps the caller's value.
  if (after == p) return 1;
  if (size) *size = static_cast<int>(value);
  return 2;
}
