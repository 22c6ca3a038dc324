// Ini-file toolbox over the shared ini document.
#include "cvi_inifile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "cvi_errors.h"
#include "cvi_ini_doc.h"
#include "cvi_model.h"

// Wraps an IniDoc in a handle for a C-style interface that reads, changes and writes ini settings.
// The typed put functions turn a value into text and share one checked put; the typed get
// functions share one lookup and undo quoting before converting. A getter returns 1 when it
// delivers a value, 0 when the item is absent, and an error code for text of the wrong kind. With
// automatic sorting on, the document is sorted after each read from a file and each put, so
// positions used by the index functions can shift.
struct CviIniText {
  cvi::IniDoc doc;
};

using cvi::fail;

IniText Ini_New(int automaticSorting) {
  // The nothrow form makes lack of memory for the handle a null result rather than an exception
  // across the C-style interface.
  auto *ini = new (std::nothrow) CviIniText();
  if (!ini) return nullptr;
  ini->doc.sortOnWrite = automaticSorting != 0;
  ini->doc.duplicateChecking = true;
  return ini;
}

// Null is allowed. Names obtained from Ini_NthSectionName and Ini_NthItemName die with the
// document.
void Ini_Dispose(IniText ini) { delete ini; }

// Adds the file's content to what the handle already holds, under its present duplicate setting.
int Ini_ReadFromFile(IniText ini, const char *pathName) {
  if (!ini) return UIEInvalidArgument;
  std::string path = cvi::native_path(pathName);
  int rc = ini->doc.readFile(path);
  if (rc < 0) return fail(rc, "ini file \"%s\" cannot be read", path.c_str());
  if (ini->doc.sortOnWrite) ini->doc.sort();
  return 0;
}

int Ini_WriteToFile(IniText ini, const char *pathName) {
  if (!ini) return UIEInvalidArgument;
  std::string path = cvi::native_path(pathName);
  int rc = ini->doc.writeFile(path);
  if (rc < 0) return fail(rc, "ini file \"%s\" cannot be written", path.c_str());
  return 0;
}

// Returns the former setting as 1 or 0, so a caller can put it back. Turning checking on does not
// merge duplicates already stored.
int Ini_SetDuplicateChecking(IniText ini, int on) {
  if (!ini) return UIEInvalidArgument;
  int old = ini->doc.duplicateChecking ? 1 : 0;
  ini->doc.duplicateChecking = on != 0;
  return old;
}

// Sorts once, whether or not automatic sorting is on.
int Ini_SortInternally(IniText ini) {
  if (!ini) return UIEInvalidArgument;
  ini->doc.sort();
  return 0;
}

static int put(IniText ini, const char *section, const char *item, const std::string &value) {
  // An empty section name is accepted and means the section without a name; an empty item name is
  // refused because an empty key marks a comment line.
  if (!ini || !section || !item || !*item) return UIEInvalidArgument;
  // A name with '=' or a line break would not read back as the same item.
  if (std::strpbrk(item, "=\r\n") || std::strpbrk(section, "]\r\n"))
    return fail(UIEInvalidArgument, "ini name \"%s\" / \"%s\" cannot be written", section, item);
  ini->doc.put(section, item, value);
  if (ini->doc.sortOnWrite) ini->doc.sort();
  return 0;
}

// Quotes keep blanks at the ends, which parsing would otherwise strip, and escaping keeps line
// breaks on one line: say "hi" is stored as "say \"hi\"". A null value is stored as an empty
// string.
int Ini_PutString(IniText ini, const char *section, const char *item, const char *value) {
  std::string quoted = "\"";  // built by appending: g++ 12 at -O2 warns falsely about "\"" + text
  quoted += cvi::ini_escape(value ? value : "");
  quoted += '"';
  return put(ini, section, item, quoted);
}

