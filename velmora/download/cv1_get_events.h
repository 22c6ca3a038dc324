// The event list of the first-generation event evaluation, answered for a
// second-generation recorder: GETEVENTS (the recorder's time and the active
// measurement's system and short-interruption limit) and the online event
// file "00000001.rt" (the recorder's current events, one 28-byte record
// each), and the development command GETEVENTMSG.
#pragma once

#include <cstdint>
#include <cstdio>

#include "event_records.h"

#pragma pack(push, 1)
struct OnlineEventRecord {
  std::uint32_t begin_seconds, begin_fraction;
  std::uint8_t kind, phase;
  std::uint8_t unused[2];
  std::uint32_t end_seconds, end_fraction;
  std::uint32_t flags;
  float value;
};
#pragma pack(pop)
static_assert(sizeof(OnlineEventRecord) == 28, "an online event record is 28 bytes");

enum { kEventListReplySize = 32 * 1024 * 1024, kEventMessageBufferSize = 1000000 };

int cv1_get_events(char *text, int *length);
// FOPEN of kind 11: 1 with the filled temporary file rewound in *file.
int cv1_open_online_events_file(FILE **file, const char *mode);
// Sends get_event_list; the answer's length (its text in *buffer), 0 on failure.
int retrieve_online_events(char **buffer, int size);
int process_online_events(FILE *file, const char *answer, int length);
// Only complete events with a number other than 0 and -1 enter the list.
void parse_all_online_events(EventRecordList *list, const char *answer, int length);

// GETEVENTMSG: "O" and the 76-byte event message of the answer of
// "tcpip/xml/read_data.xml" sent to the program ini's "PROGRAM"/"EventMsgHost";
// "N" without that host or on any failure.
int cv1_get_event_msg(char *text, int *length);
