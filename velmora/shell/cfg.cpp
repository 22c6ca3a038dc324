// Program types and the type configuration table. File names are found
// without regard to case: the installer writes "Cx2a.cfg", older probes
// asked for "Cx2A.cfg", and this file system tells the two apart.
#include "cfg.h"
#include "cfg_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "custom_files.h"
#include "custom_memory.h"
#include "custom_strings.h"
#include "cvi_textfile.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "messages.h"
#include "program_type.h"
#include "shell_services.h"
#include "shell_standins.h"
#include "stations/station_list.h"
#include "vlm695.h"

// The file of that name in the program folder, found regardless of case;
// false (with the exact path) when there is none.
static bool find_program_file(const char *name, char *path) {
  char dir[MAX_PATHNAME_LEN] = "", pattern[MAX_PATHNAME_LEN], found[MAX_FILENAME_LEN];
  GetProjectDir(dir);
  MakePathname(dir, "*", pattern);
  // Walks through every entry of the folder, since the search pattern itself cannot ignore case. A
  // name that matches but fails the existence check does not end the search.
  for (int rc = GetFirstFile(pattern, 1, 1, 0, 0, 1, 0, found); rc == 0; rc = GetNextFile(found)) {
    if (strcasecmp(found, name) == 0) {
      MakePathname(dir, found, path);
      if (IstFileVorhanden(path, 1) == 0) return true;
    }
  }
  MakePathname(dir, name, path);
  return false;
}

const char *TypeConfigFileName(int configuredType) {
  switch (configuredType) {
    case 1: return "Cx1.cfg";
    case 2: return "Cx1D.cfg";
    case 3: return "Cx2.cfg";
    case 4: return "Cx2a.cfg";
    default: return "";
  }
}

int CheckProgrammType(void) {
  // The order decides when several files are installed: with both "Cx2.cfg" and "Cx2a.cfg"
  // present, type 3 wins and type 4 is never tried.
  static const int probeOrder[] = {3, 2, 1, 4};
  for (int type : probeOrder) {
    char path[MAX_PATHNAME_LEN];
    if (find_program_file(TypeConfigFileName(type), path)) {
      SetProgrammType(type);
      return type;
    }
  }
  return -1;
}

int FileTypenInitialisieren(const char *fileName) {
  char path[MAX_PATHNAME_LEN];
  if (!find_program_file(fileName, path)) {
    IstFileVorhanden(path, 0);  // beeps and names the missing file
    return -1;
  }
  long size = 0;
  GetFileSize(path, &size);
  // One byte more than the file, zeroed, so the text is terminated however much is read.
  char *text = static_cast<char *>(callocmy(static_cast<unsigned>(size) + 1, 1));
  // Both early returns come before the table is touched, so a type configuration loaded earlier
  // stays in force.
  if (!text) return -1;
  // Text mode: CR LF reads as LF, so the text may be shorter than the file.
  if (std::FILE *f = cvi_fopen_text(path, "r")) {
    size_t n = std::fread(text, 1, static_cast<size_t>(size), f);
    text[n] = '\0';
    std::fclose(f);
  }
  // The table takes over the buffer, splits it in place and frees it on the next load, so it must
  // not be freed or used here afterwards.
  TypeConfig_Adopt(text);
  return 0;
}

int GetIntValueFromTypeName(const char *typeWord) {
  static const struct {
    const char *word;
    int kind;
  } kTypeNames[] = {
      {"CORVAN1", 1},    {"CORVAN1_2", 1},  {"CORVAN1C", 2},   {"CORVAN1C_2", 2}, {"CORVAN1D", 2},
      {"CORVAN1D_2", 2}, {"CORVAN1B", 3},   {"CORVAN1B_2", 3}, {"CORVAN1B_3", 3}, {"CORVAN1B_4", 3},
      {"CORVAN2", 4},
  };
  // The whole word must match, case included: "CORVAN1B_4" gives 3, while "corvan1b" or a null
  // pointer gives -1.
  for (const auto &t : kTypeNames)
    if (typeWord && std::strcmp(typeWord, t.word) == 0) return t.kind;
  return -1;
}

int checktype_name(const char *typeWord, const char *stationPath, const char *serialNumber, const char *tcpIpAddress,
                   char *firmwareVersion, int link) {
  services::set_corvantype_for_install(typeWord);
  int kind = GetIntValueFromTypeName(typeWord);
  int active = Get_ProgrammType();
  // Editions 1 and 4 take device kinds 1 and 3, edition 2 takes only kind 2, and kind 4 needs
  // edition 4. Under edition 3 no case applies, so every recorder ends in the mismatch message.
  bool firstOrSecond = active == 1 || active == 4;
  int result = -1;
  switch (kind) {
    case 1:
      if (firstOrSecond) {
        services::checkversion(1, stationPath, firmwareVersion);
        SetDirectDevice(1, stationPath, serialNumber, tcpIpAddress, link, firmwareVersion);
        result = 1;
      }
      break;
    case 2:
      if (active == 2) {
        services::checkversion(2, stationPath, firmwareVersion);
        // Kinds 2 and 3 are registered with an empty address. The tcpIpAddress argument is used
        // for kinds 1 and 4 only.
        SetDirectDevice(2, stationPath, serialNumber, "", link, firmwareVersion);
        result = 2;
      }
      break;
    case 3:
      if (firstOrSecond) {
        SetDirectDevice(3, stationPath, serialNumber, "", link, firmwareVersion);
        services::checkversion(1, stationPath, firmwareVersion);
        result = 3;
      }
      break;
    case 4:
      if (active == 4) {
        // Here the firmware check decides: the device is set only after it passes. For the other
        // kinds its result is not looked at.
        if (services::checkversion(4, stationPath, firmwareVersion)) {
          SetDirectDevice(4, stationPath, serialNumber, tcpIpAddress, link, firmwareVersion);
          result = 4;
        } else {
          result = -2;
        }
      }
      break;
    default: break;
  }
  // Only -1 clears the direct device and shows the message. The -2 of a failed firmware check
  // skips both.
  if (result == -1) {
    ResetDirectDevice();
    char text[kMessageResultSize], title[kMessageResultSize];
    CopyText(text, sizeof text, LRST(47.117f));
    Convert_String(text, 0);
    CopyText(title, sizeof title, LRST(47.118f));
    MessagePopup(title, text);
  }
  // Covers -1 and -2 alike, so it stands outside the block above.
  if (result < 0) Set_init_change_def(0);
  return result;
}
