// The EN 50160 report record: one per report panel, a table of 400 slots that
// point either to value arrays or to named group headers. Readers find a
// group by the prefix of its name and use its first data slot and data slot
// count; the slot of phase or channel c is first + c.
#pragma once

#include <cstdint>

enum {
  kEn50160Slots = 400,
  kEn50160HeaderBytes = 109,  // the header block as allocated; the fields fill the first 103
  kEn50160GroupNameSize = 88,
  kEn50160TenMinuteGroups = 32,
  kEn50160TenMinuteValueSlots = 83,  // the load list of the 10-minute EN file
  kEn50160EventValueSlots = 20,      // sensor block of the event file and the eight event variables
  kEn50160ExcludedBit = 0x10000,     // status word bit of a flagged value
};

struct en50160_bufstruct {
  std::int32_t count;        // records of a data slot; 109 for a header slot
  std::int32_t elementSize;  // bytes per element; 1 for a header slot
  void *data;                // value array or en50160_variable_header, owned by the record
};

struct en50160_datastruct {
  std::int32_t panel;
  std::int16_t fileTypeCode;  // time-conversion selector of the period display
  char fileId[9];             // empty: first-generation time format (ticks); else seconds
  en50160_bufstruct slots[kEn50160Slots];
  std::int32_t slotCount;
  double periodBegin;  // seconds of the program's time base
  double periodEnd;
};

#pragma pack(push, 1)
struct en50160_variable_header {
  char name[kEn50160GroupNameSize];  // blank-padded as written in the group table, NUL-filled after
  std::uint16_t valueType;           // 1 int16, 2 int32 (and the mixed groups), 3 float
  std::uint16_t firstSlot;
  std::uint16_t quantityCode;
  std::uint16_t constant;  // always 1
  std::uint16_t classCode;
  std::uint16_t dataSlots;
  char suffix[3];  // three blanks
  char reserved[6];
};
#pragma pack(pop)
static_assert(sizeof(en50160_variable_header) == kEn50160HeaderBytes, "the header block is 109 bytes");

// One row of a group table: the header's contents and the data slots' element sizes.
struct en50160_group_t {
  const char *name;
  int firstSlot;  // for the event groups: relative to the slot count before the event load
  int dataSlots;
  int valueType;
  int elementBytes;  // per record, what the kernels read; 0 for the mixed groups (sensor block, event list)
  int quantityCode;
  int classCode;
};

// The 32 groups of the 10-minute EN file in the order their headers are written.
const en50160_group_t *EN50160_TenMinuteGroups(void);
// "HeaderCUT " and "Ereignisse    ", appended after the event file's 20 value arrays.
const en50160_group_t *EN50160_EventGroups(void);
enum { kEn50160EventGroups = 2 };

// A zero-filled record, or null when memory is exhausted.
en50160_datastruct *EN50160_NewRecord(void);
// Frees every slot's pointer below the slot count, then the record itself.
void EN50160_FreeRecord(en50160_datastruct *record);

// Stores an owned value array in the slot (freeing what the slot held); false
// when the slot lies outside the table.
bool EN50160_SetDataSlot(en50160_datastruct *record, int slot, int count, int elementSize, void *data);
// Writes the group's header into the slot with the first data slot given;
// false when the slot lies outside the table or memory is exhausted.
bool EN50160_WriteGroupHeader(en50160_datastruct *record, int slot, const en50160_group_t &group, int firstSlot);
// Appends the 32 headers of the 10-minute groups at the slot count.
bool EN50160_AppendTenMinuteHeaders(en50160_datastruct *record);
// Appends the two event headers at the slot count; the event file's value
// arrays start at eventBase (the slot count before the event load).
bool EN50160_AppendEventHeaders(en50160_datastruct *record, int eventBase);

// The first header slot from `from` on whose name begins with the first
// `compared` characters of `name`; -1 when there is none.
int EN50160_FindGroup(const en50160_datastruct *record, const char *name, int compared, int from = 0);
// The header that a slot found by EN50160_FindGroup points to.
const en50160_variable_header *EN50160_Header(const en50160_datastruct *record, int headerSlot);
// Data slot `index` of a group (first + index), or null when it lies outside
// the slot count or has no array.
const en50160_bufstruct *EN50160_GroupSlot(const en50160_datastruct *record, int headerSlot, int index);
