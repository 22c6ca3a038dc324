// Message texts by number. The first lookup of a run puts the current
// language's file in place as "message/message.dat"; every lookup then opens
// that file, follows its positions and closes it again. Every position, count
// and length is checked against the file before it is followed, so a damaged
// file gives "" (with the diagnostic popup), never a read outside it.
#include "messages.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "custom_files.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "message_files.h"
#include "vlm695.h"

namespace {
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

int ReadLongIntegerFromFile(std::FILE *file) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, file) != 4) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

int ReadIntegerFromFile(std::FILE *file) {
  unsigned char b[2];
  if (std::fread(b, 1, 2, file) != 2) return 0;
  return b[0] | b[1] << 8;
}

namespace {
// Reads within the file only: every offset is checked before it is used.
struct CheckedFile {
  std::FILE *file;
  long long size;
  bool readInt32(long long offset, long long *value) {
    if (offset < 0 || offset + 4 > size || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
    *value = ReadLongIntegerFromFile(file);
    return true;
  }
  bool readUint16(long long offset, long long *value) {
    if (offset < 0 || offset + 2 > size || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
    *value = ReadIntegerFromFile(file);
    return true;
  }
};
}  // namespace

static void show_missing_text(int section, int index, long long position, long long length) {
  char text[MAX_PATHNAME_LEN + 160];
  std::snprintf(text, sizeof text, "%s \n\n%s %i%s%i %s \nPosition: %lli \nLength:  %lli", g_lookup.messageDat, "Text",
                section, "/", index, "not available", position, length);
  MessagePopup("LRS", text);
}

// The text of one entry into g_result; false (with the popup) when the file
// does not hold it.
static bool read_entry(CheckedFile &f, int section, int index) {
  long long p = 0, n = 0, q = 0, length = 0;
  bool found = section < kMessageSectionCount && index >= 1 &&
               f.readInt32(kMessageSectionTableOffset + 4LL * section, &p) && f.readInt32(p - 1, &n) && index <= n &&
               f.readInt32(p - 1 + 4LL * (index + 1), &q) && f.readUint16(q - 1, &length) && length > 0 &&
               q + 1 + length <= f.size;
  if (!found) {
    show_missing_text(section, index, q, length);
    return false;
  }
  long long wanted = length < kMessageResultSize - 1 ? length : kMessageResultSize - 1;
  std::fseek(f.file, static_cast<long>(q + 1), SEEK_SET);
  size_t got = std::fread(g_result, 1, static_cast<size_t>(wanted), f.file);
  g_result[got] = '\0';
  if (char *lf = std::strchr(g_result, '\n')) lf[1] = '\0';  // a text ends at its line feed
  return true;
}

char *LRS(int section, int index) {
  if (index > 999) {
    section = index / 1000 - 1;
    index = index - (section * 1000 + 1000);
  }
  if (!g_lookup.selected) put_message_file_in_place();
  g_result[0] = '\0';
  std::FILE *file = std::fopen(g_lookup.messageDat, "rb");
  if (!file) {
    if (!g_lookup.unopenableLogged) {
      std::fprintf(stderr, "velmora: the message file \"%s\" cannot be opened; texts stay empty\n",
                   g_lookup.messageDat);
      g_lookup.unopenableLogged = true;
    }
    return g_result;
  }
  std::fseek(file, 0, SEEK_END);
  CheckedFile f{file, std::ftell(file)};
  std::fseek(file, 0, SEEK_SET);
  if (section < 0) {
    if (!std::fgets(g_result, kMessageHeaderLength + 1, file)) g_result[0] = '\0';
    g_result[std::strcspn(g_result, "\r\n")] = '\0';
  } else {
    read_entry(f, section, index);
  }
  std::fclose(file);
  return g_result;
}

char *LRST(float number) {
  int section, index;
  if (number <= 999.0f) {
    section = static_cast<int>(number);
    index = static_cast<int>(std::lround(1000.0f * (number - static_cast<float>(section))));
  } else {
    section = static_cast<int>(number) / 1000 - 1;
    index = static_cast<int>(std::lround(number - static_cast<float>(section * 1000 + 1000)));
  }
  return LRS(section, index);
}

int LRSTi(float number) { return static_cast<int>(std::lround(1000.0 * number + 1000.0)); }

int FillMessagePlaceholder(char *out, size_t size, const char *message, const char *placeholder, const char *value) {
  if (!out || size == 0) return 0;
  std::string text = message ? message : "";
  size_t at = placeholder && *placeholder ? text.find(placeholder) : std::string::npos;
  if (at != std::string::npos) text.replace(at, std::strlen(placeholder), value ? value : "");
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

void Messages_ResetForTests(void) { g_lookup = LookupState(); }
