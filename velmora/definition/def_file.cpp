// read_def and write_def. Reading parses the file (pass 0, into scratch),
// writes that through the template and parses the result again (pass 1);
// only a read in which every step succeeded replaces a buffer, its table
// and the appendix.
#include "def_file.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "cvi_inifile.h"
#include "cvi_userint.h"
#include "def_registry.h"
#include "link/remote_files.h"
#include "shell/messages.h"
#include "shell/progress_text_dialog.h"
#include "shell/velmora_main.h"

// Set only after DefData_Install, so a failed read_def leaves the earlier value standing.
int ini_defdat_flag = 0;

namespace {

const int kReadLine = 2000;
// A longer template line comes back from bgets in pieces, and the walk then judges each piece as a
// line of its own.
const int kTemplateLine = 257;
const int kStringMax = 9999;
const int kSensorText = 99;
const int kSensorWord = 49;
const int kMemoryBlock = 40000;

// Raw bytes from the "[Appendix" marker on. There is one appendix for both buffers, so a
// successful read into either of them replaces it.
std::string g_appendix;
// Null until Create_new_Registr_def_object has run; until then regist_def returns -1 and lookups
// give an empty text.
IniText g_defFileRegistry = nullptr;

// Plain ASCII ranges, independent of the locale. The parser takes a line for a key by this test
// alone.
bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The run of printable, non-space characters at the start of the line.
std::string first_token(const char *line, size_t max = kDefTokenMax) {
  // A carriage return is not printable, so the token of a CR LF line ends before it, as it does
  // before a space.
  size_t n = 0;
  while (line[n] && n < max && std::isgraph(static_cast<unsigned char>(line[n]))) n++;
  return std::string(line, n);
}

void refuse(const char *path, const std::string &why) {
  std::string text = std::string(LRST(22.003f)) + "\n" + (path ? path : "") + "\n" + why;
  std::string title = LRST(22.004f);
  MessagePopup(title.c_str(), text.c_str());
}

void template_missing() {
  std::string title = LRST(22.002f);
  std::string text = LRST(22.001f);
  MessagePopup(title.c_str(), text.c_str());
}

// The whole template text, or false when it cannot be read.
bool read_template(std::string *text) {
  // Binary mode keeps the CR LF line ends, which are copied to the output with whole lines.
  FILE *f = std::fopen(referencename, "rb");
  if (!f) return false;
  char block[4096];
  size_t n;
  text->clear();
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) text->append(block, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Set when the output block could not grow: the walk's result is then refused.
bool g_outOfMemory = false;

// Room for at least need more bytes (the block only grows); false without memory.
bool ensure(char **block, int *used, int *capacity, size_t need) {
  if (static_cast<size_t>(*capacity - *used) > need) return true;
  // The 10000 spare bytes keep reallocations rare: with 9990 of 10000 bytes used and 20 needed,
  // the block grows to 20010.
  size_t grown = static_cast<size_t>(*used) + need + 10000;
  char *b = grown < INT_MAX ? static_cast<char *>(std::realloc(*block, grown)) : nullptr;
  // A failed realloc leaves the old block valid and *block unchanged, so the walk can still free
  // it.
  if (!b) {
    g_outOfMemory = true;
    return false;
  }
  *block = b;
  *capacity = static_cast<int>(grown);
  return true;
}

// Without memory the data is dropped and only g_outOfMemory records it, so the walk must test that
// flag before its text is used. The terminating NUL is kept behind the text and not counted in
// *used.
void append(char **block, int *used, int *capacity, const char *data, size_t length) {
  if (!ensure(block, used, capacity, length + 1)) return;
  std::memcpy(*block + *used, data, length);
  *used += static_cast<int>(length);
  (*block)[*used] = '\0';
}

// Searches whichever buffer is current; the context is not needed.
const char *registry_lookup(const char *key, const void *) { return DefData_FindValues(key); }

struct ScratchLookup {
  const ParsedDefinition *parsed;
};

// Does for a parsed text what registry_lookup does for the installed one: the first of duplicate
// keys wins, and the whole key must match. The pointer returned lies in the text of the parsed
// definition, which must outlive its use.
const char *scratch_lookup(const char *key, const void *context) {
  const ParsedDefinition *p = static_cast<const ScratchLookup *>(context)->parsed;
  size_t keyLength = std::strlen(key);
  for (int offset : p->keys) {
    const char *k = p->text.c_str() + offset;
    size_t n = std::strcspn(k, " \t\r\n\v\f");
    if (n > kDefTokenMax) n = kDefTokenMax;
    if (n == keyLength && std::strncmp(k, key, n) == 0) return k[n] ? k + n + 1 : k + n;
  }
  return nullptr;
}

// The next value token of a definition entry at *p (at most 250 characters).
std::string next_value(const char **p) {
  // At the end of the text the token is empty. Behind an entry's last value it is the next key,
  // which the caller recognises because it does not start like a number.
  const char *s = *p;
  while (*s && is_space(static_cast<unsigned char>(*s))) s++;
  std::string token = first_token(s);
  s += token.size();
  if (*s) s++;
  *p = s;
  return token;
}

// Sensor ranges follow the recorder generation: "AUTO" and "OFF" exist only
// on a second-generation recorder, "---" only on a first-generation one.
void normalise_sensor_ranges() {
  // If the definition has no device type, 1 stays in place and the channel is treated as on a
  // first-generation recorder.
  int deviceType = 1;
  get_int("DeviceType", 1, &deviceType);
  for (int c = 1; c <= 8; c++) {
    char key[32], value[kSensorText + 1];
    std::snprintf(key, sizeof key, "CHSensortype%d", c);
    if (get_string(key, 1, value, sizeof value) != 0) continue;
    std::string words[3];
    // Splits the value into three words at runs of spaces; only the middle one is examined. With
    // device type 4, "A --- B" becomes "A AUTO B", and with another type "A OFF B" becomes "A ---
    // B".
    const char *p = value;
    bool tooLong = false;
    for (std::string &w : words) {
      while (*p == ' ') p++;
      size_t n = std::strcspn(p, " ");
      if (n > kSensorWord) tooLong = true;
      w.assign(p, n);
      p += n;
    }
    if (tooLong) continue;  // left as it is rather than cut
    std::string replaced;
    if (deviceType == 4 && words[1] == "---") replaced = "AUTO";
    if (deviceType != 4 && (words[1] == "AUTO" || words[1] == "OFF")) replaced = "---";
    if (replaced.empty()) continue;
    std::string joined = words[0] + " " + replaced + " " + words[2];
    // put_string may change the characters it is given, so it gets the local string's own writable
    // buffer.
    put_string(key, 1, joined.data());
  }
}

}  // namespace

const std::string &DefAppendix(void) { return g_appendix; }

// The first character decides what a line is: a letter starts a key, a digit or sign a number, a
// quote a string. Lines starting otherwise, such as blank ones and section heads, are skipped.
// Each key or value ends up on one line of the output text, and keys holds the offset of each key
// line.
bool DefFile_Parse(const char *text, size_t length, ParsedDefinition *out, std::string *why) {
  out->text.clear();
  out->keys.clear();
  out->appendix = std::string::npos;
  std::string scratch(text, length);  // bgets reads through the terminating NUL
  char *pos = scratch.data();
  const char *end = scratch.data() + length;
  char line[kReadLine + 2];
  for (;;) {
    // Taken before bgets moves the position, so that the appendix offset counts in the original
    // bytes and read_def can cut the raw appendix there.
    size_t lineStart = static_cast<size_t>(pos - scratch.data());
    if (!bgets(line, kReadLine, &pos, end)) break;
    if (const char *marker = std::strstr(line, "[Appendix")) {
      out->appendix = lineStart + static_cast<size_t>(marker - line);
      break;
    }
    unsigned char c = static_cast<unsigned char>(line[0]);
    if (is_letter(c)) {
      out->keys.push_back(static_cast<int>(out->text.size()));
      // Text after the first token is dropped here and for numbers. The key's offset is pushed
      // before the key is added, so it points at its first character.
      out->text += first_token(line, kReadLine) + "\n";
    } else if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
      out->text += first_token(line, kReadLine) + "\n";
    } else if (c == '"') {
      // The closing quote is looked for before the line end, whichever line end the file
      // was saved with (CR LF, LF alone, or none on the last line).
      size_t contentLength = std::strlen(line);
      while (contentLength > 1 && (line[contentLength - 1] == '\r' || line[contentLength - 1] == '\n')) contentLength--;
      // The search starts behind the opening quote, so an empty string "" closes at once and gives
      // an empty value line.
      const char *close = static_cast<const char *>(std::memchr(line + 1, '"', contentLength - 1));
      std::string value;
      bool closed = close != nullptr;
      if (closed) {
        value.assign(line + 1, static_cast<size_t>(close - line - 1));
      } else {
        value.assign(line + 1, contentLength - 1);  // without the opening quote and the line end
        while (!closed && bgets(line, kReadLine, &pos, end)) {
          // A line break inside a string is stored as the two characters backslash and n, which
          // keeps the value on one line of the text. A string with ab on one line and cd on the
          // next is held as ab\ncd; the template walk turns the pair back into CR LF.
          value += "\\n";
          if (const char *q = std::strchr(line, '"')) {
            for (const char *s = line; s < q; s++) value += static_cast<unsigned char>(*s) < 0x20 ? ' ' : *s;
            closed = true;
          } else {
            size_t n = std::strlen(line);
            for (int strip = 0; strip < 2 && n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n'); strip++) n--;
            value.append(line, n);
          }
          // Stops collecting as soon as the limit is passed, so a string that is never closed
          // cannot gather the rest of a large file.
          if (value.size() > kStringMax) break;
        }
      }
      if (value.size() > kStringMax) {
        *why = LRST(22.007f);
        return false;
      }
      if (closed) out->text += value + "\n";  // a string the text ends inside is dropped
    }
  }
  return true;
}

// Lines with a token are reduced to that token, which drops trailing text; section heads and
// string lines keep theirs, including their line end.
void write_to_newdefbuffer(char **block, int *used, int *capacity, const char *line, const char *token) {
  if (!token || line[0] == '[') {
    append(block, used, capacity, line, std::strlen(line));
  } else {
    append(block, used, capacity, token, std::strlen(token));
    append(block, used, capacity, "\r\n", 2);
  }
  size_t lineLength = std::strlen(line);
  if (static_cast<size_t>(*capacity - *used) < lineLength + 300) ensure(block, used, capacity, lineLength + 300);
}

// The template gives the keys, their order and the kind of each value; the lookup supplies the
// contents. Keys known only to the definition are not written, and keys known only to the template
// keep the template's values. The text in *out is complete only when the result is 0.
int DefFile_WriteThroughTemplate(DefValueLookup lookup, const void *context, std::string *out) {
  std::string tpl;
  if (!read_template(&tpl)) return -2;
  int capacity = 10000, used = 0;
  char *block = static_cast<char *>(std::calloc(static_cast<size_t>(capacity), 1));
  if (!block) return -1;
  g_outOfMemory = false;
  char *pos = tpl.data();
  const char *end = tpl.data() + tpl.size();
  char line[kTemplateLine + 2];
  // The walk ends at the template's own appendix line, which is not copied; write_def adds the
  // appendix of the last read instead.
  auto next = [&]() { return bgets(line, kTemplateLine, &pos, end) && !std::strstr(line, "Appendix"); };
  auto white = [&]() { return is_space(static_cast<unsigned char>(line[0])); };
  // Lines that begin with white space, blank ones included, are passed over and do not reach the
  // output. Inside a string next is used directly, because such lines belong to the text there.
  auto next_skipping_white = [&]() {
    for (;;) {
      if (!next()) return false;
      if (!white()) return true;
    }
  };
  bool more = next() && (!white() || next_skipping_white());
  while (more) {
    // A key line (or a section head, copied as it is).
    std::string key = first_token(line);
    const char *values = lookup(key.c_str(), context);
    bool found = values != nullptr;
    write_to_newdefbuffer(&block, &used, &capacity, line, key.c_str());
    std::string keyLine = line;
    if (!next_skipping_white()) break;
    // The template's line, not the definition's value, decides whether the entry is written as a
    // string or as numbers.
    if (std::strchr(line, '"')) {
      if (found) {
        std::string value(values, std::strcspn(values, "\n"));
        std::string written = "\"";
        for (size_t i = 0; i < value.size(); i++) {
          // Reverses the parser's escape; a backslash followed by another character stays as it
          // is.
          if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            written += "\r\n";
            i++;
          } else {
            written += value[i];
          }
        }
        written += "\"\r\n";
        append(&block, &used, &capacity, written.data(), written.size());
      } else {
        write_to_newdefbuffer(&block, &used, &capacity, line, nullptr);
      }
      // The template's string has to be read to its closing quote even when its text was replaced,
      // or its remaining lines would be taken for keys.
      const char *open = std::strchr(line, '"');
      bool closedOnLine = std::strchr(open + 1, '"') != nullptr;
      while (!closedOnLine) {
        if (!next()) {
          more = false;
          break;
        }
        closedOnLine = std::strchr(line, '"') != nullptr;
        if (!found) write_to_newdefbuffer(&block, &used, &capacity, line, nullptr);
      }
      if (!more) break;
      more = next_skipping_white();
      continue;
    }
    // Value lines: the definition's values in place of the template's.
    for (;;) {
      // When the definition has too few values, next_value returns the following key, found turns
      // false and the template's remaining values are kept. With three template values and two in
      // the definition, the first two come from the definition and the third from the template.
      if (found) {
        std::string value = next_value(&values);
        if (!value.empty() && isdigitpm(static_cast<unsigned char>(value[0]))) {
          value += "\r\n";
          append(&block, &used, &capacity, value.data(), value.size());
        } else {
          found = false;
        }
      }
      std::string token = first_token(line);
      // The line that ends the values is left in the buffer, and the outer loop takes it as the
      // next key. A section head, or a key without values, passes straight through here.
      if (token.empty() || !isdigitpm(static_cast<unsigned char>(token[0]))) break;  // the next key line
      if (!found) write_to_newdefbuffer(&block, &used, &capacity, line, token.c_str());
      if (!next_skipping_white()) {
        more = false;
        break;
      }
    }
  }
  out->assign(block, static_cast<size_t>(used));
  std::free(block);
  // An allocation failure anywhere in the walk shows up only here, after the block has been freed.
  return g_outOfMemory ? -1 : 0;
}

