/*
 * Rewrites event terms from one text form to the other, word by word, and copies the result back
 * over the input once all words are read.
 */
#include "alarm_output_string.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "shell/custom_strings.h"

namespace {

// Both numbers of one term, or false when the word is something else.
bool read_term(const std::string &word, int direction, unsigned *event, unsigned *mask) {
  // Stays -1 unless both numbers were read, and must equal the word's length, so "101C5x" is
  // refused for its tail.
  int used = -1;
  if (direction == 1)
    std::sscanf(word.c_str(), "%uC%u%n", event, mask, &used);
  else
    std::sscanf(word.c_str(), "0x%X:0x%X%n", event, mask, &used);
  return used == static_cast<int>(word.size());
}

std::string write_term(int direction, unsigned event, unsigned mask) {
  char term[64];
  if (direction == 0)
    std::snprintf(term, sizeof term, "%uC%u", event, mask);
  else
    std::snprintf(term, sizeof term, mask <= 0xFFFFu ? "0x%02X:0x%04X" : "0x%02X:0x%08X", event, mask);
  return term;
}

}  // namespace

int ConvertOutputString(char *text, int direction) {
  if (text == nullptr) return 0;
  Trim(text);
  if (text[0] == '\0') return 0;
  std::istringstream words{std::string(text)};
  std::string word, result;
  while (words >> word) {
    unsigned event = 0, mask = 0;
    if (!read_term(word, direction, &event, &mask)) continue;
    std::string term = write_term(direction, event, mask);
    // The blank counts only when a term already stands before this one.
    size_t needed = result.size() + (result.empty() ? 0 : 1) + term.size();
    if (needed > kAlarmOutputStringMax) break;  // whole terms only
    if (!result.empty()) result += ' ';
    result += term;
  }
  std::memcpy(text, result.c_str(), result.size() + 1);
  return 0;
}