int Ini_PutRawString(IniText ini, const char *section, const char *item, const char *value) {
  std::string v = value ? value : "";
  // Raw text is not escaped, so a line break would split the item in two when read back. The test
  // comes before put has checked item, hence the guard for null in the message.
  if (v.find_first_of("\r\n") != std::string::npos)
    return fail(UIEInvalidArgument, "raw ini value of \"%s\" has a line break", item ? item : "");
  // An empty raw value is written as "" so that it still reads as an item.
  return put(ini, section, item, v.empty() ? "\"\"" : v);
}

int Ini_PutInt(IniText ini, const char *section, const char *item, int value) {
  return put(ini, section, item, std::to_string(value));
}

int Ini_PutDouble(IniText ini, const char *section, const char *item, double value) {
  char buf[40];
  // 17 significant digits bring a finite double back exactly: 0.1 is written as
  // 0.10000000000000001. The longest such text fits well within the buffer.
  std::snprintf(buf, sizeof buf, "%.17g", value);
  return put(ini, section, item, buf);
}

int Ini_PutBoolean(IniText ini, const char *section, const char *item, int value) {
  return put(ini, section, item, value ? "True" : "False");
}

// The pointer leads into the document and must be used before the next change to it. Null stands
// for a missing argument, section or item alike, so getters report all of these as 0.
static const std::string *raw(IniText ini, const char *section, const char *item) {
  if (!ini || !section || !item) return nullptr;
  return ini->doc.get(section, item);
}

static std::string decoded(const std::string &v) {
  // The size test keeps a lone quote from counting as both the opening and the closing one. Text
  // without both quotes is returned as it stands, backslashes included.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return cvi::ini_unescape(v.substr(1, v.size() - 2));
  return v;
}

// The copy comes from malloc and belongs to the caller, who releases it with free.
static int copy_alloc(const std::string &s, char **out) {
  char *p = static_cast<char *>(std::malloc(s.size() + 1));
  if (!p) return UIEOutOfMemory;
  std::memcpy(p, s.c_str(), s.size() + 1);
  *out = p;
  return 1;
}

// *value is null whenever no copy is delivered, including when memory runs out.
int Ini_GetStringCopy(IniText ini, const char *section, const char *item, char **value) {
  if (!value) return UIEInvalidArgument;
  *value = nullptr;
  const std::string *v = raw(ini, section, item);
  return v ? copy_alloc(decoded(*v), value) : 0;
}

int Ini_GetRawStringCopy(IniText ini, const char *section, const char *item, char **value) {
  if (!value) return UIEInvalidArgument;
  *value = nullptr;
  const std::string *v = raw(ini, section, item);
  if (!v) return 0;
  // Turns the two quotes that Ini_PutRawString stores for an empty value back into an empty
  // string; other text keeps its quotes and escapes.
  return copy_alloc(*v == "\"\"" ? std::string() : *v, value);
}

int Ini_GetStringIntoBuffer(IniText ini, const char *section, const char *item, char *buffer, size_t bufferSize) {
  if (!buffer || bufferSize == 0) return UIEInvalidArgument;
  // Cleared first, so a missing item leaves an empty string rather than old content.
  buffer[0] = '\0';
  const std::string *v = raw(ini, section, item);
  if (!v) return 0;
  std::string s = decoded(*v);
  // One byte is kept for the terminator: "hello" in a buffer of 4 becomes "hel", and the result is
  // still 1, with no sign of the cut.
  size_t n = std::min(s.size(), bufferSize - 1);
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return 1;
}

int Ini_GetInt(IniText ini, const char *section, const char *item, int *value) {
  const std::string *v = raw(ini, section, item);
  if (!v) return 0;
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older error would
  // otherwise be taken for this one.
  errno = 0;
  std::string s = decoded(*v);
  // Base 0 lets the prefix decide: "0x10" is 16 and "010" is 8. Decoding first means that a quoted
  // "12" also reads as a number.
  long x = std::strtol(s.c_str(), &end, 0);
  if (errno || !end || *end || x < INT32_MIN || x > INT32_MAX)
    return fail(UIEInvalidType, "ini item \"%s\" = \"%s\" is no integer", item, v->c_str());
  *value = static_cast<int>(x);
  return 1;
}

