// Readers of what a recorder answers the connection dialogs, each field
// scanned with the width of its buffer.
#pragma once

// The words of a GETVLMTYPE reply after its status ("OK "): with three words
// the recorder's name, its type and its serial number; with fewer the first
// word is the serial number and the name stays empty.
struct RecorderTypeWords {
  char name[21];
  char type[50];
  char serial[16];
};
void ConnectReply_NetworkType(const char *reply, RecorderTypeWords *out);
// A serial or modem link's GETVLMTYPE reply: serial number and type.
void ConnectReply_SerialType(const char *reply, RecorderTypeWords *out);
// The first word of the recorder's name reply on a serial line or modem
// (at most 9 characters).
void ConnectReply_LinkName(const char *answer, char name[10]);
// The rate at the start of a GETBAUD reply (0 when there is no number).
int ConnectReply_BaudRate(const char *reply);
// The version number in the first 8 bytes of a drive's version file.
long ConnectReply_VersionHead(const char *bytes, int length);
