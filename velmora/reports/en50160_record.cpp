// The report record's group tables, its header blocks, the name lookup and
// its release. Every pointer a slot holds comes from the C allocator and is
// owned by the record.
#include "en50160_record.h"

#include <cstdlib>
#include <cstring>

#include "en50160_common.h"

namespace {

// Names as the readers compare them, blank padding included.
const en50160_group_t kTenMinuteGroups[kEn50160TenMinuteGroups] = {
    {"TimeEN          ", 0, 1, 2, 4, 10, 0},
    {"Header     ", 1, 3, 2, 0, 0, 0},
    {"D       ", 13, 3, 3, 4, 1, 0},
    {"Status_D_32 ", 16, 3, 2, 4, 1, 0},
    {"EnRmsValues       ", 19, 3, 3, 156, 4, 0},  // 39 orders a record
    {"Status_EnRmsValues_32 ", 22, 3, 2, 4, 4, 0},
    {"SigNoOfUpdates   ", 25, 3, 1, 2, 10, 0},
    {"EnSigRmsValues   ", 28, 3, 1, 2, 15, 1},
    {"EnSigMaxValues   ", 31, 3, 1, 2, 5, 1},
    {"Pst   ", 34, 3, 3, 4, 10, 1},
    {"Status_Pst_32 ", 37, 3, 2, 4, 10, 1},
    {"UrmsTsh   ", 40, 3, 3, 4, 10, 1},
    {"Status_UrmsTsh_32 ", 43, 3, 2, 4, 10, 1},
    {"SVRmsNoOfUpdates ", 46, 3, 2, 4, 10, 1},
    {"SVRmsValues ", 49, 3, 2, 4, 10, 1},
    {"Status_SVRmsValues_32 ", 52, 3, 2, 4, 10, 1},
    {"SVRmsMax ", 55, 3, 2, 4, 5, 1},
    {"Status_SVRmsMax_32 ", 58, 3, 2, 4, 5, 1},
    {"SVRmsMin   ", 61, 3, 2, 4, 5, 1},
    {"Status_SVRmsMin_32 ", 64, 3, 2, 4, 5, 1},
    {"FNoOfUpdates ", 67, 1, 1, 2, 10, 1},
    {"Freq95  ", 68, 1, 1, 2, 10, 1},
    {"Status_Freq95_32 ", 69, 1, 2, 4, 10, 1},
    {"Freq100 ", 70, 1, 1, 2, 10, 1},
    {"Status_Freq100_32 ", 71, 1, 2, 4, 10, 1},
    {"Frequenz min-max     ", 72, 2, 3, 8, 11, 0},  // a stamp and a value
    {"Status_Frequenz min-max_32 ", 74, 2, 2, 4, 11, 0},
    {"nullsyst     ", 76, 1, 3, 4, 10, 2},
    {"Status_nullsyst_32 ", 77, 1, 2, 4, 10, 2},
    {"rotsyst     ", 78, 2, 3, 4, 10, 2},
    {"Status_rotsyst_32 ", 80, 2, 2, 4, 10, 2},
    {"TimeloEN        ", 82, 1, 2, 4, 10, 0},
};

const en50160_group_t kEventGroups[kEn50160EventGroups] = {
    {"HeaderCUT ", 0, 3, 2, 0, 0, 0},
    {"Ereignisse    ", 12, 1, 2, 0, 0, 0},
};

// Tests against the table's capacity, not the record's slot count; readers have to check the
// latter separately.
bool inTable(int slot) { return slot >= 0 && slot < kEn50160Slots; }

}  // namespace

const en50160_group_t *EN50160_TenMinuteGroups(void) { return kTenMinuteGroups; }
const en50160_group_t *EN50160_EventGroups(void) { return kEventGroups; }

// Zero filling makes a valid empty record: slot count 0, null data pointers and an empty fileId.
// Release it with EN50160_FreeRecord, since a plain free would lose the slots' arrays.
en50160_datastruct *EN50160_NewRecord(void) {
  return static_cast<en50160_datastruct *>(std::calloc(1, sizeof(en50160_datastruct)));
}

void EN50160_FreeRecord(en50160_datastruct *record) {
  if (!record) return;
  // Called while the record still exists, before the allocator can hand its address to another
  // one.
  EN50160_ForgetLoggedLimits(record);
  int used = record->slotCount;
  if (used > kEn50160Slots) used = kEn50160Slots;
  for (int i = 0; i < used; ++i) {
    std::free(record->slots[i].data);
    record->slots[i].data = nullptr;
  }
  std::free(record);
}

// Takes ownership only when it returns true; on false the array still belongs to the caller. The
// slot count is not raised here, so the caller must do that, or neither the readers nor
// EN50160_FreeRecord will see the slot.
bool EN50160_SetDataSlot(en50160_datastruct *record, int slot, int count, int elementSize, void *data) {
  if (!record || !inTable(slot)) return false;
  en50160_bufstruct &s = record->slots[slot];
  // Storing the pointer the slot already holds only updates count and size; freeing it first would
  // leave the slot dangling.
  if (s.data != data) std::free(s.data);
  s.count = count;
  s.elementSize = elementSize;
  s.data = data;
  return true;
}

