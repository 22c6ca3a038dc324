// Version texts assembled once at start-up from messages and the version-
// information file ("%d %s": a date-like number whose leading digits are the
// year, and a version word), and the reference date of data files.
#include "version_info.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "custom_files.h"
#include "custom_strings.h"
#include "cvi_timebase.h"
#include "cvi_utility.h"
#include "messages.h"
#include "program_type.h"
#include "vlm695.h"

// Kinds 1 to 7 index the table directly; entry 0 stays unused.
enum { kVersionTextSize = 260, kVersionTexts = 8 };

static char g_versionTexts[kVersionTexts][kVersionTextSize];
// INT_MIN marks the type as not yet read, since GetProgrammType may itself return a negative
// number.
static int g_configuredType = INT_MIN;  // read once per run
static int g_dataFileReference = 0;

// Tries the type's own file, then "Version.inf". If neither exists the path is empty, the file
// cannot be opened, and build_texts falls back to "unknown" and 0.
char *Version_Info_PathName(char *path, int type) {
  const char *first = (type == -1 || type == 4) ? "VersionCv2.inf" : "VersionC.inf";
  for (const char *name : {first, "Version.inf"}) {
    AppFilePath(name, path);
    if (IstFileVorhanden(path, 1) == 0) return path;
  }
  path[0] = '\0';
  return path;
}

static void set_text(int kind, const std::string &text) {
  std::snprintf(g_versionTexts[kind], kVersionTextSize, "%s", text.c_str());
}

static void build_texts() {
  if (g_configuredType == INT_MIN) g_configuredType = GetProgrammType();
  std::string title = LRST(g_configuredType == 3 ? 2.001f : 2.005f);

  char path[MAX_PATHNAME_LEN];
  int number = 0;
  char word[kVersionTextSize] = "";
  std::FILE *f = std::fopen(Version_Info_PathName(path, -1), "r");
  if (!f || std::fscanf(f, "%d %259s", &number, word) < 2) {
    // Both values are reset together, because the scan may have read the number and then failed on
    // the word.
    std::snprintf(word, sizeof word, "%s", "unknown");
    number = 0;
  }
  if (f) std::fclose(f);

  set_text(3, LRST(Get_ProgrammType() == 2 ? 2.067f : 2.068f));
  std::string version = std::string(word) + " " + std::to_string(number);
  // A number such as 20240315 gives 2024.
  int year = number / 10000;

  set_text(2, title + " " + version);
  set_text(6, title);
  char text4[kVersionTextSize];
  FillMessagePlaceholder(text4, sizeof text4, LRST(2.070f), "%s", version.c_str());
  set_text(4, text4);
  // Text 1 contains text 4, so it is put together after it.
  set_text(1, title + " - [" + text4 + "]");

  std::string notice = LRST(2.071f);
  ReplaceAllText(&notice, "#yyyy#", std::to_string(year));
  std::string legal = notice;
  ReplaceAllText(&legal, ";", "");
  set_text(5, legal);
  std::string splash = notice;
  // The blank after a semicolon goes first, or each new line would begin with it: "a; b" becomes
  // "a;b", then two lines. The legal text only drops the semicolon and reads "a b".
  ReplaceAllText(&splash, "; ", ";");
  ReplaceAllText(&splash, ";", "\n");
  set_text(7, splash);
}

// Kinds outside 1 to 7 rebuild all the texts and return an empty string; start-up does this with
// 0.
const char *Get_Version_Informationstring(int kind) {
  if (kind >= 1 && kind <= 7) return g_versionTexts[kind];
  build_texts();
  return "";
}

// Takes the second word of text 4 and drops its dots: "Version 4.1.2 20240315" gives 412. The word
// must have a blank on both sides, otherwise the result is 0.
int SoftWareVersion(void) {
  char text[50];  // version text 4 may be longer; its version word comes early
  CopyText(text, sizeof text, g_versionTexts[4]);
  char *word = std::strchr(text, ' ');
  if (!word) return 0;
  word++;
  char *end = std::strchr(word, ' ');
  if (!end) return 0;
  *end = '\0';
  char digits[50];
  size_t n = 0;
  for (char *p = word; *p; p++)
    if (*p != '.') digits[n++] = *p;
  digits[n] = '\0';
  return std::atoi(digits);
}

// The date becomes one number whose order is that of the calendar: 15 March 2024 gives 2024 *
// 10000 + 3 * 100 + 15 = 20240315.
static int today_date_number() {
  cvi_time_t now = cvi_time(nullptr);
  struct tm *t = cvi_localtime(&now);
  return t ? (t->tm_year + 1900) * 10000 + (t->tm_mon + 1) * 100 + t->tm_mday : 0;
}

int DataFile_SaveVersion(const char *text) {
  char date[9] = "";
  // At most eight characters are kept, enough for a date written as year, month and day; without a
  // text, today's date is used.
  if (text) std::snprintf(date, sizeof date, "%s", text);
  g_dataFileReference = date[0] ? std::atoi(date) : today_date_number();
  return 0;
}

int DataFile_TestVersion(const char *text) {
  // 0 means no reference has been set, so the first test fixes it to today. A file dated the same
  // day gives 0, only a later one gives 1.
  if (g_dataFileReference == 0) g_dataFileReference = today_date_number();
  return (text ? std::atoi(text) : 0) > g_dataFileReference ? 1 : 0;
}

int DataFile_ReferenceDate(void) { return g_dataFileReference; }

void VersionInfo_ResetForTests(void) {
  std::memset(g_versionTexts, 0, sizeof g_versionTexts);
  g_configuredType = INT_MIN;
  g_dataFileReference = 0;
}
