// The one ini reader and writer behind the ini-file toolbox, the panel
// resource files and the private-profile functions. Texts are kept as bytes
// (Windows-1252 passes through); names are found regardless of case but keep
// the case they were written with.
#pragma once

#include <string>
#include <vector>

namespace cvi {

struct IniItem {
  std::string key;    // empty for a kept comment line
  std::string value;  // as written after '=', surrounding blanks removed
};

struct IniSection {
  std::string name;
  std::vector<IniItem> items;
};

class IniDoc {
 public:
  bool sortOnWrite = false;
  bool duplicateChecking = true;  // a put replaces an item of the same name
  bool keepComments = false;
  bool spacedDelimiter = true;  // "key = value" rather than "key=value"

  void clear() { sections_.clear(); }
  // Parses text; duplicate sections merge, duplicate items obey duplicateChecking.
  void parse(const std::string &text);
  int readFile(const std::string &path);  // 0 or a negative code
  std::string serialize() const;          // CR LF line ends
  int writeFile(const std::string &path) const;

  IniSection *section(const std::string &name);
  const IniSection *section(const std::string &name) const;
  IniSection &addSection(const std::string &name);
  const std::string *get(const std::string &section, const std::string &key) const;
  void put(const std::string &section, const std::string &key, const std::string &value);
  bool removeItem(const std::string &section, const std::string &key);
  bool removeSection(const std::string &name);
  void sort();

  std::vector<IniSection> &sections() { return sections_; }
  const std::vector<IniSection> &sections() const { return sections_; }

 private:
  std::vector<IniSection> sections_;
};

bool ini_name_equal(const std::string &a, const std::string &b);
// The program's escaping of ini strings: quote, backslash, tab, line feed and
// carriage return get a backslash form, other control characters "\xhh".
std::string ini_escape(const std::string &text);
std::string ini_unescape(const std::string &text);
// A path as given by the program ('\\' separators allowed) in native form.
std::string native_path(const char *path);

}  // namespace cvi