// The slot is checked before the block is allocated, so the final EN50160_SetDataSlot cannot fail
// and leave the header without an owner.
bool EN50160_WriteGroupHeader(en50160_datastruct *record, int slot, const en50160_group_t &group, int firstSlot) {
  if (!record || !inTable(slot)) return false;
  auto *header = static_cast<en50160_variable_header *>(std::calloc(1, kEn50160HeaderBytes));
  if (!header) return false;
  size_t nameLength = std::strlen(group.name);
  // The terminator is not copied: the zero-filled block supplies it, and a name of 88 or more
  // characters is cut to 87 so that one byte remains for it.
  std::memcpy(header->name, group.name, nameLength < sizeof header->name ? nameLength : sizeof header->name - 1);
  header->valueType = static_cast<std::uint16_t>(group.valueType);
  header->firstSlot = static_cast<std::uint16_t>(firstSlot);
  header->quantityCode = static_cast<std::uint16_t>(group.quantityCode);
  header->constant = 1;
  header->classCode = static_cast<std::uint16_t>(group.classCode);
  header->dataSlots = static_cast<std::uint16_t>(group.dataSlots);
  std::memcpy(header->suffix, "   ", 3);
  return EN50160_SetDataSlot(record, slot, kEn50160HeaderBytes, 1, header);
}

// Room for all the headers is checked first, so a nearly full table is refused with the record
// unchanged. The groups' first slots are absolute here, which requires the file's value arrays to
// lie at slots 0 to 82 wherever the headers themselves land.
bool EN50160_AppendTenMinuteHeaders(en50160_datastruct *record) {
  if (!record || record->slotCount < 0 || record->slotCount + kEn50160TenMinuteGroups > kEn50160Slots) return false;
  for (const en50160_group_t &g : kTenMinuteGroups) {
    if (!EN50160_WriteGroupHeader(record, record->slotCount, g, g.firstSlot)) return false;
    // Raised after each written header, so if memory runs out midway the headers made so far are
    // still counted and get freed with the record.
    ++record->slotCount;
  }
  return true;
}

// Call it once the event arrays are stored and counted. With eventBase 115 those fill slots 115 to
// 134, the headers go to 135 and 136, and their groups start at 115 and 127.
bool EN50160_AppendEventHeaders(en50160_datastruct *record, int eventBase) {
  if (!record || record->slotCount < 0 || record->slotCount + kEn50160EventGroups > kEn50160Slots) return false;
  for (const en50160_group_t &g : kEventGroups) {
    if (!EN50160_WriteGroupHeader(record, record->slotCount, g, eventBase + g.firstSlot)) return false;
    ++record->slotCount;
  }
  return true;
}

// The first match in slot order wins, so `compared` must be long enough to tell groups apart:
// "SVRms" with 5 would stop at "SVRmsNoOfUpdates " before reaching "SVRmsValues ". Passing the
// last hit plus one as `from` continues the search.
int EN50160_FindGroup(const en50160_datastruct *record, const char *name, int compared, int from) {
  if (!record || !name) return -1;
  int used = record->slotCount < kEn50160Slots ? record->slotCount : kEn50160Slots;
  for (int i = from < 0 ? 0 : from; i < used; ++i) {
    const en50160_bufstruct &s = record->slots[i];
    // Only header blocks are named; a value array that happens to start with
    // the name's bytes is not a group.
    if (!s.data || s.count != kEn50160HeaderBytes || s.elementSize != 1) continue;
    if (std::strncmp(static_cast<const en50160_variable_header *>(s.data)->name, name, compared) == 0) return i;
  }
  return -1;
}

// A failed search may be passed straight in: -1 gives null here, and therefore null from
// EN50160_GroupSlot too.
const en50160_variable_header *EN50160_Header(const en50160_datastruct *record, int headerSlot) {
  if (!record || !inTable(headerSlot)) return nullptr;
  return static_cast<const en50160_variable_header *>(record->slots[headerSlot].data);
}

// The index is not compared with the group's dataSlots, so callers keep it below that count; index
// 3 of a three-slot group starting at 1 would be slot 4, which belongs to the next group.
const en50160_bufstruct *EN50160_GroupSlot(const en50160_datastruct *record, int headerSlot, int index) {
  const en50160_variable_header *h = EN50160_Header(record, headerSlot);
  if (!h || index < 0) return nullptr;
  int slot = h->firstSlot + index;
  if (slot >= record->slotCount || !inTable(slot) || !record->slots[slot].data || record->slots[slot].count < 0) {
    return nullptr;
  }
  return &record->slots[slot];
}
