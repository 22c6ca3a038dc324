// Text helpers shared by the whole PC program: splitting, trimming, searching
// and replacing with 1-based positions (0 = not found), line-break escapes,
// name characters, file extensions and the qsort comparators of the tables.
#pragma once

#include <cstddef>
#include <string>

// Cuts the text in place at every separator; *pieces gets a malloc'ed array
// of pointers into the text (the caller frees the array). Returns the count.
int Split(char *text, const char *separator, char ***pieces);
// Blanks are the space character only. Each returns the new length.
int LTrim(char *text);
int RTrim(char *text);
int Trim(char *text);
// Replaces every occurrence in place; the caller's buffer must hold the result.
int Replace(char *text, const char *search, const char *replacement);
int Instr(int start, const char *text, const char *search);
int InstrRev(const char *text, const char *search, int start);

// Direction 0: escaped line breaks ("\\n" with a blank before or after it) become
// line feeds; any other direction turns CR LF and LF into the escape.
void Convert_String(char *text, int direction);
// 0 for a character allowed in names (digit, A-Z, a-z, '_'), else 1.
int convertchar(const char *text);
// The part after the last separator; the first character never counts as one.
char *get_file_ext(char *text, char separator);

// qsort comparators, ascending.
int compare_int(const void *a, const void *b);
int compare_unsigned(const void *a, const void *b);
int compare_float(const void *a, const void *b);
int compare_double(const void *a, const void *b);
// At most six characters, case-blind; stops with 0 when either text ends.
int compare_string(const void *a, const void *b);

// Copies at most size - 1 bytes and terminates; returns the copied length.
// The bounded copy for fixed buffers whose source may be longer.
size_t CopyText(char *destination, size_t size, const char *source);

// Every occurrence replaced, for texts whose length may grow.
void ReplaceAllText(std::string *text, const std::string &search, const std::string &replacement);