int write_def(const char *destination, int mode, int withAppendix) {
  if (!destination) return -1;
  int dialog = 0;
  // Mode 3 neither adjusts the sensor ranges nor shows a dialog. The other modes change the
  // definition in memory before it is written, so later reads of those keys see the new ranges.
  if (mode != 3) {
    normalise_sensor_ranges();
    dialog = CreateProgressTextDialog(destination, nullptr, 0, nullptr);
  }
  std::string text;
  // The whole text is formed before the destination is opened, so a missing template or lack of
  // memory leaves an existing file as it was.
  int walked = DefFile_WriteThroughTemplate(registry_lookup, nullptr, &text);
  if (walked < 0) {
    if (walked == -2) template_missing();
    DiscardProgressTextDialog(dialog);
    return walked;
  }
  if (withAppendix) text += g_appendix;
  int result = -1;
  if (mode == 3) {
    // The comparison leaves a byte for the terminating NUL: 39999 characters are the most that
    // fit.
    if (text.size() < kMemoryBlock) {
      // In this mode destination is an output block, not a path, so the caller must pass writable
      // memory despite the const.
      std::memcpy(const_cast<char *>(destination), text.c_str(), text.size() + 1);
      result = static_cast<int>(text.size());
    }
  } else if (mode == 1) {
    int handle = gfopen(destination, "wb");
    if (handle) {
      int written = gfwrite(text.data(), 1, static_cast<int>(text.size()), handle, dialog);
      int closed = gfclose(handle);
      // Closing counts as part of writing, since buffered bytes may fail only then; the same holds
      // for the local file below.
      if (written == static_cast<int>(text.size()) && closed == 0) result = written;
    }
  } else {
    if (FILE *f = std::fopen(destination, "wb")) {
      size_t written = std::fwrite(text.data(), 1, text.size(), f);
      if (std::fclose(f) == 0 && written == text.size()) result = static_cast<int>(written);
    }
  }
  DiscardProgressTextDialog(dialog);
  return result;
}

