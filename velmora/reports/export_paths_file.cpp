/*
 * Writes the export folders and files into "PathInfo.ini", where the macro documents can read
 * them. The program's own settings are read first, then the target is chosen, either beside the
 * macro file or in the common macro folder, and the keys are written one after another. The three
 * archive keys share a single setting.
 */
#include "export_paths_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_utility.h"
#include "export_settings.h"
#include "shell/custom_strings.h"
#include "shell/vlm695.h"

int DateiPfadInfoErstellen(int where) {
  Export_DefaultPfadeSetzen();
  char project[MAX_PATHNAME_LEN] = "";
  GetProjectDir(project);
  const char *const names[] = {"TempPath",
                               "ExportGenerator_ConfigPath",
                               "ExportGenerator_TemplatePath",
                               "Export_CommonMakroPath",
                               "ExportGenerator_ConfigFile",
                               "ExportGenerator_MacroFile",
                               "ExcelExport_ArchivePath"};
  char values[7][kIniValueMax + 1] = {};
  for (int i = 0; i < 7; i++) ReadAppIniFile("EXPORT", names[i], values[i], "", 0);
  // These aliases depend on the order of names above; a name inserted there shifts the indexes
  // here.
  const char *tempPath = values[0], *configPath = values[1], *templatePath = values[2], *makroPath = values[3],
             *configFile = values[4], *macroFile = values[5], *archive = values[6];

  std::string target;
  if (where == 1) {
    // The macro file's folder with its separator kept: a bare name gives a bare "PathInfo.ini".
    std::string macro = macroFile;
    // Both separators are accepted, so "exp/m.xls" gives "exp/PathInfo.ini".
    size_t slash = macro.find_last_of("/\\");
    target = (slash == std::string::npos ? "" : macro.substr(0, slash + 1)) + "PathInfo.ini";
  } else {
    char path[MAX_PATHNAME_LEN] = "";
    MakePathname(makroPath, "PathInfo.ini", path);
    target = path;
  }

  // The macros read the values as they stand: written raw, never escaped.
  const char *const keys[][2] = {
      {"MainPath", project},
      {"TempPath", tempPath},
      {"ExportGenerator_ConfigPath", configPath},
      {"ExportGenerator_TemplatePath", templatePath},
      {"Export_CommonMakroPath", makroPath},
      {"ExcelExport_ArchivePath", archive},
      {"WordExport_ArchivePath", archive},
      {"AsciiExport_ArchivePath", archive},
      {"ExportGenerator_ConfigFile", configFile},
      {"ExportGenerator_MacroFile", macroFile},
  };
  for (const auto &key : keys) {
    // Cleared before each write so that the message cannot show the error of an earlier call; if
    // it is still 0 after a failure, the text is "write failed".
    errno = 0;
    if (WriteIniFile(target.c_str(), "EXPORT", key[0], key[1], 1) != 0) {
      std::fprintf(stderr, "export: \"%s\" cannot be written (%s); the macros will not find the export files\n",
                   target.c_str(), errno ? std::strerror(errno) : "write failed");
      // The first failure ends the loop; keys written before it remain in the file.
      return -1;
    }
  }
  return 0;
}
