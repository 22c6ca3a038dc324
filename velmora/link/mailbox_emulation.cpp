#include "mailbox_emulation.h"

#include <cctype>
#include <cstring>
#include <string>

#include "legacy_dispatch.h"
#include "link_logs.h"
#include "pq_tmpfile.h"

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

// The virtual data files: no local file, their bytes rebuilt on demand.
static bool is_data_kind(int kind) { return kind == 40 || (kind >= 20 && kind <= 38 && kind % 2 == 0 && kind != 30); }
// The index files and the CUT data file, opened whole by their operation.
static bool is_index_kind(int kind) { return (kind >= 19 && kind <= 39 && kind % 2 == 1) || kind == 30; }

// How FSEEK and FTELL treat a kind: through its local file, or through its
// position counter (the data files too: their end is their length, so a
// reader that seeks to the end learns the size).
enum Group { kLocal, kPosition };
static Group group_of(int kind) {
  if (kind == 1 || kind == 2 || kind == 6 || kind == 9 || (kind >= 13 && kind <= 18) || is_data_kind(kind))
    return kPosition;
  return kLocal;
}

static EmulKindOps g_kindOps[kEmulKinds + 1];
static EmulStreamPass g_streamPass[kEmulKinds + 1];

void MailboxEmulation_SetStreamPass(int kind, EmulStreamPass pass) {
  if (kind >= 1 && kind <= kEmulKinds) g_streamPass[kind] = pass;
}

void MailboxEmulation_SetKindOps(int kind, EmulKindOps ops) {
  if (kind >= 1 && kind <= kEmulKinds) g_kindOps[kind] = ops;
}

// The tests of the kinds in their order; a later hit overrides an earlier
// one. wholeMode: the mode is the word, else it holds it. A data file's test
// applies only to a name without its index file's extension.
struct KindTest {
  int kind;
  const char *namePart, *mode;
  bool wholeMode;
  const char *unlessPart;
};
static const KindTest kKindTests[] = {
    {1, "done.txt", "wb", true, nullptr},     {2, "done.txt", "rb", true, nullptr},
    {6, "versionc.inf", "rb", true, nullptr}, {6, "version.inf", "rb", true, nullptr},
    {13, "alarm.txt", "wb", true, nullptr},   {14, "alarm.txt", "rb", true, nullptr},
    {15, "gps.txt", "wb", true, nullptr},     {16, "gps.txt", "rb", true, nullptr},
    {17, "protocol.ini", "wb", true, nullptr}, {18, "protocol.ini", "rb", true, nullptr},
    {8, "cvp2pwd.ini", "wb", false, nullptr}, {7, "cvp2pwd.ini", "rb", false, nullptr},
    {9, "cvp2pwd.tmp", "wb", false, nullptr}, {4, ".def", "rb", false, nullptr},
    {3, ".def", "wb", false, nullptr},        {5, ".ndf", "wb", false, nullptr},
    {19, ".eni", "rb", false, nullptr},       {20, ".en", "rb", false, ".eni"},
    {21, ".tdi", "rb", false, nullptr},       {22, ".td", "rb", false, ".tdi"},
    {23, ".tli", "rb", false, nullptr},       {24, ".tl", "rb", false, ".tli"},
    {25, ".tsi", "rb", false, nullptr},       {26, ".tsh", "rb", false, ".tsi"},
    {27, ".tvi", "rb", false, nullptr},       {28, ".tvs", "rb", false, ".tvi"},
    {29, ".cui", "rb", false, nullptr},       {30, ".cut", "rb", false, ".cui"},
    {31, ".mwi", "rb", false, nullptr},       {32, ".mw", "rb", false, ".mwi"},
    {33, ".tri", "rb", false, nullptr},       {34, ".trg", "rb", false, ".tri"},
    {35, ".rni", "rb", false, nullptr},       {36, ".rnd", "rb", false, ".rni"},
    {37, ".tni", "rb", false, nullptr},       {38, ".tn", "rb", false, ".tni"},
    {39, ".m4i", "rb", false, nullptr},       {40, ".m4", "rb", false, ".m4i"},
    {10, "00000000.rt", "rb", true, nullptr}, {11, "00000001.rt", "rb", true, nullptr},
    {12, "00000002.rt", "rb", true, nullptr},
};

// The kind of a file name (lower case, without its folders) and its mode.
// Only the name counts: a recorder "rec.energy.local" or a folder "data.tdi"
// must not turn the mailbox or an EN index into a collection file.
static int kind_of(const char *name, const char *mode) {
  int kind = 0;
  for (const KindTest &t : kKindTests) {
    bool modeFits = t.wholeMode ? std::strcmp(mode, t.mode) == 0 : std::strstr(mode, t.mode) != nullptr;
    if (t.unlessPart && std::strstr(name, t.unlessPart)) continue;
    if (modeFits && std::strstr(name, t.namePart)) kind = t.kind;
  }
  return kind;
}

