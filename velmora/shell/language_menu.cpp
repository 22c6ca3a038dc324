// The language menu: one item per key of "language.dat" whose message file is
// installed; the current language (named in the message file's header) is
// dimmed and remembered in program.ini.
#include "language_menu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "custom_files.h"
#include "custom_strings.h"
#include "cvi_textfile.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "message_files.h"
#include "messages.h"
#include "main_menu.h"
#include "shell_standins.h"
#include "vlm695.h"

enum {
  kLanguageMenu = 608,
  kMaxLanguages = 50,
  kKeySlot = 5,            // four characters and the terminator
  kNamedLanguages = 17,    // messages 3.102 .. 3.118 name languages
  kHeaderKeyOffset = 20,
};

static char *g_languageKeys = nullptr;  // kMaxLanguages slots, callback data of the items

static int read_keys(const char *path) {
  std::FILE *f = cvi_fopen_text(path, "r");
  if (!f) return -1;
  char line[261], word[261];
  int count = 0;
  while (count < kMaxLanguages && std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "%260s", word) != 1) continue;  // blank lines name no language
    CopyText(g_languageKeys + kKeySlot * count, kKeySlot, word);  // a longer key is cut to its slot
    count++;
  }
  std::fclose(f);
  return count;
}

int SpracheInitialisieren(void) {
  char header[kMessageHeaderLength + 1];
  std::snprintf(header, sizeof header, "%s", LRS(-1, 0));
  const char *currentKey = std::strlen(header) >= kHeaderKeyOffset + 3 ? header + kHeaderKeyOffset : nullptr;

  EmptyMenu(g_MenuHandle, kLanguageMenu);
  std::free(g_languageKeys);
  g_languageKeys = static_cast<char *>(std::calloc(kMaxLanguages, kKeySlot));
  if (!g_languageKeys) return -1;

  char listPath[MAX_PATHNAME_LEN];
  MessageFilePath("language.dat", listPath);
  int count = read_keys(listPath);
  if (count < 0) return -1;

  for (int j = 0; j < count; j++) {
    char *key = g_languageKeys + kKeySlot * j;
    char fileName[32], path[MAX_PATHNAME_LEN];
    std::snprintf(fileName, sizeof fileName, "msg_%s.dat", key);
    MessageFilePath(fileName, path);
    if (IstFileVorhanden(path, 1) != 0) continue;
    char label[kMessageResultSize];
    if (j < kNamedLanguages)
      std::snprintf(label, sizeof label, "%s", LRS(-1, LRSTi(3.102f + j / 1000.0f)));
    else
      std::snprintf(label, sizeof label, "%s", key);
    int item = NewMenuItem(g_MenuHandle, kLanguageMenu, label, -1, 0, Menu_Options_Choose_Proc, key);
    bool current = currentKey && std::strncmp(key, currentKey, 3) == 0;
    SetMenuBarAttribute(g_MenuHandle, item, ATTR_DIMMED, current ? 1 : 0);
    if (current) {
      WriteAppIniFile("LANGUAGE", "CurrentLanguageKey", key, 0);
      WriteAppIniFile("LANGUAGE", "CurrentMessageFile", path, 0);
    }
  }
  return 0;
}

void SpracheDeinitialisieren(void) {
  std::free(g_languageKeys);
  g_languageKeys = nullptr;
}