namespace {

// The file's bytes, or a negative result of read_def.
int read_file(const char *path, int remote, long expected, int dialog, std::string *bytes) {
  // An expected length of 0 means that the caller knows none. The byte string may be partly filled
  // on failure and must then be ignored.
  if (!path) return -1;
  long length = -1;
  if (remote) {
    int handle = gfopen(path, "rb");
    if (!handle) return -1;
    if (gfseek(handle, 0, 2) == 0) length = gftell(handle);
    if (length < 0 || gfseek(handle, 0, 0) != 0) {
      gfclose(handle);
      return -1;
    }
    bytes->assign(static_cast<size_t>(length), '\0');
    int read = length > 0 ? gfread(bytes->data(), 1, static_cast<int>(length), handle, dialog) : 0;
    gfclose(handle);
    if (read < 0) return -1;
    bytes->resize(static_cast<size_t>(read));
  } else {
    FILE *f = std::fopen(path, "rb");
    if (!f) return -1;
    // A folder opens too, and its end lies beyond any buffer.
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
      std::fclose(f);
      return -1;
    }
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
      std::fclose(f);
      return -1;
    }
    bytes->assign(static_cast<size_t>(length), '\0');
    size_t read = std::fread(bytes->data(), 1, static_cast<size_t>(length), f);
    std::fclose(f);
    bytes->resize(read);
  }
  // A short transfer is a failed one, whether or not a length was expected.
  if (static_cast<long>(bytes->size()) != length) return -1;
  if (expected != 0 && static_cast<long>(bytes->size()) != expected) return -1;
  return 0;
}

}  // namespace

