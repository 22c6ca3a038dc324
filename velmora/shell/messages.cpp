// Message texts by number. The first lookup of a run puts the current
// language's file in place as "message/message.dat"; every lookup then opens
// that file, reads the entry (message_file_reader.cpp checks every position
// it follows) and closes it again. A damaged file gives "" and the
// diagnostic popup, never a read outside it.
#include "messages.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "custom_files.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "message_file_reader.h"
#include "message_files.h"
#include "vlm695.h"

namespace {
// Turns a message number into a section and index and fetches its text from disk. LRST splits the
// decimal form itself, while LRSTi makes the integer form that LRS accepts as its index. LRS
// settles the language file on the first call and reads either the header or an entry into the
// shared result buffer. g_lookup carries that choice between lookups, but no text is cached.
// FillMessagePlaceholder uses none of this state.
struct LookupState {
  bool selected = false;
  char messageDat[MAX_PATHNAME_LEN] = "";
  char currentMessageFile[kIniValueMax + 1] = "";
  bool unopenableLogged = false;
};
LookupState g_lookup;
char g_result[kMessageResultSize];
}  // namespace

void MessageFilePath(const char *fileName, char *path) {
  char dir[MAX_PATHNAME_LEN] = "", folder[MAX_PATHNAME_LEN] = "";
  GetProjectDir(dir);
  MakePathname(dir, "message", folder);
  MakePathname(folder, fileName, path);
}

static void put_message_file_in_place() {
  ReadAppIniFile("LANGUAGE", "CurrentMessageFile", g_lookup.currentMessageFile, "", 0);
  // Set whatever the copy below gives, so the file is chosen once per run.
  g_lookup.selected = true;
  MessageFilePath("message.dat", g_lookup.messageDat);
  if (g_lookup.currentMessageFile[0] && IstFileVorhanden(g_lookup.messageDat, 1) == 0 &&
      CheckFirstRunAfterInstall(0) != 1) {
    CopyFile(g_lookup.currentMessageFile, g_lookup.messageDat);
  } else {
    char fallback[MAX_PATHNAME_LEN];
    MessageFilePath("msg_usa.dat", fallback);
    CopyFile(fallback, g_lookup.messageDat);
  }
}

static void show_missing_text(int section, int index, long long position, long long length) {
  char text[MAX_PATHNAME_LEN + 160];
  std::snprintf(text, sizeof text, "%s \n\n%s %i%s%i %s \nPosition: %lli \nLength:  %lli", g_lookup.messageDat, "Text",
                section, "/", index, "not available", position, length);
  MessagePopup("LRS", text);
}

char *LRS(int section, int index) {
  // An integer form replaces the section passed in: 48002 gives section 47 and index 2.
  if (index > 999) {
    section = index / 1000 - 1;
    index = index - (section * 1000 + 1000);
  }
  if (!g_lookup.selected) put_message_file_in_place();
  g_result[0] = '\0';
  std::FILE *file = std::fopen(g_lookup.messageDat, "rb");
  if (!file) {
    // Every lookup tries the open again, so the flag keeps the log to one line.
    if (!g_lookup.unopenableLogged) {
      std::fprintf(stderr, "velmora: the message file \"%s\" cannot be opened; texts stay empty\n",
                   g_lookup.messageDat);
      g_lookup.unopenableLogged = true;
    }
    return g_result;
  }
  // A negative section asks for the file's header line instead of an entry.
  if (section < 0) {
    MessageFile_ReadHeader(file, g_result, sizeof g_result);
  } else {
    long long position = 0, length = 0;
    if (!MessageFile_ReadEntry(file, section, index, g_result, sizeof g_result, &position, &length))
      show_missing_text(section, index, position, length);
  }
  std::fclose(file);
  return g_result;
}

char *LRST(float number) {
  int section, index;
  if (number <= 999.0f) {
    section = static_cast<int>(number);
    // Rounding is needed because the float nearest 47.002 lies slightly below it: the product is
    // about 1.9989, which truncation would turn into entry 1.
    index = static_cast<int>(std::lround(1000.0f * (number - static_cast<float>(section))));
  } else {
    section = static_cast<int>(number) / 1000 - 1;
    index = static_cast<int>(std::lround(number - static_cast<float>(section * 1000 + 1000)));
  }
  return LRS(section, index);
}

// 47.002 becomes 48002; the added 1000 keeps section 0 numbers above 999, where LRS recognises the
// integer form.
int LRSTi(float number) { return static_cast<int>(std::lround(1000.0 * number + 1000.0)); }

int FillMessagePlaceholder(char *out, size_t size, const char *message, const char *placeholder, const char *value) {
  if (!out || size == 0) return 0;
  // Working on a copy lets out be the same buffer as message.
  std::string text = message ? message : "";
  size_t at = placeholder && *placeholder ? text.find(placeholder) : std::string::npos;
  // Only the first occurrence is replaced, and a null value just removes it.
  if (at != std::string::npos) text.replace(at, std::strlen(placeholder), value ? value : "");
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

void Messages_ResetForTests(void) { g_lookup = LookupState(); }
