// The filters a file-selection popup offers: the call's default file spec
// ("*.def;*.vdf": one filter listing both), each entry of its type list
// ("Definitions (*.def);Default definitions (*.vdf)": a name with its
// patterns in parentheses, or bare patterns "*.def") and all files last.
// Names are matched without regard to case, as the program's files come
// from a system that ignores it ("EURO.VDF" is a default definition).
#pragma once

#include <string>
#include <vector>

namespace cvi {

struct FileFilter {
  std::string name;                   // as the chooser shows it
  std::vector<std::string> patterns;  // a name matching any one is listed
};

std::vector<FileFilter> file_filters(const std::string &defaultSpec, const std::string &typeList);
bool file_filter_matches(const FileFilter &filter, const std::string &fileName);
// A pattern whose letters match either case ("*.def" -> "*.[dD][eE][fF]"),
// for choosers whose own matching heeds case.
std::string glob_ignoring_case(const std::string &pattern);

}  // namespace cvi
