// Readers of definition texts from outside: the stored description of a
// definition (rows "label@text" split by the two characters backslash and
// n) and a recorder's reply to "GETDEFNAME".
#pragma once

#include <cstddef>
#include <string>

enum { kDescriptionRowsMax = 10, kDescriptionLabelWidth = 20, kDescriptionTextWidth = 200 };

struct DescriptionRow {
  std::string label, text;
};
// At most ten rows; a row without "@" is split after its colons, a row with
// no separator at all is text cut to 20 characters. Returns the row count.
int Description_ParseStored(const char *stored, DescriptionRow *rows);
// "<status> <name> <size>": the name (cut to nameSize - 1) and the size;
// the number of fields read (2 when both were there).
int ParseDefinitionNameReply(const char *reply, char *name, size_t nameSize, int *size);
