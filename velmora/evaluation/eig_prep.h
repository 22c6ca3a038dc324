// The online event list (file type RTC, kind 15): the events the connected
// recorder holds right now, asked with "GETEVENTS" and read from its online
// event file "00000001.rt", sorted by kind into the evaluation's info
// buffer and the event panel's kind list; and the digital-input names of
// the last reply for the event table.
#pragma once

#include <cstdint>

struct InfoBuffer;

// One record of the online event file in the second-generation layout.
struct online_event_record {
  uint32_t begin;
  uint32_t beginFraction;  // 2^-32 s
  uint8_t kind;
  uint8_t channel;
  uint8_t unused[2];
  uint32_t end;  // 0xFFFFFFFF: still running
  uint32_t endFraction;
  uint32_t status;  // 0 for files of 24-byte records
  float value;
};
static_assert(sizeof(online_event_record) == 28, "the second-generation record is 28 bytes");

enum { kEreigDINames = 36, kEreigDINameSize = 100, kEventBanks = 3 };

// Offset from the recorder's time count to program UTC seconds, and the
// digital-input names, of the last accepted GETEVENTS reply.
extern int ereig_MeasPeriodStart;
extern char ereig_DINames[kEreigDINames][kEreigDINameSize];

// refresh 0: first build (the event panel becomes the buffer's and is
// shown); 1: the filter callback and the online refresh. 0 built; -1 the
// reply was refused or the file could not be read (nothing changed then).
int eig_prep(InfoBuffer *buffer, int refresh, int unused);

// The online event file as records (the caller frees *records); bank
// flags -1 (no digital-input banks), 4095 (bank in use) or 0. 0 read; -1
// the file cannot be opened, is read short, or holds no whole bank block;
// -2 nothing could be read.
int getereigdata(online_event_record **records, int *count, int bank1, int bank2, int bank3);

// Name n (0 to 35) of the last reply's digital inputs; "" outside.
const char *get_digitalereig_online_kanal_name(int n);

// Forgets the names and the offset.
void EigPrep_ResetForTests(void);
