// Ini reading and writing shared by the toolbox, panel files and profiles.
#include "cvi_ini_doc.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "cvi_errors.h"

namespace cvi {

// Keeps ini text as an ordered list of sections, each with an ordered list of items, and turns it
// back into text. Parsing goes line by line and adds to what the document already holds; lookups
// scan from the front and compare names without case, so the first match wins. Order matters
// because it is also the order of writing, unless sorting is asked for. Sections and items live in
// vectors, so a pointer or reference to one lasts only until the next addition, removal or sort.
// The escape functions are separate: parsing and writing leave values as they are, and callers
// decide what to encode.
bool ini_name_equal(const std::string &a, const std::string &b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Strips blanks, tabs and line-end characters from both ends; this also removes the CR that a CR
// LF file leaves after splitting at LF. A text of blanks alone gives an empty string.
static std::string trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) b++;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) e--;
  return s.substr(b, e - b);
}

void IniDoc::parse(const std::string &text) {
  std::string current;
  bool haveSection = false;
  size_t pos = 0;
  // With pos equal to the size there is one last, possibly empty, line; setting pos to eol + 1
  // then passes the size and ends the loop.
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = trim(text.substr(pos, eol - pos));
    pos = eol + 1;
    if (line.empty()) continue;
    if (line[0] == ';' || line[0] == '#') {
      if (!keepComments) continue;
      if (!haveSection) {
        // Lines above the first section stay above it, in a section without a name.
        haveSection = true;
        current.clear();
        if (!section(current)) addSection(current);
      }
      // An empty key marks a comment line, which lookups by key pass over. It is pushed directly
      // because put is meant for named items.
      section(current)->items.push_back({"", line});
      continue;
    }
    if (line[0] == '[') {
      size_t close = line.find(']');
      // Text after the bracket is ignored, and without a closing bracket the rest of the line is
      // the name: "[ A ] x" and "[A" both give "A".
      current = trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      haveSection = true;
      if (!section(current)) addSection(current);
      continue;
    }
    size_t eq = line.find('=');
    // Only the first '=' splits, so "a=b=c" is key "a" with value "b=c". A line without one
    // becomes a key with an empty value.
    std::string key = trim(eq == std::string::npos ? line : line.substr(0, eq));
    std::string value = eq == std::string::npos ? std::string() : trim(line.substr(eq + 1));
    if (!haveSection) {
      haveSection = true;
      current.clear();
      if (!section(current)) addSection(current);
    }
    if (duplicateChecking) {
      // With checking on, a repeated key keeps its first place but takes the last value; otherwise
      // both items stay.
      put(current, key, value);
    } else {
      section(current)->items.push_back({key, value});
    }
  }
}

// Existing content is kept and merged with the file's. Binary mode leaves the bytes as they are,
// and nothing is parsed if the read fails.
int IniDoc::readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return UIEFileNotFound;
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return UIEIOError;
  parse(ss.str());
  return 0;
}

std::string IniDoc::serialize() const {
  std::vector<IniSection> copy;
  const std::vector<IniSection> *src = &sections_;
  if (sortOnWrite) {
    // Sorting works on a copy, so writing a const document leaves its own order alone. src must
    // point at copy, which outlives this block.
    IniDoc sorted = *this;
    sorted.sort();
    copy = sorted.sections_;
    src = &copy;
  }
  std::string out;
  bool first = true;
  for (const auto &s : *src) {
    bool head = s.name.empty() && &s == &src->front();  // lines above the first section
    // Skipped before first is changed, so an empty head leaves no blank line at the top of the
    // file.
    if (head && s.items.empty()) continue;
    if (!first) out += "\r\n";
    first = head;  // no blank line between the head lines and the first section
    if (!head) out += "[" + s.name + "]\r\n";
    for (const auto &it : s.items) {
      // A kept comment is written as it was read; the normal path would put a delimiter before it.
      if (it.key.empty() && !it.value.empty() && (it.value[0] == ';' || it.value[0] == '#')) {
        out += it.value + "\r\n";
        continue;
      }
      out += it.key + (spacedDelimiter ? " = " : "=") + it.value + "\r\n";
    }
  }
  return out;
}