// The kinds whose local file is opened by their operation.
static bool opens_local_file(int kind) {
  return kind == 4 || kind == 5 || (kind >= 7 && kind <= 12) || (is_index_kind(kind) && kind != 39);
}
// The kinds that read from their local file.
static bool reads_local_file(int kind) {
  return kind == 4 || kind == 7 || kind == 8 || kind == 10 || kind == 11 || kind == 12 || is_index_kind(kind);
}
// The temporary files that the settings kinds written are collected in.
static const char *temporary_file_of(int kind) {
  return kind == 13 ? "alarm" : kind == 15 ? "gps" : kind == 17 ? "tcp" : nullptr;
}
// A read's answer ("O" and count bytes) must fit the exchange buffer.
static bool read_fits(int count) { return count >= 0 && count <= kLegacyExchangeSize - 2; }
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
  const char *slash = std::strrchr(path, '\\');
  if (slash) {
    base = slash + 1;
    size_t point = base.rfind('.');
    if (point != std::string::npos) base.erase(point);
  }
  int kind = host.empty() ? 0 : kind_of(slash ? slash + 1 : path, mode);
  if (kind == 39) kind = 0;  // a second-generation recorder has no M4 index
  if (kind == 0 || host.size() > kEmulTextMax || base.size() > kEmulTextMax) {
    answer(buffer, length, "N");
    return 0;
  }
  EmulSlot &slot = emul_tab[kind];
  if (g_streamPass[kind]) {
    if (!slot.open) {
      std::snprintf(slot.name, sizeof slot.name, "%s", base.c_str());
      std::snprintf(slot.host, sizeof slot.host, "%s", host.c_str());
    }
    return g_streamPass[kind](&slot, kind, host.c_str(), buffer, length);
  }
  if (!slot.open) {
    std::snprintf(slot.name, sizeof slot.name, "%s", base.c_str());
    std::snprintf(slot.host, sizeof slot.host, "%s", host.c_str());
    slot.position = 0;
    slot.length = 0;
    if (slot.file) std::fclose(slot.file);
    slot.file = nullptr;
    if (const char *temporary = temporary_file_of(kind)) slot.file = PQtmpfile(temporary);
  }
  if (is_data_kind(kind) && kind != 40) {
    if (!g_kindOps[kind].length) {
      if (!slot.open) slot.name[0] = '\0';
      answer(buffer, length, "N");
      return 0;
    }
    slot.length = g_kindOps[kind].length(base.c_str());
    slot.position = 0;
  } else if (kind == 40) {
    slot.position = 0;
    slot.length = 0;
  } else if (opens_local_file(kind)) {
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
    if (is_data_kind(handle)) {
      slot->open = 0;
      slot->position = 0;
      slot->length = 0;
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
      if (whence == 0) slot->position = static_cast<std::int32_t>(offset);
      if (whence == 1) slot->position += static_cast<std::int32_t>(offset);
      if (whence == 2) slot->position = slot->length;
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
  if (slot && g_kindOps[handle].read) {
    if (!slot->open) {
      answer(buffer, length, "N");
    } else if (g_kindOps[handle].read(buffer, length, count) != 0) {
      return 1;  // the pending answer stays
    }
  } else if (slot && reads_local_file(handle)) {
    if (slot->open && slot->file && read_fits(count) &&
        std::fread(buffer + 1, 1, static_cast<size_t>(count), slot->file) == static_cast<size_t>(count)) {
      buffer[0] = 'O';
      *length = count + 1;
    } else {
      answer(buffer, length, "N");
    }
  } else if (slot && is_data_kind(handle) && handle != 40) {
    if (slot->open == 1 && read_fits(count) && g_kindOps[handle].records &&
        g_kindOps[handle].records(buffer + 1, slot->position, count) == 1) {
      slot->position += count;
      buffer[0] = 'O';
      *length = count + 1;
    } else {
      answer(buffer, length, "N");
    }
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
  // Compared without adding: a count and an offset near the int limit must
  // not wrap into "inside".
  bool inside = count >= 0 && offset > kDataOffsetMin && offset <= *length && count <= *length - offset;
  if (int target = write_slot_of(handle); target && inside) {
    // A write that did not land whole must not look like one that did.
    FILE *file = emul_tab[target].file;
    size_t written = file ? std::fwrite(buffer + offset, 1, static_cast<size_t>(count), file) : 0;
    if (!file || written != static_cast<size_t>(count)) {
      answer(buffer, length, "N");
      return 1;
    }
    buffer[0] = 'O';
    for (int i = 0; i < 4; i++)
      buffer[1 + i] = static_cast<char>((static_cast<std::uint32_t>(written) >> (8 * i)) & 0xFF);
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

int cv1_dir(char *, int *) {
  std::fputs("cv1_dir not implemented yet.\n", stderr);
  return 1;
}
