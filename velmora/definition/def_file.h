// Definition files (".def"): CR LF text, a key on a line of its own, each
// value on a line of its own, quoted strings that may span lines, and an
// appendix from "[Appendix" to the end held raw. Reading and writing go
// through the definition template (referencename, "ini.def"), so a definition
// in memory always has exactly the template's keys in the template's order.
#pragma once

#include <string>
#include <vector>

// Reads a definition into buffer 0 (the opened definition) or buffer 1 (the
// default one); remote reads through the remote file layer. 0 read; -1 the
// file cannot be opened or read whole, its length differs from a non-zero
// expected length, or it passes the registry's limits (after a message);
// -2 the template cannot be opened (after its message). Nothing changes
// unless the result is 0.
int read_def(const char *path, int remote, long expected, int buffer);
// Writes the current definition through the template: mode 0 a local file,
// 1 a file through the remote file layer, 3 the block given as destination
// (40000 bytes; a written form that does not fit is refused, never cut).
// The bytes written; -1 the destination cannot be opened or written whole;
// -2 the template cannot be opened (after its message).
int write_def(const char *destination, int mode, int withAppendix);
// Appends the line (token null or a line starting with '[') or the token and
// CR LF, and grows the block so that room for the next line remains.
void write_to_newdefbuffer(char **block, int *used, int *capacity, const char *line, const char *token);

// The registry of definition files read: the first description of each path.
int regist_def(const char *path);
int Create_new_Registr_def_object(void);
void Delete_Registr_def_object(void);
// The description registered for a path ("" when none).
std::string DefFile_RegisteredDescription(const char *path);

// Set to 2 by every read.
extern int ini_defdat_flag;
// The appendix of the definition read last.
const std::string &DefAppendix(void);

// One parsing pass over a definition text: the entries' text, the offsets
// of their keys, and where the appendix begins (npos without one: a
// "[Appendix" inside a quoted string starts none). Refused (false, with the
// limit in *why) for a string value of more than 9999 characters.
struct ParsedDefinition {
  std::string text;
  std::vector<int> keys;
  size_t appendix = std::string::npos;
};
bool DefFile_Parse(const char *text, size_t length, ParsedDefinition *out, std::string *why);
// The template walk over a definition found through the lookup (the
// position of a key's first value, or null): 0, -2 when the template cannot
// be read, -1 without memory for the written form.
typedef const char *(*DefValueLookup)(const char *key, const void *context);
int DefFile_WriteThroughTemplate(DefValueLookup lookup, const void *context, std::string *out);

void DefFile_ResetForTests(void);