int Ini_GetDouble(IniText ini, const char *section, const char *item, double *value) {
  const std::string *v = raw(ini, section, item);
  if (!v) return 0;
  std::string s = decoded(*v);
  char *end = nullptr;
  double x = std::strtod(s.c_str(), &end);
  // strtod leaves end at the terminator for an empty text too, so emptiness needs its own test.
  // Trailing text such as "1.5mm" is refused.
  if (!end || *end || s.empty()) return fail(UIEInvalidType, "ini item \"%s\" = \"%s\" is no number", item, v->c_str());
  *value = x;
  return 1;
}

int Ini_GetBoolean(IniText ini, const char *section, const char *item, int *value) {
  const std::string *v = raw(ini, section, item);
  if (!v) return 0;
  std::string s = decoded(*v);
  // The words match in any case, and 1 and 0 are accepted beside them; anything else is an error
  // and leaves *value as it was.
  if (strcasecmp(s.c_str(), "true") == 0 || s == "1") *value = 1;
  else if (strcasecmp(s.c_str(), "false") == 0 || s == "0") *value = 0;
  else return fail(UIEInvalidType, "ini item \"%s\" = \"%s\" is no boolean", item, v->c_str());
  return 1;
}

int Ini_ItemExists(IniText ini, const char *section, const char *item) { return raw(ini, section, item) ? 1 : 0; }

int Ini_SectionExists(IniText ini, const char *section) {
  return ini && section && ini->doc.section(section) ? 1 : 0;
}

// A section without a name, holding lines above the first header, counts too.
int Ini_NumberOfSections(IniText ini) { return ini ? static_cast<int>(ini->doc.sections().size()) : 0; }

int Ini_NthSectionName(IniText ini, int sectionIndex, char **sectionName) {
  if (!ini || !sectionName) return UIEInvalidArgument;
  auto &secs = ini->doc.sections();
  // Indexes start at 1; one outside the range gives 0 and leaves *sectionName untouched.
  if (sectionIndex < 1 || sectionIndex > static_cast<int>(secs.size())) return 0;
  *sectionName = secs[sectionIndex - 1].name.data();
  return 1;
}

int Ini_NumberOfItems(IniText ini, const char *section) {
  const cvi::IniSection *s = ini && section ? ini->doc.section(section) : nullptr;
  if (!s) return 0;
  int n = 0;
  // Comment lines have no key and are not counted, which keeps this number in step with the
  // indexes of Ini_NthItemName.
  for (const auto &it : s->items) n += it.key.empty() ? 0 : 1;
  return n;
}

int Ini_NthItemName(IniText ini, const char *section, int itemIndex, char **itemName) {
  if (!ini || !section || !itemName) return UIEInvalidArgument;
  cvi::IniSection *s = ini->doc.section(section);
  if (!s) return 0;
  int n = 0;
  for (auto &it : s->items) {
    if (it.key.empty()) continue;
    // Counting starts at 1, so an index of 0 or less matches nothing. The name handed out is the
    // document's own storage: it must not be freed and lasts only until the document changes.
    if (++n == itemIndex) {
      *itemName = it.key.data();
      return 1;
    }
  }
  return 0;
}

int Ini_RemoveSection(IniText ini, const char *section) {
  if (!ini || !section) return UIEInvalidArgument;
  return ini->doc.removeSection(section) ? 1 : 0;
}

// Returns 1 when an item was removed and 0 when none matched; of several duplicates, one call
// takes only the first.
int Ini_RemoveItem(IniText ini, const char *section, const char *item) {
  if (!ini || !section || !item) return UIEInvalidArgument;
  return ini->doc.removeItem(section, item) ? 1 : 0;
}
