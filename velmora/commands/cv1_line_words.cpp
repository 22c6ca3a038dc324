/*
 * Splits a command line through a copy bounded by the count, so the text needs no closing zero;
 * null text or a count below one gives no words.
 */
#include "cv1_line_words.h"

#include <cstring>
#include <sstream>

std::vector<std::string> cv1_line_words(const char *text, int count) {
  std::vector<std::string> words;
  if (!text || count <= 0) return words;
  std::string line(text, static_cast<size_t>(count));
  line.resize(std::strlen(line.c_str()));
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

int cv1_words_fit(const std::vector<std::string> &words, size_t first, size_t max) {
  for (size_t i = first; i < words.size(); i++)
    if (words[i].size() > max) return 0;
  return 1;
}