// Each step runs only while result is still 0, so the first failure falls through to the single
// place where the dialog is discarded.
int read_def(const char *path, int remote, long expected, int buffer) {
  int dialog = CreateProgressTextDialog(path ? path : "", nullptr, 0, nullptr);
  std::string bytes;
  int result = read_file(path, remote, expected, dialog, &bytes);
  ParsedDefinition pass0, pass1;
  std::string why, normalised;
  if (result == 0 && !DefFile_Parse(bytes.data(), bytes.size(), &pass0, &why)) {
    refuse(path, why);
    result = -1;
  }
  if (result == 0) {
    ScratchLookup context{&pass0};
    // The entries of the first pass go through the template here, so the second pass sees the
    // template's keys in its order, with gaps filled from it.
    result = DefFile_WriteThroughTemplate(scratch_lookup, &context, &normalised);
    if (result == -2) template_missing();
  }
  if (result == 0 && !DefFile_Parse(normalised.data(), normalised.size(), &pass1, &why)) {
    refuse(path, why);
    result = -1;
  }
  // These two limits are the ones DefData_Install checks, so the install below, whose result is
  // not looked at, has no reason to refuse. Reaching a limit is already too much, because the text
  // needs its NUL and the table a null slot at its end.
  if (result == 0 && pass1.text.size() >= kDefDataBufferSize) {
    refuse(path, LRST(22.005f));
    result = -1;
  }
  if (result == 0 && pass1.keys.size() >= kDefVarListSlots) {
    refuse(path, LRST(22.006f));
    result = -1;
  }
  DiscardProgressTextDialog(dialog);
  if (result != 0) return result;

  // This also makes the buffer current, so the get_int below and the description lookup in
  // regist_def read the new definition.
  DefData_Install(buffer ? 1 : 0, pass1.text.c_str(), pass1.keys.data(), static_cast<int>(pass1.keys.size()));
  // The appendix starts where the parse met it, never inside a quoted string.
  g_appendix = pass0.appendix == std::string::npos ? std::string() : bytes.substr(pass0.appendix);
  ini_defdat_flag = 2;
  // Only the opened definition sets messystemflag; loading the default one leaves it alone. A
  // missing or unreadable key gives 0.
  if (!buffer) {
    int system = 0;
    messystemflag = get_int("Messystem", 1, &system) == 0 ? system : 0;
  }
  // The result is ignored on purpose: -1 for a path registered earlier, or for no registry, does
  // not make the read a failed one.
  regist_def(path);
  return 0;
}

