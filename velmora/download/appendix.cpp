/*
 * Cuts one collection's section out of "format2k.dat" and derives the layout of its record groups
 * from it. retrieve_appendix loads the file anew on each call, adapts the text in memory and
 * copies the section out. retrieve_appendix_settings runs on that copy, adds up the field sizes of
 * its blocks and compares the sums with the entity table and the fixed header lengths. The
 * settings are filled in only after every check has passed, so a failure leaves them as they were.
 */
#include "appendix.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "link/link_logs.h"
#include "shell/vlm695.h"

namespace {

// Replaces every occurrence of what in text by with (same length).
void replace_all(char *text, const char *what, const char *with) {
  // Equal lengths let the text be overwritten in place, so nothing behind a match moves. The
  // search resumes behind the replacement and can't match it again.
  size_t n = std::strlen(what);
  for (char *p = std::strstr(text, what); p; p = std::strstr(p + n, what)) std::memcpy(p, with, n);
}

// For these collections every block counts towards the group header, and the record length comes
// from the settings instead of the section.
bool is_trigger_collection(const char *name) { return std::strcmp(name, "TRG") == 0 || std::strcmp(name, "TN") == 0; }

void warn(const char *format, const char *collection, unsigned a, unsigned b) {
  char text[256];
  std::snprintf(text, sizeof text, format, collection, a, b);
  popup_log("Warning", text);
}

// Null when no line end follows; callers must test for it before reading on. After a final line
// end the result points at the terminator.
const char *next_line(const char *p) {
  const char *nl = std::strchr(p, '\n');
  return nl ? nl + 1 : nullptr;
}

}  // namespace

int expected_group_header_length(const char *collection) {
  static const struct {
    const char *name;
    int length;
  } kHeaders[] = {{"EN", 1116}, {"TD", 1116}, {"TL", 1116},  {"TSH", 1116}, {"MW", 1116},
                  {"TVS", 1100}, {"RND", 9},  {"TRG", 1133}, {"TN", 553},   {"CUT", 5}};
  for (const auto &h : kHeaders)
    if (std::strcmp(h.name, collection) == 0) return h.length;
  return 0;
}

int retrieve_appendix(const ReconstructSettings *settings, char *destination, int size) {
  char path[512];
  AppFilePath("format2k.dat", path);
  // One byte more than is ever read, for the terminator that the string searches below need.
  std::unique_ptr<char[]> text(new char[kAppendixFileMax + 1]);
  FILE *file = std::fopen(path, "rb");
  if (!file) return 0;
  size_t n = std::fread(text.get(), 1, kAppendixFileMax, file);
  std::fclose(file);
  // A read that fills the whole limit may have been cut short, so it is refused like an empty
  // file.
  if (n == 0 || n >= static_cast<size_t>(kAppendixFileMax)) return 0;
  text[n] = '\0';
  // Short MW intervals store no over- and undervoltage values: their names
  // must not be found by the evaluations.
  if (std::strcmp(settings->collection, "MW") == 0 && settings->record_interval < 0.19) {
    replace_all(text.get(), "Over", "XXXX");
    replace_all(text.get(), "Under", "XXXXX");
  }
  // The closing bracket keeps a name from matching a longer one that begins with it.
  std::string head = std::string("[Appendix") + settings->collection + "]";
  int length = 0;
  const char *start = std::strstr(text.get(), head.c_str());
  if (start) {
    // The section includes its end marker, whose eight characters are added below. Without the
    // marker the length stays 0, as for a missing section.
    const char *end = std::strstr(start, "END\r\n0\r\n");
    if (end) length = static_cast<int>(end + 8 - start);
  }
  int result = 0;
  if (length > 0 && destination) {
    destination[0] = '\r';
    destination[1] = '\n';
    // The sign of size selects the meaning of the result, its magnitude is the room. For a section
    // of 500 bytes, -30000 returns 502 and 502 returns 1; 600 also copies and returns 1 but warns,
    // and 501 copies no section, warns and returns 0.
    if (std::abs(static_cast<long>(size)) >= length + 2) {
      std::memcpy(destination + 2, start, static_cast<size_t>(length));
      result = size <= 0 ? length + 2 : 1;
    }
  }
  if (destination && size > 0 && size != length + 2)
    warn("%s: appendix size (%u) doesn't match definition (%u)!", settings->collection,
         static_cast<unsigned>(length + 2), static_cast<unsigned>(size));
  return result;
}

