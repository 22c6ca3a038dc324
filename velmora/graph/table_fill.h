// Cells of an event-table window: every row's kind, label, begin date with
// six fraction digits, duration, value with unit and flag mark, in record
// order or in the order of the sort records, set in one call.
#pragma once

#include <cstdint>

#include "table_records.h"

// Built by the column sort: the key, then the record row it stands for.
struct alignas(8) table_sort_record {
  char key[8];
  int32_t row;
};

enum { kTableColumns = 6 };

// Fills rows 1 .. count of the table control of the window. Without sort
// records the rows follow the record and `order` stays; with them table
// row k shows sort record k (descending 1: from the last) and `order`
// becomes the rows shown. -1 and nothing changed for a record without rows
// or when memory is short.
int table(int panel, table_datastruct *td, int unused, const table_sort_record *sortRecords, int descending);

// The time of a record row in seconds from 1900, by the record's time base.
double table_row_time(const table_datastruct *td, int row);

// Test hook: allocation `index` of the next fills fails (1 = the cell
// array, 2 = its first cell); 0 switches it off.
void TableFill_FailAllocation(int index);
