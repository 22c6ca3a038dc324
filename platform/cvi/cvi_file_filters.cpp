// File-selection filters from a call's default spec and type list.
#include "cvi_file_filters.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace cvi {
namespace {

// Strips spaces and tabs at both ends. When the text is blank throughout, the first search gives
// npos and the result is empty, so b is not used.
std::string trimmed(const std::string &s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Parts separated by any of the separators, outside parentheses, trimmed, empty ones dropped.
std::vector<std::string> split_outside_parentheses(const std::string &text, const char *separators) {
  // depth counts open parentheses, so "A (*.a;*.b);B (*.c)" split at ";" gives two parts and the
  // separator inside the first pair stays in the text. An unmatched ")" leaves depth at 0.
  std::vector<std::string> parts;
  std::string current;
  int depth = 0;
  for (char ch : text) {
    if (ch == '(') depth++;
    if (ch == ')' && depth > 0) depth--;
    if (depth == 0 && std::strchr(separators, ch)) {
      if (!trimmed(current).empty()) parts.push_back(trimmed(current));
      current.clear();
    } else {
      current += ch;
    }
  }
  if (!trimmed(current).empty()) parts.push_back(trimmed(current));
  return parts;
}

bool is_pattern(const std::string &s) { return s.find_first_of("*?") != std::string::npos; }

// "Definitions (*.def)" -> patterns in the last parentheses; "*.def, *.vdf" -> the patterns.
FileFilter entry_filter(const std::string &entry) {
  // The name keeps the whole entry, parentheses included. Taking the last pair means "Data (old)
  // (*.dat)" yields "*.dat", not "old".
  FileFilter f{entry, {}};
  size_t open = entry.rfind('('), close = entry.rfind(')');
  std::string inside = open != std::string::npos && close != std::string::npos && close > open
                           ? entry.substr(open + 1, close - open - 1)
                           : entry;
  // Parts with neither a wildcard nor a dot are dropped, so a bare entry "Definitions *.def" keeps
  // only "*.def".
  for (const std::string &p : split_outside_parentheses(inside, ";, "))
    if (is_pattern(p) || p.find('.') != std::string::npos) f.patterns.push_back(p);
  return f;
}

}  // namespace

std::vector<FileFilter> file_filters(const std::string &defaultSpec, const std::string &typeList) {
  std::vector<FileFilter> filters;
  // Filters without patterns are left out, and so is one whose pattern list equals an earlier one
  // in the same order. The first name given wins.
  auto add = [&](FileFilter f) {
    if (f.patterns.empty()) return;
    for (const FileFilter &known : filters)
      if (known.patterns == f.patterns) return;
    filters.push_back(std::move(f));
  };
  // A spec without wildcards is the proposed file name, no filter.
  if (is_pattern(defaultSpec)) add(FileFilter{trimmed(defaultSpec), split_outside_parentheses(defaultSpec, ";")});
  for (const std::string &entry : split_outside_parentheses(typeList, ";")) add(entry_filter(entry));
  FileFilter all{"All files (*.*)", {"*.*"}};
  // When the spec or the type list already supplied "*.*", that filter keeps its place and no
  // second one is appended.
  for (const FileFilter &known : filters)
    if (known.patterns == all.patterns) return filters;
  filters.push_back(all);
  return filters;
}

bool file_filter_matches(const FileFilter &filter, const std::string &fileName) {
  for (const std::string &p : filter.patterns) {
    // "*.*" is every file, with or without an extension.
    if (p == "*.*" || p == "*") return true;
    // FNM_CASEFOLD makes "*.vdf" match "EURO.VDF". It is a GNU extension of fnmatch.
    if (fnmatch(p.c_str(), fileName.c_str(), FNM_CASEFOLD) == 0) return true;
  }
  return false;
}

std::string glob_ignoring_case(const std::string &pattern) {
  if (pattern == "*.*") return "*";
  std::string out;
  for (char ch : pattern) {
    // isalpha, tolower and toupper are undefined for negative values, which a plain char can hold
    // for bytes above 127.
    unsigned char u = static_cast<unsigned char>(ch);
    if (std::isalpha(u)) {
      out += '[';
      out += static_cast<char>(std::tolower(u));
      out += static_cast<char>(std::toupper(u));
      out += ']';
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace cvi