int retrieve_appendix_settings(ReconstructSettings *settings) {
  std::unique_ptr<char[]> copy(new char[kAppendixFileMax + 1]);
  // The negative size asks for the length as the result, at most kAppendixFileMax, so the
  // terminator below still fits into the copy.
  int sectionLength = retrieve_appendix(settings, copy.get(), -kAppendixFileMax);
  if (sectionLength == 0) return 0;
  copy[sectionLength] = '\0';
  const char *name = settings->collection;
  bool trigger = is_trigger_collection(name);
  const char *p = std::strstr(copy.get(), "BLOCK");
  if (!p || !(p = next_line(p))) return 0;
  long long header = 0, record = 0;
  bool endMarker = false;  // the multiplier's line follows "END", not "BLOCK"
  for (;;) {
    char *after = nullptr;
    // The line after "BLOCK" holds the multiplier, and its sign selects the sum: fields of 4 and 8
    // bytes under -2 add 24 to the header, under 3 they add 36 to the record.
    long m = std::strtol(p, &after, 10);
    if (after == p) return 0;
    if (m == 0) {
      // Only the END line closes a section; an empty block would leave the
      // evaluation's layout without the fields that follow it.
      if (!endMarker) {
        warn("%s: group header size mismatch!\nappendix (%u) <==> group header (%u)", name, 0,
             static_cast<unsigned>(expected_group_header_length(name) - settings->group_footer_length));
        return 0;
      }
      break;
    }
    const char *blockStart = next_line(p);
    if (!blockStart) return 0;
    // "END" is looked for only when no further block follows. The match starts at the line end
    // before the word, hence the + 1 wherever the word itself is needed.
    const char *blockEnd = std::strstr(blockStart, "\nBLOCK");
    if (!blockEnd) blockEnd = std::strstr(blockStart, "\nEND");
    const char *q = blockStart;
    // Fields come as pairs of lines, a name and then its size.
    while (q && (!blockEnd || q < blockEnd)) {
      bool trigdata = std::strncmp(q, "trigdata", 8) == 0;
      const char *sizeLine = next_line(q);
      if (!sizeLine) return 0;
      long s = std::strtol(sizeLine, &after, 10);
      if (after == sizeLine) return 0;
      if (s < 1) {
        warn("%s: data record size mismatch!\nappendix (%u) <==> entity table (%u)", name,
             static_cast<unsigned>(record), static_cast<unsigned>(entity_table_record_bytes(settings)));
        return 0;
      }
      // Comes after the size check, so even a "trigdata" field that counts as nothing must state a
      // positive size.
      if (trigger && trigdata) s = 0;
      if (m > 0)
        record += static_cast<long long>(m) * s;
      else
        header += static_cast<long long>(-m) * s;
      // Tested after each field, which keeps both sums small enough for the conversions to int
      // further down.
      if (header + record > kReconstructionFrame) {
        warn("%s: group header size mismatch!\nappendix (%u) <==> group header (%u)", name,
             static_cast<unsigned>(header), static_cast<unsigned>(expected_group_header_length(name) - 4));
        return 0;
      }
      q = next_line(sizeLine);
    }
    if (!blockEnd) break;
    endMarker = std::strncmp(blockEnd + 1, "END", 3) == 0;
    p = next_line(blockEnd + 1);
    if (!p) return 0;
  }
  if (trigger) {
    header += record;
    record = settings->record_length;
  }
  // Without an entity table the section's own sum stands in and this comparison is skipped; the
  // record length already in the settings, if not 0, is compared further down instead.
  int tableRecord = settings->entity_count > 0 ? entity_table_record_bytes(settings) : static_cast<int>(record);
  if (settings->entity_count > 0 && tableRecord != record) {
    warn("%s: data record size mismatch!\nappendix (%u) <==> entity table (%u)", name, static_cast<unsigned>(record),
         static_cast<unsigned>(tableRecord));
    return 0;
  }
  // The header blocks describe the group header that the rebuild writes
  // after the group number; the evaluation checks its bytes by this layout.
  int expectedHeader = expected_group_header_length(name) - settings->group_footer_length;
  if (expectedHeader > 0 && header != expectedHeader) {
    warn("%s: group header size mismatch!\nappendix (%u) <==> group header (%u)", name, static_cast<unsigned>(header),
         static_cast<unsigned>(expectedHeader));
    return 0;
  }
  if (settings->entity_count == 0 && settings->record_length > 0 && record != settings->record_length) {
    warn("%s: data record size mismatch!\nappendix (%u) <==> entity table (%u)", name, static_cast<unsigned>(record),
         static_cast<unsigned>(settings->record_length));
    return 0;
  }
  settings->appendix_length = sectionLength;
  settings->group_header_length = settings->group_footer_length + static_cast<int>(header);
  settings->record_length = static_cast<int>(record);
  // Uses the appendix_length set just above: the records begin right behind the section and its
  // leading CR LF.
  settings->records_start = settings->appendix_start + settings->appendix_length;
  return 1;
}
