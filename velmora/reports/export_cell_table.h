// The export cell table: the scratch grid the export data file is laid out in
// before it is written. Cells are addressed by row and column from 1 and
// hold texts with "@" as the in-cell separator; the finished text has one
// line per row with the cells joined by ";" after the number conversion.
#pragma once

enum {
  kCellTableStart = 0,   // row = initial row count (0: 1000), column = column count
  kCellTableStore = 1,   // text into cell (row, column)
  kCellTableFinish = 2,  // the whole grid as one malloc'ed text through *result
};

// One table at a time. 0 in every mode; a store outside the table's columns
// or rows below 1 is logged and stores nothing; a start that finds an
// unfinished table frees it first; a finish without a table gives "".
int TextInTempTabelleSchreiben(int mode, int row, int column, const char *text, char **result);
