// The GPS receiver settings of a recorder as they travel: "GPS.TXT" on a
// first-generation recorder, GETGPS/SETGPS on the second generation.
#pragma once

#include <cstddef>

enum { kGpsReceiverMax = 31 };  // characters of the receiver keyword

typedef struct {
  char receiver[kGpsReceiverMax + 1];
  int pulseSlope;
  double pulseTime;  // seconds, 1.0 .. 70.0
  int tzOffset;      // seconds, -86400 .. 86400
} GpsSettings_t;

// Receiver "", slope 0, pulse time 1.0, offset 0.
void GpsSettings_Defaults(GpsSettings_t *settings);

// The keyword of a receiver list entry: the trimmed text between the first
// "(" and the next ")", or the whole trimmed entry when it has no "(".
void GpsSettings_ReceiverKeyword(const char *entry, char *keyword, size_t size);
// 9600 for "MEINBERG" and "HOPF", 19200 for every other receiver.
int GpsSettings_BaudRate(const char *receiver);

double GpsSettings_ClampPulseTime(double seconds);
int GpsSettings_ClampTzOffset(int seconds);

// "GPS.TXT" as the recorder reads it. Returns the length, or -1 when the room
// is too small.
int GpsSettings_FileText(const GpsSettings_t *settings, char *text, size_t size);
// Reads the four keys anywhere in the file's text; a missing or unreadable
// one leaves its default and makes the result -1 (settings unknown), else 0.
int GpsSettings_ReadFileText(const char *text, GpsSettings_t *settings);
// A GETGPS reply: "O" and the four values from its fourth character; -1 for
// a refusal or a reply that does not hold them.
int GpsSettings_ReadReply(const char *reply, GpsSettings_t *settings);
// "SETGPS %s %d %.1f %d %d" with the receiver's baud rate; -1 when too small.
int GpsSettings_SetCommand(const GpsSettings_t *settings, char *command, size_t size);
