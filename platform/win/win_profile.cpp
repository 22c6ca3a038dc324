// Private-profile and printer-profile functions, computer name and metrics.
#include "win_profile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "cvi_ini_doc.h"
#include "cvi_metrics.h"
#include "cvi_userint.h"

using cvi::IniDoc;

// Answers Windows-style profile, registry and metrics calls from ini text, the host name and fixed
// numbers. Each profile call builds its own IniDoc, so nothing is cached between calls. Reads go
// through profile_string, which picks a value or a list of names and passes it to copy_value or
// copy_list; a write loads the file, changes the document and writes it all back.
static void load(IniDoc *doc, const char *fileName) {
  doc->duplicateChecking = true;
  doc->keepComments = true;
  doc->spacedDelimiter = false;
  doc->readFile(cvi::native_path(fileName));
}

// Quotes around a whole value are taken off when read, as Windows does.
static std::string unquoted(const std::string &v) {
  // The size test keeps a lone quote character, which is both front and back, from counting as a
  // pair. Only one matching pair comes off.
  if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
    return v.substr(1, v.size() - 2);
  return v;
}

// Size 0 must be refused first, because size - 1 is unsigned and would wrap. "hello" into 4 bytes
// stores "hel" and returns 3, the same count an exact fit gives.
static DWORD copy_value(const std::string &v, char *buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  size_t n = std::min(v.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, v.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

// Names separated by '\0' and ended by a second '\0'; cut lists keep both.
static DWORD copy_list(const std::vector<std::string> &names, char *buffer, DWORD size) {
  if (!buffer || size < 2) return 0;
  DWORD pos = 0;
  for (const auto &n : names) {
    // The 2 stands for this name's NUL and the list's closing one. With "ab" and "cd" in 6 bytes,
    // "ab" needs 4 and moves pos to 3; "cd" then needs 7, so the list ends there and 3 is
    // returned.
    if (pos + n.size() + 2 > size) break;
    std::memcpy(buffer + pos, n.c_str(), n.size() + 1);
    pos += static_cast<DWORD>(n.size() + 1);
  }
  buffer[pos] = '\0';
  // With no name copied there is no earlier NUL, so the second one is written here.
  if (pos == 0) buffer[1] = '\0';
  return pos;
}

// A null section wins over a null key. The default serves only single-value lookups; a key found
// with an empty value gives "", not the default.
static DWORD profile_string(IniDoc &doc, const char *section, const char *key, const char *defaultValue, char *buffer,
                            DWORD size) {
  std::vector<std::string> names;
  if (!section) {
    // Nameless sections are left out, since an empty entry would read as the end of the list.
    for (const auto &s : doc.sections())
      if (!s.name.empty()) names.push_back(s.name);
    return copy_list(names, buffer, size);
  }
  if (!key) {
    if (const cvi::IniSection *s = doc.section(section))
      for (const auto &it : s->items)
        if (!it.key.empty()) names.push_back(it.key);
    return copy_list(names, buffer, size);
  }
  const std::string *v = doc.get(section, key);
  return copy_value(v ? unquoted(*v) : (defaultValue ? defaultValue : ""), buffer, size);
}

DWORD GetPrivateProfileString(const char *section, const char *key, const char *defaultValue, char *buffer, DWORD size,
                              const char *fileName) {
  IniDoc doc;
  load(&doc, fileName);
  return profile_string(doc, section, key, defaultValue, buffer, size);
}

BOOL WritePrivateProfileString(const char *section, const char *key, const char *value, const char *fileName) {
  if (!section || !fileName) return 0;
  // '=' parts key from value in the file, so a key holding one would not read back whole.
  if (key && std::strpbrk(key, "=\r\n")) return 0;
  if (value && std::strpbrk(value, "\r\n")) return 0;  // one line per key, or the file breaks
  IniDoc doc;
  load(&doc, fileName);
  // The key is tested before the value: with both null, the whole section goes.
  if (!key) doc.removeSection(section);
  else if (!value) doc.removeItem(section, key);
  else doc.put(section, key, value);
  return doc.writeFile(cvi::native_path(fileName)) == 0 ? 1 : 0;
}

unsigned GetPrivateProfileInt(const char *section, const char *key, int defaultValue, const char *fileName) {
  char buf[64];
  // The null default makes a missing key return 0 bytes, just as an empty value does, so both give
  // defaultValue. A negative result comes back as a large unsigned number, which the caller must
  // cast to int.
  DWORD n = GetPrivateProfileString(section, key, nullptr, buf, sizeof buf, fileName);
  if (n == 0) return static_cast<unsigned>(defaultValue);
  // Leading digits count, as with the Windows function; none gives 0.
  return static_cast<unsigned>(std::strtol(buf, nullptr, 10));
}

DWORD GetProfileString(const char *section, const char *key, const char *defaultValue, char *buffer, DWORD size) {
  IniDoc doc;
  const char *path = std::getenv("PQ_PRINTER_PROFILE");
  // An empty variable counts as unset. The built-in list does not fill in for keys the named file
  // lacks.
  if (path && *path) {
    load(&doc, path);
  } else {
    // This machine's own printers: each writes files of its kind into the
    // print folder, the first is the default.
    doc.parse("[windows]\nDevice=PDF,winspool,FILE:\n[PrinterPorts]\nPDF=winspool,FILE:\nPostScript=winspool,FILE:\n"
              "PNG=winspool,FILE:\n");
  }
  return profile_string(doc, section, key, defaultValue, buffer, size);
}

int RegReadString(int rootKey, const char *subkeyName, const char *valueName, unsigned char *buffer, unsigned bufferSize,
                  unsigned *realStringSize) {
  static const char *kComputerNameKey = "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
  if (rootKey != HKEY_LOCAL_MACHINE_ID || !subkeyName || strcasecmp(subkeyName, kComputerNameKey) != 0 || !valueName ||
      strcasecmp(valueName, "ComputerName") != 0)
    return -1;
  char host[256];
  DWORD n = sizeof host;
  if (!GetComputerName(host, &n)) return -1;
  // Set before the buffer check, so it is filled in even when a null buffer makes the call return
  // -1. It counts the NUL: "PC7" gives 4. A short buffer still returns 0 with the name cut, which
  // shows only by comparing this size with bufferSize.
  if (realStringSize) *realStringSize = static_cast<unsigned>(n + 1);
  if (!buffer || bufferSize == 0) return -1;
  copy_value(host, reinterpret_cast<char *>(buffer), bufferSize);
  return 0;
}

BOOL GetComputerName(char *buffer, DWORD *size) {
  char host[256];
  if (gethostname(host, sizeof host) != 0) return 0;
  // gethostname need not terminate a name it had to cut.
  host[sizeof host - 1] = '\0';
  std::string name = host;
  // Without a dot, find gives npos and the whole name stays.
  name = name.substr(0, name.find('.'));
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  // On entry *size is the capacity; on failure it becomes the space needed with the NUL, on
  // success the length without it. Host "pc7.lab" gives "PC7" with 3, or asks for 4.
  if (!buffer || !size || name.size() + 1 > *size) {
    if (size) *size = static_cast<DWORD>(name.size() + 1);
    return 0;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return 1;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: {
      int h, w;
      // The height comes first in GetScreenSize, the width second.
      GetScreenSize(&h, &w);
      return w;
    }
    case SM_CYSCREEN: {
      int h, w;
      GetScreenSize(&h, &w);
      return h;
    }
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CYCAPTION: return 19;
    case SM_CYMENU: return 19;
    default: return 0;
  }
}
