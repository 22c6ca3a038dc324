/*
 * Fills the header part of info buffer entries and hands out the values of slot 0.
 * TriggerEntry_Set clears the whole entry, so the key from TriggerEntry_SetKey and the slots have
 * to be written after it.
 */
#include "trigger_entries.h"

#include <cstdio>
#include <cstring>

#include "prep_frame.h"

void TriggerEntry_Set(InfoBufferEntry *entry, const char *headerLine, const TriggerEntryShape &shape) {
  if (!entry) return;
  std::memset(entry, 0, sizeof *entry);
  std::snprintf(entry->text, kEntryHeaderText + 1, "%s", headerLine ? headerLine : "");
  std::strcpy(entry->unit_group, "   ");
  for (auto &caption : entry->buffer_captions) std::strcpy(caption, "   ");
  entry->data_type = static_cast<int16_t>(shape.dataType);
  entry->eval_type = static_cast<int16_t>(shape.evalType);
  entry->values_per_record = static_cast<uint16_t>(shape.perElement);
  entry->header_kind = static_cast<int16_t>(shape.scaling);
  entry->y_unit = shape.yUnit;
}

// The last digit of the channel becomes the key, for negative numbers too: 12 gives '2', -3 gives
// '7'.
void TriggerEntry_SetKey(InfoBufferEntry *entry, int channel) {
  if (!entry) return;
  // One digit and two blanks fill the three characters of the key.
  entry->unit_group[0] = static_cast<char>('0' + (channel % 10 + 10) % 10);
  entry->unit_group[1] = entry->unit_group[2] = ' ';
  entry->unit_group[3] = '\0';
}

const void *TriggerEntry_Values(const InfoBuffer *info, int entry, int *count, int *elementSize) {
  // Zeroed before the checks, so a refused call leaves both at 0 beside the null result.
  if (count) *count = 0;
  if (elementSize) *elementSize = 0;
  if (!info || entry < 1 || entry >= kInfoBufferEntries) return nullptr;
  const InfoBufferSlot &slot = info->entries[entry].slots[0];
  if (!slot.data) return nullptr;
  if (count) *count = slot.count;
  if (elementSize) *elementSize = slot.element_size;
  return slot.data;
}
