// Developer and error outputs of the recorder link: legacy command and reply
// buffers as text and hex dump (cmd_log), built command sets (xml_log), error
// popups of the link (popup_log), and the entity-table headers that describe,
// per collection type, what the definition translator builds (coll_log).
#pragma once

#include <cstdio>

// Writes the buffer to the stream: mode 0 as text, 1 as text and hex dump,
// 2 or more as hex dump only. The standard error stream (or no stream) gets
// nothing: callers pass it to switch the log off. A length of 0 with a
// buffer means the buffer's text length.
void cmd_log(FILE *stream, const char *title, const char *buffer, int length, int mode);

// A modal message popup with that title and text.
void popup_log(const char *title, const char *text);

enum {
  kCollLogFiles = 12,      // type files open at one time
  kCollLogPathMax = 111,   // characters of a type file's path
};
// Folder of the generated headers, relative to the working directory (not created).
extern const char kCollLogDirectory[];

// One entity row of a collection type's header. A null type resets the file
// table (open files are closed as they are), an empty type finishes every
// open file with its closing lines.
void coll_log(const char *type, int entityNumber, int count, const char *typeId, int flags, const char *valueText,
              const char *comment);

struct kxp_form_node;
// Writes the tree, with its XML declaration, after a line with the title into
// a new file at path: "\n%s\n%s\n", or "XML output exceeds %d characters!"
// when it does not fit 32 MiB. The path "stderr" switches the log off:
// nothing is written and no file made (result 0). Otherwise the result of
// closing the file, -1 when it could not be created.
int xml_log(const char *path, const char *title, const kxp_form_node *tree);
