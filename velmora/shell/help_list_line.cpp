/*
 * Splits a line at its tabs and fills the entry only after the checks have passed, so a refused
 * line leaves it unchanged.
 */
#include "help_list_line.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

bool HelpList_ParseLine(const char *line, HelpEntry *entry) {
  std::string text(line ? line : "");
  // If nothing but line ends is found, npos + 1 wraps to 0 and the whole text is erased.
  text.erase(text.find_last_not_of("\r\n") + 1);
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = text.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(text.substr(start, tab - start));
  fields.push_back(text.substr(start));
  if (fields.size() != 4) return false;
  // A longer name would not fit its entry: the line is skipped.
  if (fields[2].size() >= kHelpNameSize || fields[3].size() >= kHelpNameSize) return false;
  // A field without digits reads as 0.
  entry->section = static_cast<int>(std::strtol(fields[0].c_str(), nullptr, 10));
  entry->index = static_cast<int>(std::strtol(fields[1].c_str(), nullptr, 10));
  std::memcpy(entry->panelName, fields[2].c_str(), fields[2].size() + 1);
  std::memcpy(entry->controlName, fields[3].c_str(), fields[3].size() + 1);
  return true;
}