// Takes the description from the current buffer, so the definition must be installed first. At
// most 2499 characters are kept, and a known path returns -1 with its first description unchanged.
int regist_def(const char *path) {
  if (!g_defFileRegistry || !path) return -1;
  char description[2500] = "";
  get_string("description", 1, description, sizeof description);
  if (Ini_ItemExists(g_defFileRegistry, "def", path)) return -1;
  return Ini_PutRawString(g_defFileRegistry, "def", path, description);
}

// May be called again: the former registry is disposed of, and its descriptions are lost.
int Create_new_Registr_def_object(void) {
  if (g_defFileRegistry) Ini_Dispose(g_defFileRegistry);
  g_defFileRegistry = Ini_New(1);
  Ini_SortInternally(g_defFileRegistry);
  Ini_SetDuplicateChecking(g_defFileRegistry, 1);
  return 0;
}

void Delete_Registr_def_object(void) {
  if (g_defFileRegistry) Ini_Dispose(g_defFileRegistry);
  // Cleared so that a second delete, or a later create, does not dispose of the same object twice.
  g_defFileRegistry = nullptr;
}

// The registry hands out an allocated copy, which is freed here once its text is in the string.
std::string DefFile_RegisteredDescription(const char *path) {
  char *value = nullptr;
  if (!g_defFileRegistry || !path || Ini_GetRawStringCopy(g_defFileRegistry, "def", path, &value) <= 0 || !value)
    return "";
  std::string text = value;
  std::free(value);
  return text;
}

// Leaves the definition buffers alone; DefData_ResetForTests clears those.
void DefFile_ResetForTests(void) {
  g_appendix.clear();
  ini_defdat_flag = 0;
  Delete_Registr_def_object();
}
