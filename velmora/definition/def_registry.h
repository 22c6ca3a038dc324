// The definition registry: the measurement definition held in memory as a
// text of entries (the key and a newline, then each value and a newline;
// numbers kept as written, strings on one line with backslash-n for their
// line breaks) with a table of pointers to the keys. Buffer 0 holds the
// opened definition, buffer 1 the default one of the program type; the
// accessors read the current table, the put functions always edit buffer 0.
#pragma once

#include <cstdint>

enum {
  kDefDataBufferSize = 100000,
  kDefVarListSlots = 500,  // 499 keys and the null slot that ends the table
  kDefTokenMax = 250,
  kDefValueTextMax = 10000,
};

// Accessors: 0 all read, 1 a value missing or not a number (those before it
// stored, the rest untouched), 2 key missing (array untouched).
int get_int(const char *key, int count, int *values);
int get_uint(const char *key, int count, std::uint32_t *values);
int get_float(const char *key, int count, float *values);
// The first value line, at most size - 1 characters; 2 and "" when missing.
int get_string(const char *key, int unused, char *buffer, int size);

enum { kPutRefused = 3 };
// Replaces the first n value lines of the key's entry in buffer 0 by the
// value text (each value followed by a newline): 0 replaced, 2 key missing,
// 3 refused (the text would pass the buffer, the value text reaches 10000
// bytes, or n exceeds the entry's values); nothing changes unless 0.
int PutDefData(const char *key, int n, const char *valueText);
int put_int(const char *key, int n, const int *values);
int put_uint(const char *key, int n, const std::uint32_t *values);
int put_float(const char *key, int n, const float *values);
// Double quotes of the text become apostrophes, in the caller's text too.
int put_string(const char *key, int n, char *text);

// 0 the opened definition's table becomes current, 1 the default one's.
void SetDefDataCurrentBuffer(int which);
int DefData_CurrentBuffer(void);

int apply_flagging(void);
int use_flagged_data(void);
int isdigitpm(int character);
// One line of a text in memory (the end position is inclusive: callers pass
// the text's NUL); at most max characters, and the newline that ends them,
// which the line keeps (so the line array holds max + 2 bytes). NULL when
// nothing was read.
char *bgets(char *line, int max, char **position, const char *end);
// The same without the newline, the line ended at its first CR or LF.
char *bgetsNOCRLF(char *line, int max, char **position, const char *end);

// The measuring-system code of the opened definition ("Messystem", 0 to 4).
extern int messystemflag;

// Replaces a buffer's text and table by a parsed definition (the key
// offsets into the text) and makes it current; false when it does not fit
// (nothing changes then).
bool DefData_Install(int buffer, const char *text, const int *keyOffsets, int keyCount);
// The current table's entry: the position of its first value, or null.
const char *DefData_FindValues(const char *key);
// Buffer text, for tests and the writer.
const char *DefData_Text(int buffer);
void DefData_ResetForTests(void);
