// "FirmWareUpDate.ini": one section per device type with the files of an
// installation ("File01", "File02" ... up to the first missing or empty key)
// and, for second-generation recorders, the package folder "Path01".
#pragma once

#include <string>
#include <vector>

struct FirmwareIniEntry {
  std::string raw;     // the value as the file holds it
  std::string source;  // first word (";" removed): local file or package name
  std::string target;  // second word: path on the recorder (first generation)
};

struct FirmwareIniSection {
  std::string path01;  // package folder (type 4), relative to the ini folder
  std::vector<FirmwareIniEntry> files;
};

// The section name of a device type (1, 2 or 4), nullptr for other types.
const char *FirmwareIni_Section(int type);
// Splits one value: every ";" dropped, then two blank-separated words.
FirmwareIniEntry FirmwareIni_Entry(const std::string &value);
// Reads the section of the type; missing keys read as empty.
FirmwareIniSection FirmwareIni_Read(const char *iniPath, int type);

// The five words of a first-generation recorder's "vlmname.txt": name, type
// word, logic loader, logic file and loader parameter.
struct RecorderNameWords {
  char name[101], type[101], loader[101], logic[101], parameter[21];
};
// The number of words found (5 when the file is complete); each word is cut
// to its field.
int FirmwareNameFile_Parse(const char *text, RecorderNameWords *words);
