// The one-group frame in which a record group of an emulated data file is
// rebuilt, the request sent ahead for the next group with its reply, and the
// state of one reply's binary records. Process-wide: the program reads one
// file at a time in its user-interface thread.
#pragma once

#include <cstdint>

#include "index_files.h"
#include "reconstruct_settings.h"

enum {
  kFrameDataSize = 8 * 1024 * 1024,  // bounds one record group
  kRecordReplySize = 32 * 1024 * 1024,
  kBinaryRecordSize = 24,
  kSamplesBackup = 4096,
};

struct TimeLineEntry {
  std::uint32_t seconds, nanoseconds;
};

struct ReconstructionFrame {
  char collection[11];        // of the group held, at most 10 characters
  char *data;                 // kFrameDataSize bytes
  IndexRecord key;            // the group held; all zero when none
  std::int32_t record_count;  // of the group being built
  TimeLineEntry *time_line;   // record_count entries during a rebuild
  GroupWindowRecord window;   // of the group being read
  std::int8_t *counters;      // record_count x entity count, record-major
};

extern ReconstructionFrame reconstruct;

// Forgets the group held: the data area is about to hold something else.
void reconstruct_clear_key(ReconstructionFrame *frame);

// Whose group a request asks for: a reply serves only the measurement,
// version and collection it was asked for, however alike the groups' index
// and window records are.
struct GroupOwner {
  char name[129];
  std::int32_t version;
  char collection[11];
};

struct ForwardData {
  std::int32_t next_known;  // the group after the current one is known
  std::int32_t held, held_too;
  std::int32_t request_sent;
  std::int32_t connection;
  IndexRecord next_index;
  GroupWindowRecord next_window;
  // The group after the next one, asked for as soon as the next one's reply
  // is held during a pass from group to group.
  std::int32_t after_next_known;
  IndexRecord after_next_index;
  GroupWindowRecord after_next_window;
  // What the request on the connection asks for, and the room its reply
  // needs: made when it is collected, since the held buffer may be in use
  // until then.
  GroupOwner pending_owner;
  IndexRecord pending_index;
  GroupWindowRecord pending_window;
  std::int32_t pending_capacity;
  // The current group came from the held reply: the reader goes from group
  // to group.
  std::int32_t from_held;
  // A transfer reads its files from start to end and collects what is still
  // asked for when it ends: only then does a request go out before the
  // rebuild that sends it as the next group's (a request left out longer
  // could be cut short by the recorder's send time-out).
  std::int32_t in_transfer;
  GroupOwner held_owner;
  IndexRecord held_index;
  GroupWindowRecord held_window;
  std::int32_t held_length;
  char *held_reply;
  std::int32_t held_capacity;
  // The held reply is being parsed where it arrived: its buffer and the
  // rebuild's were exchanged instead of copying the reply across.
  std::int32_t lent;
};

extern ForwardData forward_data;

// One reply's binary part: offsets, never pointers, so a buffer that the
// exchange moved or grew is followed.
struct ReplyParseState {
  char *buffer;
  std::int32_t length;
  std::int32_t capacity;
  std::int32_t records;  // offset of the first binary record
  std::int32_t cursor;   // offset of the next record
};

struct BinarySample {
  std::int32_t entity;
  double value;
  std::uint32_t seconds, nanoseconds, status;
};

struct SampleBuffer {
  BinarySample current;
};

// The binary fraction of a second the first-generation files keep.
std::uint32_t nanoseconds_to_fraction(std::uint32_t nanoseconds);
