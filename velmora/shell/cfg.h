// Program types and the type configuration file ("Cx1.cfg", "Cx1D.cfg",
// "Cx2.cfg", "Cx2a.cfg" in the program folder): alternating key and value
// lines, values as tokens separated by single blanks.
#pragma once

struct TypeConfigTable {
  char *text;      // the whole file, split in place into lines
  char **lines;
  int lineCount;
  int addIni;      // switch of the ASCII export code, not read from the file
};

// Probes the installed type configuration files: 1-4 (stored as
// "CurrentType"), or -1 when none is installed (nothing stored).
int CheckProgrammType(void);
// The file of a configured program type ("" for an unknown type).
const char *TypeConfigFileName(int configuredType);
int FileTypenInitialisieren(const char *fileName);  // 0, or -1 when missing
void FileTypenDeInitialisieren(void);
// 0 all read, 1 fewer than count, -1 key not found.
int get_int_cfg(const char *key, int count, int *values);
// Token j goes to buffer + j * stride, cut to stride - 1 characters.
int get_string_cfg(const char *key, int count, char *buffer, int stride);
int exist_device(const char *countKey, const char *itemKey, const char *tag);
int get_add_ini_on(void);
void set_add_ini_on(int flag);
// Device kind 1-4 of a recorder's type word, -1 for any other word.
int GetIntValueFromTypeName(const char *typeWord);
// Kind 1-4 when the recorder fits this edition, -1 when not, -2 when a
// second-generation recorder's firmware check failed.
int checktype_name(const char *typeWord, const char *stationPath, const char *serialNumber, const char *tcpIpAddress,
                   char *firmwareVersion, int link);
