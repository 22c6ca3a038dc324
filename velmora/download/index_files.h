// The first-generation index file of a collection and its companion window
// file, in the run's temporary folder: the index file (55-byte header, then
// one 28-byte record per record group) is what the legacy readers open; the
// window file keeps, per group, the time window from which its samples are
// asked. The same header opens every emulated data file.
#pragma once

#include <cstdint>
#include <cstdio>

#pragma pack(push, 1)
struct IndexFileHeader {
  std::uint32_t length;  // 55
  char version[16];      // "VERSION yyyymmdd", no terminating zero
  char blank1;
  std::int32_t measure_version;
  char blank2;
  char date_text[25];      // "%d %d %d %d %d %d %d", a zero, blanks
  std::uint32_t reference;  // seconds since 1970 UTC
};

struct IndexRecord {
  std::uint32_t group;  // the recorder's reserved word of the record
  std::uint32_t begin_seconds, begin_fraction;
  std::uint32_t end_seconds, end_fraction;
  std::uint32_t data_offset, group_length;
};

struct GroupWindowRecord {
  std::uint32_t group;
  std::uint32_t listed_seconds, listed_nanoseconds;
  std::uint32_t request_seconds, request_nanoseconds;
  std::uint32_t end_seconds, end_nanoseconds;
};

// One accepted record of the recorder's list, in nanoseconds; the same bytes
// as IndexRecord once the fractions are converted.
struct RecordListEntry {
  std::uint32_t group;
  std::uint32_t begin_seconds, begin_nanoseconds;
  std::uint32_t end_seconds, end_nanoseconds;
  std::uint32_t data_offset, group_length;
};
#pragma pack(pop)

static_assert(sizeof(IndexFileHeader) == 55, "the index header is 55 bytes");
static_assert(sizeof(IndexRecord) == 28 && sizeof(GroupWindowRecord) == 28 && sizeof(RecordListEntry) == 28,
              "index, window and list records are 28 bytes");

enum { kIndexHeaderLength = 55 };

// The run's temporary folder (made at the first call).
const char *index_temporary_directory(void);
// "<temporary folder>/<short name>.<extension>", the name lower-cased.
void get_index_file_name(char *path, int size, const char *shortName, const char *extension);
// Creates the file ("w+b", any old one removed first) and writes 55 zero
// bytes, leaving it open after them. 1 when done.
int create_index_file(FILE **file, char *path, int size, const char *shortName, const char *extension);
void delete_index_file(const char *shortName, const char *extension);
// Writes the filled header at offset 0 and leaves the file there; nothing
// without a file.
void update_index_file_header(FILE **file, std::uint32_t earliestBegin);
// Fills the header from the recorder's version and clock, or from the
// earliest begin when the clock cannot be read. Always 1.
int cv1_retrieve_index_file_header(IndexFileHeader *header, std::uint32_t earliestBegin);
