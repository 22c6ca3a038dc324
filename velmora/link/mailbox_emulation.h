// The file commands of a first-generation recorder, answered in process for
// a second-generation one. The file handle is the kind of file (1 to 40),
// sorted by name and mode at the open; the mailbox is kind 1 (done.txt
// written with a command, which runs through the second-level commands) and
// kind 2 (done.txt read for the answer); 3 to 5 and 7 to 9 are the
// definition and password files, 6 the version file, 13 to 18 the alarm, GPS
// and network settings, 10 to 12 the online files, 19 to 40 the index and
// data files of the recorded collections (see EmulKindOps). Kinds whose
// operations are not installed open as no kind ("N").
#pragma once

#include <cstdint>
#include <cstdio>

enum { kEmulKinds = 40, kEmulTextMax = 19 };

struct EmulSlot {
  char name[kEmulTextMax + 1];  // base name, lower case; empty: free
  char host[kEmulTextMax + 1];  // recorder address, in the path's case
  FILE *file;
  int open;
  std::int32_t position;
  std::int32_t length;
};

// Indexed by kind; slot 0 is never used. The host of slot 1 is the recorder
// of every command the mailbox runs, and stays after the close.
extern EmulSlot emul_tab[kEmulKinds + 1];

int cv1_f_open(char *buffer, int *length);
int cv1_f_close(char *buffer, int *length);
int cv1_f_seek(char *buffer, int *length);
int cv1_f_tell(char *buffer, int *length);
int cv1_f_read(char *buffer, int *length);
int cv1_f_write(char *buffer, int *length);
// The mailbox's rename of done.txt to do.txt: the command already ran.
int cv1_rename(char *buffer, int *length);
// DIR (a mailbox command): a second-generation recorder lists no folders.
int cv1_dir(char *text, int *length);

void string_to_lower_case(char *text);

// The local stand-ins of the definition and password files are made by the
// command translators above this layer; they install how a kind opens its
// local file (with the base name; 1 when open) and closes it. A kind
// without its operations opens as no kind. A kind answered by the recorder
// instead (the version file) installs its read: the answer ("O" and the
// data) written into buffer, *length its length, at most count data bytes;
// non-zero fails the read at once. The index files of the collections open
// their local file the same way; their virtual data files give their length
// at the open and fill a read of count bytes from a position (1 when done).
struct EmulKindOps {
  int (*open)(const char *baseName, FILE **file, const char *mode);
  int (*close)(FILE **file);
  int (*read)(char *buffer, int *length, int count);
  int (*length)(const char *baseName);
  int (*records)(char *destination, int position, int count);
};
void MailboxEmulation_SetKindOps(int kind, EmulKindOps ops);

// The online stream kinds (10, 12) build their local file in passes, each
// open appending what the recorder has: the pass gets the kind's slot (its
// name and host set at the first open) and the recorder of the path, and
// answers the open itself; its result is the open's.
typedef int (*EmulStreamPass)(EmulSlot *slot, int kind, const char *host, char *buffer, int *length);
void MailboxEmulation_SetStreamPass(int kind, EmulStreamPass pass);
