// The rows of one event-table window (`table_datastruct`): ten row arrays of
// one capacity, the text arrays as fixed-width slots, and the phase label
// mapping of the measuring system that the fill and the sort apply.
#pragma once

#include <cstdint>

enum {
  kTableInitialRows = 5000,
  kTableLabelSize = 15,  // 14 characters and the terminator
  kTableUnitSize = 4,
  kTableKindSize = 30,   // kind text and kind identifier
  kTableVersionSize = 8,
  kTableTitleSize = 80,
  kTableFlaggedBit = 0x10,
  kTableMappedLabelSize = 9,  // "Ul13 (1)" and its terminator
};

struct table_datastruct {
  int panel;
  int16_t filetype;   // 12 and above: online records
  float *value;
  double *duration;
  double *begin;
  char *label;        // rows of kTableLabelSize bytes
  int *channel;
  char *unit;         // rows of kTableUnitSize bytes
  char *kind_text;    // rows of kTableKindSize bytes
  char *kind_id;      // rows of kTableKindSize bytes
  int *order;         // table row k shows record row order[k]
  int count;
  double start_time;
  double end_time;
  char version[kTableVersionSize];  // first byte 0: old recording format
  char title[kTableTitleSize];
  int *flags;
  int capacity;       // rows every array holds
};

// Row slots of the text arrays.
inline char *table_label(table_datastruct *td, int row) { return td->label + kTableLabelSize * row; }
inline char *table_unit(table_datastruct *td, int row) { return td->unit + kTableUnitSize * row; }
inline char *table_kind_text(table_datastruct *td, int row) { return td->kind_text + kTableKindSize * row; }
inline char *table_kind_id(table_datastruct *td, int row) { return td->kind_id + kTableKindSize * row; }

// An empty record of 5000 zero-filled rows; null when memory is short.
table_datastruct *constructor_table_datastruct(int fileType);
// Resizes all ten arrays to exactly `rows` rows (rows <= 0: nothing),
// keeping the rows both sizes share and zero-filling new ones. All ten are
// made before any is replaced: -1 leaves the record as it was. `count` is
// not touched.
int realloc_table_datastruct(table_datastruct *td, int rows);
// Frees the arrays and the record and nulls the caller's pointer.
void free_table_datastruct(table_datastruct **td);

// Rewrites a voltage label in place into the line-to-line name of the
// measuring system; the buffer must take kTableMappedLabelSize bytes.
// kindId is the table's first kind identifier: a transient table keeps its
// labels.
void W2mapping(char *label, const char *kindId);

// Test hook: the allocation with this index (1 = the first array) of the
// next realloc_table_datastruct fails; 0 switches it off.
void TableRecords_FailAllocation(int index);
