// The loaded type configuration table and its key lookups, apart from the
// file access so that the reader can be fuzzed on its own.
#pragma once

// Takes a malloc'ed NUL-terminated text (the file in text mode) and splits it
// in place into lines; the previous table is released.
void TypeConfig_Adopt(char *text);
