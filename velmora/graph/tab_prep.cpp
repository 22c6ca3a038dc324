// The event-table preparation. The info text of an event entry holds the
// message number of the kind's text (harmonic kinds with their order), the
// unit list "[u]1[u]2..[u]6" and the y value kind; values are stored as mean
// squares except where the value kind says otherwise. The kind index has
// six bits; kinds without a name show "NONE" and "[?]".
#include "tab_prep.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "definition/def_registry.h"
#include "evaluation/eig_prep.h"
#include "evaluation/eval_loading.h"
#include "evaluation/event_units.h"
#include "evaluation/header_scale.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/shell_standins.h"

namespace {

// Turns one event entry of the info buffer into table rows. table_prep_ereign makes room in the
// record, copies begins, durations and flags as blocks, builds name and unit tables for this call
// from the measuring system, evaluation type and info text, then walks the event codes row by row.
// A code byte carries the kind in its low six bits and the direction in its top two; the kind
// picks the table entries, the scale factor and the value formula. The helpers read messystemflag
// directly, so it must suit the evaluation before the call.
enum { kKinds = 64, kHeaderFactors = 16, kInfoTextMax = 65, kDigitalNameSize = 100 };
enum { kDigitalEvents = 25, kDigitalFileType = 4 };

// Indexed directly by the six-bit kind of an event code: 64 entries cover each value the mask 0x3F
// can give, so the lookup needs no range check.
struct KindTables {
  std::string name[kKinds];
  std::string unit[kKinds];
};

std::string message(float number) { return LRST(number); }

// Texts of the info buffer need not end within their fields.
void copy_field(char *to, size_t size, const char *from, size_t fieldSize) {
  size_t n = strnlen(from, fieldSize);
  if (n > size - 1) n = size - 1;
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// Whether slot s of the entry holds n values of this size.
const void *slot_values(const InfoBufferEntry &entry, int s, int n, size_t size) {
  const InfoBufferSlot &slot = entry.slots[s];
  if (!slot.data || slot.count < n) return nullptr;
  // An element size of zero or less counts as unspecified and passes; the readers then assume
  // packed values. A stated size below the requested one is refused, since reading would run past
  // the element.
  if (slot.element_size > 0 && static_cast<size_t>(slot.element_size) < size) return nullptr;
  return slot.data;
}

// The n values of a slot as doubles (missing: 0); element size from the slot.
template <typename T>
T slot_at(const void *data, const InfoBufferEntry &entry, int s, int i) {
  if (!data) return T();
  // The slot's own element size is the stride, so a value at the start of a wider element is
  // found; memcpy puts no alignment demand on the buffer.
  const size_t stride = entry.slots[s].element_size > 0 ? entry.slots[s].element_size : sizeof(T);
  T value;
  std::memcpy(&value, static_cast<const char *>(data) + stride * static_cast<size_t>(i), sizeof(T));
  return value;
}

// Cuts the list at the digits 1 to 6 and writes terminators into it, so the caller's text is
// changed. "[V]1[A]2[W]3" gives "[V]", "[A]" and "[W]" as tokens 0 to 2. Kinds 0, 13 to 26 and 35
// upwards keep the caller's "[?]".
void fill_units(KindTables *t, char *unitList) {
  if (!unitList) return;
  std::string token[6];
  int n = 0;
  char *save = nullptr;
  for (char *p = strtok_r(unitList, "123456", &save); p && n < 6; p = strtok_r(nullptr, "123456", &save))
    token[n++] = p;
  // Systems 1 and 3 read the second triple of the list, the others the first. With four tokens in
  // system 1, first is 3: the voltage kinds get token 3, current and power keep the placeholder.
  const int first = messystemflag == 1 || messystemflag == 3 ? 3 : 0;
  const std::string &voltage = token[first], &current = token[first + 1], &power = token[first + 2];
  // A list shorter than the system needs leaves the kinds without a unit.
  if (n > first) {
    for (int k = 1; k <= 4; k++) t->unit[k] = voltage;
    for (int k = 27; k <= 34; k++) t->unit[k] = voltage;
  }
  if (n > first + 1)
    for (int k = 5; k <= 8; k++) t->unit[k] = current;
  if (n > first + 2)
    for (int k = 9; k <= 12; k++) t->unit[k] = power;
}

// The trailing blank keeps a direction mark appended later apart from the name.
std::string caption_name(const char *caption, float number, const char *second) {
  char text[128];
  std::snprintf(text, sizeof text, "%s %s%s ", caption, message(number).c_str(), second);
  return text;
}

// cut_units supplies six text pieces for the evaluation type: the first three open the voltage,
// current and power names, the last three close them. Kinds 13 to 26 stay "NONE", and kind 34 gets
// a name only in systems 1 and 3.
void fill_names(KindTables *t, int evalType, int lineSetting, bool lineNames) {
  char c[6][kCutUnitSize] = {};
  cut_units(evalType, c[0], c[1], c[2], c[3], c[4], c[5]);
  // Consecutive kinds read messages a thousandth apart: kind 2 reads 63.026, or 63.029 with line
  // names.
  for (int k = 1; k <= 3; k++)
    t->name[k] = caption_name(c[0], (lineNames ? 63.028f : 63.025f) + (k - 1) / 1000.0f, c[3]);
  t->name[4] = caption_name(c[0], 63.031f, c[3]);
  for (int k = 5; k <= 8; k++) t->name[k] = caption_name(c[1], 63.032f + (k - 5) / 1000.0f, c[4]);
  for (int k = 9; k <= 11; k++) t->name[k] = caption_name(c[2], 63.036f + (k - 9) / 1000.0f, c[5]);
  char text[128];
  std::snprintf(text, sizeof text, "%s %s %s", c[2], message(63.039f).c_str(), c[5]);
  t->name[12] = text;

  const int system = messystemflag;
  // Start of a block of six messages for kinds 27 to 32; systems 0 and 2 share the one from
  // 63.001. Kind 30 in system 4 reads 63.007 + 0.003 = 63.010.
  const float first = system == 4 ? 63.007f : (system == 1 || system == 3) ? 63.013f : 63.001f;
  for (int k = 27; k <= 32; k++) t->name[k] = message(first + (k - 27) / 1000.0f);
  switch (system) {
    case 0: t->name[33] = message(lineSetting != 0 ? 63.019f : 63.022f); break;
    case 1: t->name[33] = message(lineSetting != 0 ? 63.020f : 63.023f); break;
    case 2:
    case 4: t->name[33] = message(63.019f); break;
    case 3: t->name[33] = message(63.020f); break;
    default: break;
  }
  if (system == 1) t->name[34] = message(lineSetting != 0 ? 63.021f : 63.024f);
  if (system == 3) t->name[34] = message(63.021f);
}

// Only the top two bits decide: 0x45 is kind 5 with ">", 0xC5 is kind 5 with "<". 0x80 and 0x00
// carry no mark.
const char *direction_mark(unsigned code) {
  switch (code & 0xC0) {
    case 0x40: return ">";
    case 0xC0: return "<";
    default: return "";
  }
}

// The text of an analogue kind: the message with the harmonic order.
std::string analogue_kind_text(const char *infoField) {
  int id = 0, order = 0;
  // Without a readable number the id falls back to 0; a missing second number leaves the order at
  // 0, which adds no prefix.
  if (std::sscanf(infoField ? infoField : "", "%d %d", &id, &order) < 1) id = 0;
  // Ids above 999 are the integer form of a message number.
  const std::string text = message(static_cast<float>(id));
  // Orders 2 to 50 get a two-digit prefix, so 5 gives "h05 " and 13 gives "h13 " before the text.
  if (order < 2 || order > 50) return text;
  char out[160];
  std::snprintf(out, sizeof out, order < 10 ? "h0%d %s" : "h%d %s", order, text.c_str());
  return out;
}

// For kDigitalFileType the name is read under a one-based key, so kind 0 asks for "DIName1"; a
// return of 2 replaces it by "Kanal 1". Other file types use the online channel name, with null
// shown as an empty text.
std::string digital_kind_text(int fileType, int kind) {
  if (fileType != kDigitalFileType) {
    const char *name = get_digitalereig_online_kanal_name(kind);
    return name ? name : "";
  }
  char key[32], name[kDigitalNameSize + 1] = "";
  std::snprintf(key, sizeof key, "DIName%d", kind + 1);
  if (get_string(key, 1, name, kDigitalNameSize) == 2) std::snprintf(name, sizeof name, "Kanal %d", kind + 1);
  return name;
}

// Clears *written for an evaluation type without a rule here, and the caller then leaves the row's
// value untouched. In types 17 and 20 a stored mean square of 52900 with factor 1 gives 230.
float event_value(const InfoBufferEntry &entry, int fileType, const void *values, int i, int kind, const float *f,
                  bool scaling, bool *written) {
  *written = true;
  // find_phase gives 0 for kinds other than 1 to 3, so those are scaled with the first factor.
  const float factor = scaling ? f[find_phase(kind)] : 1.0f;
  switch (entry.eval_type) {
    case 17:
    case 20: return std::sqrt(slot_at<float>(values, entry, 0, i)) * factor;
    case 18: return slot_at<float>(values, entry, 0, i) * factor;
    case 19: {
      const float v = slot_at<float>(values, entry, 0, i);
      // In type 19 kinds 9 to 26 are taken as plain values; a root would distort them and turn
      // negative ones into NaN.
      return (kind >= 9 && kind <= 26 ? v : std::sqrt(v)) * factor;
    }
    case kDigitalEvents:
      if (fileType == kDigitalFileType) return static_cast<float>(slot_at<int32_t>(values, entry, 0, i));
      return std::trunc(slot_at<float>(values, entry, 0, i));
    default: *written = false; return 0.0f;
  }
}

}  // namespace

int find_phase(int kind) { return kind - 1 >= 0 && kind - 1 <= 2 ? kind - 1 : 0; }

// kind is zero-based: 0 gives "1-1", 11 gives "1-12" and 12 gives "2-1". The caller provides the
// buffer; five bytes are enough for a six-bit kind.
int find_digital_label(int kind, char *text) {
  if (kind < 12) std::sprintf(text, "1-%d", kind + 1);
  else if (kind < 24) std::sprintf(text, "2-%d", kind - 11);
  else std::sprintf(text, "3-%d", kind - 23);
  return 0;
}

int table_prep_ereign(table_datastruct *td, int, InfoBuffer *buffer, const int16_t *entryIndex) {
  if (!td || !buffer || !entryIndex || *entryIndex < 0 || *entryIndex >= kInfoBufferEntries) return -1;
  KindTables tables;
  for (int k = 0; k < kKinds; k++) {
    tables.name[k] = "NONE";
    tables.unit[k] = "[?]";
  }
  int lineSetting = 0;
  if (get_int("FLICKER_HARM_VERKETTET", 1, &lineSetting) == 2) lineSetting = 0;

  const InfoBufferEntry &entry = buffer->entries[*entryIndex];
  // The event codes in slot 3 set the number of rows. Another slot with fewer values is treated as
  // missing by slot_values. An entry without codes is a success that appends nothing.
  const int n = entry.slots[3].count;
  if (n <= 0) return 0;
  const int start = td->count;
  // Growth comes before count is raised, so a failed reallocation leaves the row count as it was.
  if (start + n > td->capacity && realloc_table_datastruct(td, start + n) != 0) return -1;
  td->count = start + n;

  float f[kHeaderFactors] = {1.0f, 1.0f, 1.0f};
  // The initialiser above sets three elements and zeroes the rest; this gives all 16 the neutral
  // factor before header_param may replace them.
  for (float &factor : f) factor = 1.0f;
  const bool scaling = buffer->entry_count > 0 && buffer->entries[0].text[0] == 'H';
  if (scaling && buffer->entries[0].slots[0].data) header_param(buffer, "   ", f, kHeaderFactors);

  copy_field(td->version, sizeof td->version, buffer->file_version, sizeof buffer->file_version);
  const void *durations = slot_values(entry, 1, n, sizeof(double));
  const void *begins = slot_values(entry, 2, n, sizeof(double));
  const void *flags = slot_values(entry, 4, n, sizeof(int32_t));
  const auto *codes = static_cast<const unsigned char *>(slot_values(entry, 3, n, 1));
  const void *values = slot_values(entry, 0, n, sizeof(float));
  // Begins, durations and flags are copied as blocks when the slots hold
  // them in the record's own layout.
  auto copy_block = [&](void *to, const void *from, int s, size_t size) {
    if (!from) return;  // the rows stay zero
    if (entry.slots[s].element_size <= 0 || static_cast<size_t>(entry.slots[s].element_size) == size) {
      std::memcpy(to, from, size * static_cast<size_t>(n));
    } else {
      // slot_values has already refused narrower elements, so this deals with wider ones and takes
      // the leading bytes of each.
      for (int i = 0; i < n; i++)
        std::memcpy(static_cast<char *>(to) + size * i, static_cast<const char *>(from) + entry.slots[s].element_size * i, size);
    }
  };
  copy_block(td->duration + start, durations, 1, sizeof(double));
  copy_block(td->begin + start, begins, 2, sizeof(double));
  copy_block(td->flags + start, flags, 4, sizeof(int32_t));

  // The info text follows the 25 characters of the kind's name.
  char info[kInfoTextMax + 1] = "";
  const size_t nameLength = strnlen(entry.text, sizeof entry.text);
  if (nameLength > 25) copy_field(info, sizeof info, entry.text + 25, sizeof entry.text - 25);
  char *unitList = nullptr, *valueKind = nullptr;
  y_einheit(info, &unitList, &valueKind);
  fill_units(&tables, unitList);

  const bool lineNames = lineSetting == 1 && messystemflag == 0 &&
                         (std::strncmp(entry.text, "event_ID_U", 10) == 0 || std::strncmp(entry.text, "event_ID_E", 10) == 0 ||
                          std::strncmp(entry.text, "event_ID_K", 10) == 0 || std::strncmp(entry.text, "event_ID_L", 10) == 0);
  fill_names(&tables, entry.eval_type, lineSetting, lineNames);

  const bool digital = entry.eval_type == kDigitalEvents;
  const std::string analogueText = digital ? std::string() : analogue_kind_text(info);
  char kindId[32];
  // A shorter name is padded on the left to 25 characters, the same width in which link_from_table
  // passes it on.
  std::snprintf(kindId, sizeof kindId, "%25.25s", entry.text);

  for (int i = 0; i < n; i++) {
    const int r = start + i;
    // Reads the first byte of each element, stepping by the element size when it exceeds one.
    // Without codes the rows count as kind 0 with no mark.
    const unsigned code = codes ? codes[static_cast<size_t>(entry.slots[3].element_size > 1 ? entry.slots[3].element_size : 1) * i] : 0;
    const int kind = static_cast<int>(code & 0x3F);
    const char *mark = direction_mark(code);
    td->order[r] = r;
    char label[64];
    if (digital) {
      CopyText(table_unit(td, r), kTableUnitSize, "N");
      char input[16];
      find_digital_label(kind, input);
      std::snprintf(label, sizeof label, "%s%s", input, mark);
    } else {
      CopyText(table_unit(td, r), kTableUnitSize, tables.unit[kind].c_str());
      // The mark stays visible when a long kind name is cut.
      std::snprintf(label, sizeof label, "%.*s%s", static_cast<int>(kTableLabelSize - 1 - std::strlen(mark)),
                    tables.name[kind].c_str(), mark);
      // Only analogue rows store a channel; link_from_table later converts this kind to the
      // channel it links to.
      td->channel[r] = kind;
    }
    CopyText(table_label(td, r), kTableLabelSize, label);
    const std::string kindText = digital ? digital_kind_text(buffer->file_type_kind, kind) : analogueText;
    CopyText(table_kind_text(td, r), kTableKindSize, kindText.c_str());
    CopyText(table_kind_id(td, r), kTableKindSize, kindId);

    bool written = false;
    const float value = event_value(entry, buffer->file_type_kind, values, i, kind, f, scaling, &written);
    if (written) td->value[r] = value;
  }
  return 0;
}
