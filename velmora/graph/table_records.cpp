// Event-table records: the ten row arrays always share one capacity, every
// row zero-filled, so that a cell or a sort key never reads garbage and a
// failed resize leaves arrays of equal size behind.
#include "table_records.h"

#include <cstdlib>
#include <cstring>

#include "definition/def_registry.h"
#include "shell/custom_memory.h"

namespace {

// Index of the zeroed_rows call that fails, counted by g_allocations from 1. Each resize restarts
// that count, so a set index stays in force until it is put back to 0. The constructor calls
// callocmy directly and is not affected.
int g_failAllocation = 0;  // test hook
int g_allocations = 0;

// The row arrays with their row sizes, in one list so that construction,
// resizing and release cannot forget one.
struct RowArray {
  void **array;
  size_t rowSize;
};

enum { kRowArrays = 10 };

// Hands out the addresses of the record's pointer fields, not the pointers, so callers can replace
// or null the arrays through the list. The list is valid only while the record exists.
void row_arrays(table_datastruct *td, RowArray out[kRowArrays]) {
  const RowArray list[kRowArrays] = {
      {reinterpret_cast<void **>(&td->channel), sizeof(int)},
      {reinterpret_cast<void **>(&td->value), sizeof(float)},
      {reinterpret_cast<void **>(&td->flags), sizeof(int)},
      {reinterpret_cast<void **>(&td->duration), sizeof(double)},
      {reinterpret_cast<void **>(&td->begin), sizeof(double)},
      {reinterpret_cast<void **>(&td->label), kTableLabelSize},
      {reinterpret_cast<void **>(&td->unit), kTableUnitSize},
      {reinterpret_cast<void **>(&td->kind_text), kTableKindSize},
      {reinterpret_cast<void **>(&td->order), sizeof(int)},
      {reinterpret_cast<void **>(&td->kind_id), kTableKindSize},
  };
  std::memcpy(out, list, sizeof list);
}

void *zeroed_rows(int rows, size_t rowSize) {
  if (g_failAllocation > 0 && ++g_allocations == g_failAllocation) return nullptr;
  return callocmy(static_cast<unsigned>(rows), static_cast<unsigned>(rowSize));
}

}  // namespace

table_datastruct *constructor_table_datastruct(int fileType) {
  auto *td = static_cast<table_datastruct *>(mallocmy(sizeof(table_datastruct)));
  if (!td) return nullptr;
  std::memset(td, 0, sizeof *td);
  td->filetype = static_cast<int16_t>(fileType);
  RowArray arrays[kRowArrays];
  row_arrays(td, arrays);
  for (const RowArray &a : arrays) {
    *a.array = callocmy(kTableInitialRows, static_cast<unsigned>(a.rowSize));
    if (!*a.array) {
      // Works on a half-built record because the memset left the arrays not yet made null.
      free_table_datastruct(&td);
      return nullptr;
    }
  }
  td->capacity = kTableInitialRows;
  return td;
}

int realloc_table_datastruct(table_datastruct *td, int rows) {
  if (!td || rows <= 0) return 0;
  g_allocations = 0;
  RowArray arrays[kRowArrays];
  row_arrays(td, arrays);
  // Starts as nulls so that the failure path can pass all ten entries to std::free, which ignores
  // a null.
  void *made[kRowArrays] = {};
  // Growing from 5000 to 8000 rows keeps 5000; shrinking to 3000 keeps 3000, and a larger count is
  // then for the caller to lower.
  const int kept = rows < td->capacity ? rows : td->capacity;
  for (int k = 0; k < kRowArrays; k++) {
    made[k] = zeroed_rows(rows, arrays[k].rowSize);
    if (!made[k]) {
      for (void *&block : made) std::free(block);
      return -1;
    }
    if (*arrays[k].array && kept > 0) std::memcpy(made[k], *arrays[k].array, kept * arrays[k].rowSize);
  }
  // Nothing in this pass can fail, so the arrays never end up with different sizes.
  for (int k = 0; k < kRowArrays; k++) {
    std::free(*arrays[k].array);
    *arrays[k].array = made[k];
  }
  td->capacity = rows;
  return 0;
}

void free_table_datastruct(table_datastruct **td) {
  if (!td || !*td) return;
  RowArray arrays[kRowArrays];
  row_arrays(*td, arrays);
  // The arrays go first, since the list points into the record that is freed next.
  for (const RowArray &a : arrays) freeNULL_void(a.array);
  freeNULL(td);
}

void TableRecords_FailAllocation(int index) {
  g_failAllocation = index;
  g_allocations = 0;
}

// Apply it once per label: with messystemflag 2, "UL3" becomes "Ul12", and a second pass would
// read the '1' and turn it into "Ul13".
void W2mapping(char *label, const char *kindId) {
  if (!label || label[0] != 'U') return;
  // "event_ID_trans": a table that begins with transients keeps its labels.
  if (kindId && std::strlen(kindId) >= 14 && kindId[12] == 'n' && kindId[13] == 's') return;
  const size_t length = std::strlen(label);
  // Short labels give '\0' here, which matches no case and leaves the label unchanged.
  const char phase = length >= 3 ? label[2] : '\0';
  const char part = length >= 5 ? label[4] : '\0';
  const char *mapped = nullptr;
  switch (messystemflag) {
    case 2:
      mapped = phase == '1' ? "Ul13" : phase == '2' ? "Ul23" : phase == '3' ? "Ul12" : nullptr;
      break;
    case 4:
      mapped = phase == '1' ? "Ul12" : phase == '2' ? "Ul31" : phase == '3' ? "Ul32" : nullptr;
      break;
    case 3:
      if (part == '1') mapped = phase == '1' ? "Ul13 (1)" : phase == '2' ? "Ul23 (1)" : phase == '3' ? "Ul12 (1)" : nullptr;
      if (part == '2') mapped = phase == '1' ? "Ul13 (2)" : phase == '2' ? "Ul23 (2)" : phase == '3' ? "Ul12 (2)" : nullptr;
      break;
    default: break;
  }
  // The new name can be longer than the old: "UL1" takes 4 bytes with its terminator, "Ul13" takes
  // 5.
  if (mapped) std::memcpy(label, mapped, std::strlen(mapped) + 1);
}
