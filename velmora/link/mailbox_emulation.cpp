#include "mailbox_emulation.h"

#include <cctype>
#include <cstring>
#include <string>

#include "legacy_dispatch.h"
#include "link_logs.h"

EmulSlot emul_tab[kEmulKinds + 1];

enum { kPathMax = 99, kModeMax = 11, kDataOffsetMin = 0 };

void string_to_lower_case(char *text) {
  if (!text) return;
  for (; *text; ++text) *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

static void answer(char *buffer, int *length, const char *text) {
  std::strcpy(buffer, text);
  *length = static_cast<int>(std::strlen(text));
}

static void answer_number(char *buffer, int *length, long value) {
  *length = std::snprintf(buffer, 32, "O%ld", value);
}

static EmulSlot *slot_of(int handle) { return handle >= 1 && handle <= kEmulKinds ? &emul_tab[handle] : nullptr; }

// How FSEEK and FTELL treat a kind: through its local file, through its
// position counter, or through the counter with "end" giving -1.
enum Group { kLocal, kPosition, kData };
static Group group_of(int kind) {
  if (kind == 1 || kind == 2 || kind == 6 || kind == 9 || (kind >= 13 && kind <= 18) || kind == 20) return kPosition;
  if (kind == 40 || (kind >= 22 && kind <= 38 && kind % 2 == 0 && kind != 30)) return kData;
  return kLocal;
}

static EmulKindOps g_kindOps[kEmulKinds + 1];

void MailboxEmulation_SetKindOps(int kind, EmulKindOps ops) {
  if (kind >= 1 && kind <= kEmulKinds) g_kindOps[kind] = ops;
}

// The tests of the kinds emulated so far, in their order; a later hit
// overrides an earlier one. wholeMode: the mode is the word, else it holds it.
struct KindTest {
  int kind;
  const char *pathPart, *mode;
  bool wholeMode;
};
static const KindTest kKindTests[] = {
    {1, "done.txt", "wb", true},     {2, "done.txt", "rb", true},     {6, "versionc.inf", "rb", true},
    {6, "version.inf", "rb", true},  {8, "cvp2pwd.ini", "wb", false},
    {7, "cvp2pwd.ini", "rb", false}, {9, "cvp2pwd.tmp", "wb", false}, {4, ".def", "rb", false},
    {3, ".def", "wb", false},        {5, ".ndf", "wb", false},
};

// The kind of a lower-cased path and its mode.
static int kind_of(const char *path, const char *mode) {
  int kind = 0;
  for (const KindTest &t : kKindTests) {
    bool modeFits = t.wholeMode ? std::strcmp(mode, t.mode) == 0 : std::strstr(mode, t.mode) != nullptr;
    if (modeFits && std::strstr(path, t.pathPart)) kind = t.kind;
  }
  return kind;
}

// The kinds with a local file of their own opened by their operations.
static bool opens_local_file(int kind) { return kind == 4 || kind == 5 || kind == 7 || kind == 8 || kind == 9; }
// FWRITE of these kinds goes to the local file of that slot.
static int write_slot_of(int kind) {
  if (kind == 3 || kind == 5 || kind == 8 || kind == 9) return kind;
  if (kind == 7) return 8;
  return 0;
}

int cv1_f_open(char *buffer, int *length) {
  buffer[*length] = '\0';
  char path[512] = "", mode[512] = "";
  if (std::sscanf(buffer, "%*s %511s %511s", path, mode) != 2 || std::strlen(path) > kPathMax ||
      std::strlen(mode) > kModeMax) {
    answer(buffer, length, "N");
    return 0;
  }
  // The host comes before lower-casing, in the path's own case.
  std::string host;
  if (const char *start = std::strstr(path, "\\\\")) {
    const char *end = std::strchr(start + 2, '\\');
    if (end) host.assign(start + 2, end);
  }
  string_to_lower_case(path);
  std::string base;
  if (const char *slash = std::strrchr(path, '\\')) {
    base = slash + 1;
    size_t point = base.rfind('.');
    if (point != std::string::npos) base.erase(point);
  }
  int kind = host.empty() ? 0 : kind_of(path, mode);
  if (kind == 0 || host.size() > kEmulTextMax || base.size() > kEmulTextMax) {
    answer(buffer, length, "N");
    return 0;
  }
  EmulSlot &slot = emul_tab[kind];
  if (!slot.open) {
    std::snprintf(slot.name, sizeof slot.name, "%s", base.c_str());
    std::snprintf(slot.host, sizeof slot.host, "%s", host.c_str());
    slot.position = 0;
    slot.length = 0;
    if (slot.file) std::fclose(slot.file);
    slot.file = nullptr;
  }
  if (opens_local_file(kind)) {
    if ((kind == 7 || kind == 8 || kind == 9) && slot.file) {
      std::fclose(slot.file);
      slot.file = nullptr;
    }
    FILE *file = nullptr;
    if (!g_kindOps[kind].open || g_kindOps[kind].open(base.c_str(), &file, mode) != 1 || !file) {
      if (file) std::fclose(file);
      if (!slot.open) slot.name[0] = '\0';
      answer(buffer, length, "N");
      return 0;
    }
    if (slot.file) std::fclose(slot.file);
    slot.file = file;
    slot.position = 0;
    slot.length = 0;
  }
  slot.open = 1;
  answer_number(buffer, length, kind);
  return 0;
}

int cv1_f_close(char *buffer, int *length) {
  buffer[*length] = '\0';
  int handle = 0;
  std::sscanf(buffer, "%*s %d", &handle);
  if (EmulSlot *slot = slot_of(handle)) {
    // Kinds 3 and 4 share the close of the emulated definition (3 holds no file).
    int opsKind = handle == 3 ? 4 : handle;
    if (g_kindOps[opsKind].close && (handle == 3 || opens_local_file(handle))) {
      g_kindOps[opsKind].close(&slot->file);
      slot->file = nullptr;
    }
    if (slot->name[0] != '\0') {
      slot->open = 0;
      if (slot->file) std::fclose(slot->file);
    }
    slot->file = nullptr;
    slot->name[0] = '\0';
  }
  std::strcpy(buffer, "O0");  // the count stays as it was; callers read the text
  return 0;
}

int cv1_f_seek(char *buffer, int *length) {
  int handle = 0;
  long offset = 0;
  char word[32] = "";
  std::sscanf(buffer, "%*s %d %ld %31s", &handle, &offset, word);
  string_to_lower_case(word);
  int whence = std::strcmp(word, "seek_cur") == 0 ? 1 : std::strcmp(word, "seek_end") == 0 ? 2 : 0;
  EmulSlot *slot = slot_of(handle);
  if (!slot || !slot->open) {
    answer(buffer, length, "O0");
    return 1;
  }
  switch (group_of(handle)) {
    case kLocal:
      if (!slot->file || std::fseek(slot->file, offset, whence) != 0) {
        answer(buffer, length, "N0");
        return 1;
      }
      answer_number(buffer, length, std::ftell(slot->file));
      return 0;
    case kPosition:
    case kData:
      if (whence == 0) slot->position = static_cast<std::int32_t>(offset);
      if (whence == 1) slot->position += static_cast<std::int32_t>(offset);
      if (whence == 2) slot->position = group_of(handle) == kPosition ? slot->length : -1;
      answer_number(buffer, length, slot->position);
      return 0;
  }
  return 0;
}

int cv1_f_tell(char *buffer, int *length) {
  int handle = 0;
  std::sscanf(buffer, "%*s %d", &handle);
  EmulSlot *slot = slot_of(handle);
  if (!slot || !slot->open) {
    answer(buffer, length, "O0");
    return 1;
  }
  if (group_of(handle) == kLocal) {
    if (!slot->file) {
      answer(buffer, length, "N0");
      return 1;
    }
    answer_number(buffer, length, std::ftell(slot->file));
    return 0;
  }
  answer_number(buffer, length, slot->position);
  return 0;
}

int cv1_f_read(char *buffer, int *length) {
  int count = 0, handle = 0;
  std::sscanf(buffer, "%*s %d %d", &count, &handle);
  EmulSlot *slot = slot_of(handle);
  bool local = handle == 4 || handle == 7 || handle == 8;
  if (slot && g_kindOps[handle].read) {
    if (!slot->open) {
      answer(buffer, length, "N");
    } else if (g_kindOps[handle].read(buffer, length, count) != 0) {
      return 1;  // the pending answer stays
    }
  } else if (local && slot && slot->open && slot->file && count > 0 && count <= kLegacyExchangeSize - 2 &&
      std::fread(buffer + 1, 1, static_cast<size_t>(count), slot->file) == static_cast<size_t>(count)) {
    buffer[0] = 'O';
    *length = count + 1;
  } else if (local) {
    answer(buffer, length, "N");
  } else if (handle == 2 && reply_size > 0 && count > 0) {
    // Never more than asked: the caller's buffer holds what it asked for.
    int n = reply_size < count ? reply_size : count;
    if (n > kLegacyExchangeSize - 2) n = kLegacyExchangeSize - 2;
    buffer[0] = 'O';
    std::memcpy(buffer + 1, reply, static_cast<size_t>(n));
    *length = n + 1;
  } else {
    answer(buffer, length, "N");
  }
  reply_size = 0;  // the answer is read once
  return 0;
}

int cv1_f_write(char *buffer, int *length) {
  int count = 0, handle = 0, offset = 0;
  std::sscanf(buffer, "%*s %d %d %d", &count, &handle, &offset);
  bool inside = count >= 0 && offset > kDataOffsetMin && offset + count <= *length;
  if (int target = write_slot_of(handle); target && inside) {
    // The answer tells the count asked, whatever the local write achieved.
    if (emul_tab[target].file) std::fwrite(buffer + offset, 1, static_cast<size_t>(count), emul_tab[target].file);
    buffer[0] = 'O';
    for (int i = 0; i < 4; i++)
      buffer[1 + i] = static_cast<char>((static_cast<std::uint32_t>(count) >> (8 * i)) & 0xFF);
    *length = 5;
    return 0;
  }
  if (handle != 1 || !inside) {
    answer(buffer, length, "N");
    return 1;
  }
  // The command may use its count as scratch; the answer carries the count asked.
  int scratch = count;
  if (process_second_level_protocol(buffer + offset, &scratch) != 0) {
    std::strcpy(reply, "NOK Unknown command");
    reply_size = 19;
    answer(buffer, length, "N");
    return 1;
  }
  buffer[0] = 'O';
  for (int i = 0; i < 4; i++) buffer[1 + i] = static_cast<char>((static_cast<std::uint32_t>(count) >> (8 * i)) & 0xFF);
  *length = 5;
  return 0;
}

int cv1_rename(char *buffer, int *length) {
  buffer[*length] = '\0';
  const char *done = std::strstr(buffer, "done.txt");
  const char *to = std::strstr(buffer, "do.txt");
  if (done && to && to >= done) {
    std::strcpy(buffer, "O0");
    return 0;
  }
  cmd_log(stderr, "Unsupported CMD rename:", buffer, *length, 0);
  answer(buffer, length, "N");
  return 0;
}
