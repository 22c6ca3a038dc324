// Ini access: any private-profile file, and program.ini / start.ini in the
// program folder (their paths resolved once per run). Strings are escaped
// with the ini toolbox's convention unless the caller asks for raw text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cvi_toolbox.h"
#include "cvi_utility.h"
#include "vlm695.h"
#include "win_profile.h"

// Reads and writes private-profile files, with a thin layer on top that fixes the file to
// program.ini. Text passes through WriteIniFile and ReadIniFile, while integers are stored as
// plain decimal text without escaping. Command-line arguments are stored in program.ini as well,
// so StoreCommandLineParameters has to run before the switch queries if they are to describe the
// present run. The first-run marker lives in start.ini and is cached after the first read.
static char g_programIni[MAX_PATHNAME_LEN] = "";
static char g_startIni[MAX_PATHNAME_LEN] = "";
// -1 means not read yet; 0 and 1 are the possible answers.
static int g_firstRun = -1;  // read once per run

void AppFilePath(const char *fileName, char *path) {
  char dir[MAX_PATHNAME_LEN] = "";
  GetProjectDir(dir);
  MakePathname(dir, fileName, path);
}

// An empty buffer means the path has not been resolved; the first call fills it and later calls
// reuse it.
static const char *program_ini() {
  if (!g_programIni[0]) AppFilePath("program.ini", g_programIni);
  return g_programIni;
}

static const char *start_ini() {
  if (!g_startIni[0]) AppFilePath("start.ini", g_startIni);
  return g_startIni;
}

int WriteIniFile(const char *path, const char *section, const char *key, const char *value, int raw) {
  // A null value is stored as empty text, because passing null on to WritePrivateProfileString
  // would delete the key.
  const char *text = value ? value : "";
  std::vector<char> escaped;
  if (!raw) {
    // Room for the worst case plus the terminator: 3 bytes of text get 13. If escaping fails,
    // nothing is written.
    escaped.resize(4 * std::strlen(text) + 1);  // "\xhh" is the longest form of one byte
    if (EscapeText(text, escaped.data(), escaped.size()) < 0) return -1;
    text = escaped.data();
  }
  return WritePrivateProfileString(section, key, text, path) ? 0 : -1;
}

int ReadIniFile(const char *path, const char *section, const char *key, char *destination, const char *defaultValue,
                int raw) {
  char stored[kIniValueMax + 1];
  GetPrivateProfileString(section, key, defaultValue ? defaultValue : "", stored, sizeof stored, path);
  // When unescaping fails the stored text is delivered as it stands. This copy moves all 1000
  // bytes however short the value is, so the destination must really be that large.
  if (raw || UnescapeText(stored, destination, kIniValueMax + 1) < 0) std::memcpy(destination, stored, sizeof stored);
  return static_cast<int>(std::strlen(destination));
}

int WriteIniFile_Integer(const char *path, const char *section, const char *key, int value) {
  // The longest int, -2147483648, takes 11 characters and a terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return WriteIniFile(path, section, key, text, 1);
}

int ReadIniFile_Integer(const char *path, const char *section, const char *key, int *destination, int defaultValue) {
  char text[kIniValueMax + 1];
  GetPrivateProfileString(section, key, "", text, sizeof text, path);
  char *end = nullptr;
  // Leading digits are enough: "12abc" gives 12, while "abc" or a missing key leaves end at the
  // start and selects the default.
  long value = std::strtol(text, &end, 10);
  *destination = end != text ? static_cast<int>(value) : defaultValue;
  return 0;
}

int WriteAppIniFile(const char *section, const char *key, const char *value, int raw) {
  return WriteIniFile(program_ini(), section, key, value, raw);
}
int ReadAppIniFile(const char *section, const char *key, char *destination, const char *defaultValue, int raw) {
  return ReadIniFile(program_ini(), section, key, destination, defaultValue, raw);
}
int WriteAppIniFile_Integer(const char *section, const char *key, int value) {
  return WriteIniFile_Integer(program_ini(), section, key, value);
}
int ReadAppIniFile_Integer(const char *section, const char *key, int *destination, int defaultValue) {
  return ReadIniFile_Integer(program_ini(), section, key, destination, defaultValue);
}

int RemoveSectionAppIniFile(const char *section) {
  // A null key makes the profile call delete the whole section with its entries.
  return WritePrivateProfileString(section, nullptr, nullptr, program_ini()) ? 0 : -1;
}

int MyIni_PutSingleLineString(IniText ini, const char *section, const char *tag, const char *value) {
  return Ini_PutRawString(ini, section, tag, value ? value : "");
}

int GetProgrammType(void) {
  int type = -1;
  ReadAppIniFile_Integer("PROGRAM", "CurrentType", &type, -1);
  return type;
}

void SetProgrammType(int type) { WriteAppIniFile_Integer("PROGRAM", "CurrentType", type); }

int CheckFirstRunAfterInstall(int reset) {
  if (g_firstRun < 0) {
    // A missing marker counts as a first run, and so does any stored number other than 0.
    int stored = 1;
    ReadIniFile_Integer(start_ini(), "INSTALL", "FirstRunAfterInstall", &stored, 1);
    g_firstRun = stored != 0;
  }
  // The flag is cleared before the return, so a call with reset 1 answers 0 even on a first run.
  // Ask with another value first if the answer matters.
  if (reset == 1) {
    g_firstRun = 0;
    WriteIniFile_Integer(start_ini(), "INSTALL", "FirstRunAfterInstall", 0);
  }
  return g_firstRun;
}

int StoreCommandLineParameters(int argc, const char *const *argv) {
  // Old entries must go first: after a run with four arguments, a run with two would otherwise
  // leave Parameter2 and Parameter3 behind for switch_given to find.
  RemoveSectionAppIniFile("CommandLineParameter");
  for (int i = 0; i < argc; i++) {
    char key[32];
    std::snprintf(key, sizeof key, "Parameter%d", i);
    WriteAppIniFile("CommandLineParameter", key, argv[i], 0);
  }
  return 0;
}

// Walks Parameter0, Parameter1 and so on until an entry reads back empty, which marks the end of
// the list.
static int switch_given(const char *switchText) {
  for (int i = 0;; i++) {
    char key[32], value[kIniValueMax + 1];
    std::snprintf(key, sizeof key, "Parameter%d", i);
    if (ReadAppIniFile("CommandLineParameter", key, value, "", 0) == 0) return 0;
    // Only the stored argument is lowered, so switchText must be given in lower case. The match is
    // a substring: "/TraceComm" and "/tracecomm=1" both count for "/tracecomm".
    for (char *p = value; *p; p++)
      if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    if (std::strstr(value, switchText)) return 1;
  }
}

int IsDebugingModeCorvan2Enabled(void) { return switch_given("/debugcx2"); }
int IsTraceCommEnabled(void) { return switch_given("/tracecomm"); }
int IsLocalHostCorvan2Enabled(void) { return switch_given("/localhost"); }

void Vlm695_ResetIniForTests(void) {
  g_programIni[0] = g_startIni[0] = '\0';
  g_firstRun = -1;
}