int IniDoc::writeFile(const std::string &path) const {
  std::string tmp = path + ".tmp~";
  // Binary mode, since serialize already supplies the CR LF line ends.
  FILE *f = std::fopen(tmp.c_str(), "wb");
  if (!f) return UIEIOError;
  std::string text = serialize();
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands on the left so that it runs even after a short write; its result counts because
  // buffered bytes may fail only then.
  ok = (std::fclose(f) == 0) && ok;
  // Written beside the file and renamed over it, so a failed write never
  // leaves a half file in place of the settings.
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return UIEIOError;
  }
  return 0;
}

IniSection *IniDoc::section(const std::string &name) {
  for (auto &s : sections_)
    if (ini_name_equal(s.name, name)) return &s;
  return nullptr;
}

const IniSection *IniDoc::section(const std::string &name) const {
  for (const auto &s : sections_)
    if (ini_name_equal(s.name, name)) return &s;
  return nullptr;
}

// Does not look for an existing section of that name; callers do so first. The reference is lost
// when the vector next grows.
IniSection &IniDoc::addSection(const std::string &name) {
  sections_.push_back({name, {}});
  return sections_.back();
}

const std::string *IniDoc::get(const std::string &sec, const std::string &key) const {
  const IniSection *s = section(sec);
  if (!s) return nullptr;
  for (const auto &it : s->items)
    if (!it.key.empty() && ini_name_equal(it.key, key)) return &it.value;
  return nullptr;
}

// Creates the section if needed. A replaced item keeps its place and the spelling of its key; with
// checking off the new item always goes to the end.
void IniDoc::put(const std::string &sec, const std::string &key, const std::string &value) {
  IniSection *s = section(sec);
  if (!s) s = &addSection(sec);
  if (duplicateChecking) {
    for (auto &it : s->items)
      if (!it.key.empty() && ini_name_equal(it.key, key)) {
        it.value = value;
        return;
      }
  }
  s->items.push_back({key, value});
}

bool IniDoc::removeItem(const std::string &sec, const std::string &key) {
  IniSection *s = section(sec);
  if (!s) return false;
  // Removes the first match only; a further item of the same name stays and is then the one found.
  for (auto it = s->items.begin(); it != s->items.end(); ++it)
    if (!it->key.empty() && ini_name_equal(it->key, key)) {
      s->items.erase(it);
      return true;
    }
  return false;
}

bool IniDoc::removeSection(const std::string &name) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (ini_name_equal(it->name, name)) {
      sections_.erase(it);
      return true;
    }
  return false;
}

static bool less_nocase(const std::string &a, const std::string &b) {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

// Stable sorting keeps equal names in their old order, so the first of several duplicates remains
// the one get finds. Comment lines have empty keys and gather at the start of their section.
void IniDoc::sort() {
  std::stable_sort(sections_.begin(), sections_.end(),
                   [](const IniSection &a, const IniSection &b) { return less_nocase(a.name, b.name); });
  for (auto &s : sections_)
    std::stable_sort(s.items.begin(), s.items.end(),
                     [](const IniItem &a, const IniItem &b) { return less_nocase(a.key, b.key); });
}

std::string ini_escape(const std::string &text) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  // Unsigned, so that bytes from 0x80 up are not negative and pass through unchanged instead of
  // falling under the control-character test.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      // A carriage return is written on its own, so that both a lone CR and
      // the pair CR LF ("\r\n") come back exactly as they were.
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          // High digit first: byte 0x1F becomes "\x1f".
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

static int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string ini_unescape(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    // A backslash at the very end has nothing to escape and is kept.
    if (c != '\\' || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    char n = text[++i];
    switch (n) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // Exactly two hex digits are needed: "\x1f" gives 1 * 16 + 15 = 31. With fewer, as in
        // "\x4", only the backslash goes and "x4" remains.
        int h = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
        int l = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
        if (h >= 0 && l >= 0) {
          out += static_cast<char>(h * 16 + l);
          i += 2;
        } else {
          out += 'x';
        }
        break;
      }
      // This also decodes the escaped quote and backslash, which need no cases of their own.
      default: out += n;  // the backslash before any other character is dropped
    }
  }
  return out;
}

std::string native_path(const char *path) {
  // A null path becomes an empty one.
  std::string p = path ? path : "";
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

}  // namespace cvi
