// The caption tables of trigger channels: one row per key, so a new key is
// a row. Ids are those of the language texts in section 68.
#include "trigger_captions.h"

#include <cstring>

namespace {

struct RecordedCaption {
  const char *key;
  int id;
};

const RecordedCaption kRecorded[] = {
    {"off", 69025},   {"on", 69026},    {"UL1", 69027},   {"UL2", 69028},   {"UL3", 69029},
    {"UMP", 69030},   {"Ump", 69030},   {"IL1", 69031},   {"IL2", 69032},   {"IL3", 69033},
    {"IMP", 69034},   {"Imp", 69034},   {"UL1_1", 69035}, {"UL2_1", 69036}, {"UL3_1", 69037},
    {"UL4_1", 69038}, {"UL1_2", 69039}, {"UL2_2", 69040}, {"UL3_2", 69041}, {"UL4_2", 69042},
};

// Columns: systems 0 and 2, systems 1 and 3, system 4.
struct OnlineCaption {
  const char *key;
  int id[3];
};

const OnlineCaption kOnline[] = {
    {"off", {69043, 69043, 69043}}, {"on", {69044, 69044, 69044}},  {"UL1", {69045, 69046, 69047}},
    {"UL2", {69048, 69049, 69050}}, {"UL3", {69051, 69052, 69053}}, {"UMP", {69054, 69055, 69056}},
    {"Ump", {69054, 69055, 69056}}, {"IL1", {69057, 69058, 69059}}, {"IL2", {69060, 69061, 69062}},
    {"IL3", {69063, 69064, 69065}}, {"IMP", {69066, 69067, 69068}}, {"Imp", {69066, 69067, 69068}},
};

}  // namespace

int beschriftungen(const char *key) {
  if (!key) return kUnknownCaptionId;
  for (const auto &row : kRecorded)
    if (std::strcmp(row.key, key) == 0) return row.id;
  return kUnknownCaptionId;
}

int beschriftungen_online(const char *key, int measuring_system) {
  if (!key) return kUnknownCaptionId;
  for (const auto &row : kOnline) {
    if (std::strcmp(row.key, key) != 0) continue;
    switch (measuring_system) {
      case 0:
      case 2: return row.id[0];
      case 1:
      case 3: return row.id[1];
      case 4: return row.id[2];
      default:
        // The switch states read the same under every system.
        return (std::strcmp(key, "on") == 0 || std::strcmp(key, "off") == 0) ? row.id[0] : kUnknownCaptionId;
    }
  }
  return kUnknownCaptionId;
}

int find_aktiv_channels(unsigned word, int16_t (*table)[kDigitalInputsPerWord], int row) {
  if (!table || row < 0) return 0;
  for (int i = 0; i < kDigitalInputsPerWord; i++)
    table[row][i] = static_cast<int16_t>((word >> i) & 1u ? i + 1 : 0);
  return 0;
}
