/*
 * Turns the ini section of a device type into a list of file entries, and a recorder's name file
 * into five bounded words. FirmwareIni_Read supplies the lookup for one key, read_section decides
 * which keys to ask for, and FirmwareIni_Entry splits each value found.
 */
#include "firmware_ini.h"

#include <cstdio>
#include <cstring>

#include "shell/vlm695.h"

const char *FirmwareIni_Section(int type) {
  switch (type) {
    case 1: return "FirmWareUpDate_Cx1";
    case 2: return "FirmWareUpDate_Cx1C";
    case 4: return "FirmWareUpDate_Cx2";
    default: return nullptr;
  }
}

FirmwareIniEntry FirmwareIni_Entry(const std::string &value) {
  FirmwareIniEntry entry;
  entry.raw = value;
  std::string plain;
  for (char c : value)
    if (c != ';') plain += c;
  // Words are at most one value long, so buffers of the value's size hold them.
  std::vector<char> first(plain.size() + 1, '\0'), second(plain.size() + 1, '\0');
  // "lto4.rbf c\lto4.rbf;" gives source "lto4.rbf" and target "c\lto4.rbf"; a single word leaves
  // the target empty.
  std::sscanf(plain.c_str(), "%s %s", first.data(), second.data());
  entry.source = first.data();
  entry.target = second.data();
  return entry;
}

template <typename Reader>
static FirmwareIniSection read_section(int type, Reader read) {
  FirmwareIniSection section;
  const char *name = FirmwareIni_Section(type);
  if (!name) return section;
  if (type == 4) section.path01 = read(name, "Path01");
  // Numbers have at least two digits: File01, File99, File100, up to File999.
  for (int i = 1; i < 1000; i++) {
    char key[16];
    std::snprintf(key, sizeof key, "File%02d", i);
    std::string value = read(name, key);
    if (value.empty()) break;
    section.files.push_back(FirmwareIni_Entry(value));
  }
  return section;
}

FirmwareIniSection FirmwareIni_Read(const char *iniPath, int type) {
  return read_section(type, [&](const char *section, const char *key) {
    char value[kIniValueMax + 1] = "";
    ReadIniFile(iniPath, section, key, value, "", 0);
    return std::string(value);
  });
}


// Fields without a word stay empty because of the reset. A text with no word at all returns EOF,
// not 0.
int FirmwareNameFile_Parse(const char *text, RecorderNameWords *words) {
  *words = RecorderNameWords{};
  return std::sscanf(text, "%100s %100s %100s %100s %20s", words->name, words->type, words->loader, words->logic,
                     words->parameter);
}
