// The words of a command line: the first count bytes (an embedded zero ends
// the line), split at white space.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> cv1_line_words(const char *text, int count);
// 1 when every word from first on has at most max characters.
int cv1_words_fit(const std::vector<std::string> &words, size_t first, size_t max);
