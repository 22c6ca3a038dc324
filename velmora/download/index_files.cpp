/*
 * Makes, removes and heads the index and window files in the run's temporary folder.
 * get_index_file_name gives the path that creating and deleting share; a created file starts with
 * blank header room, which update_index_file_header fills later. The header needs two exchanges
 * with the recorder, version and clock, each with a fallback when the answer is unusable.
 * Creating, deleting and updating a file each call index_cache_forget before touching it.
 */
#include "index_files.h"

#include <cstring>
#include <ctime>
#include <string>

#include "commands/cv1_active_measurement.h"
#include "commands/cv1_device_commands.h"
#include "index_cache.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_emulation.h"
#include "link/pq_tmpfile.h"
#include "shell/profiler.h"

namespace {

enum { kVersionAnswer = 255 };

// The version answer of the recorder the mailbox talks to.
bool recorder_version(char *date) {
  // The version request goes to slot 6's recorder; outside an open version
  // file that is the mailbox's.
  char saved[sizeof emul_tab[6].host];
  // The slot's host is lent out for the request and put back before the answer is judged, so
  // success and failure both leave slot 6 as it was.
  std::memcpy(saved, emul_tab[6].host, sizeof saved);
  if (!emul_tab[6].open) std::memcpy(emul_tab[6].host, emul_tab[1].host, sizeof saved);
  char answer[kVersionAnswer + 1] = "";
  int length = 0;
  int failed = cv1_get_versionc_info(answer, &length);
  std::memcpy(emul_tab[6].host, saved, sizeof saved);
  // A usable answer is the letter O and at least 8 date characters, hence 9. On false, date keeps
  // what the caller put there; no zero is added.
  if (failed || length < 9 || answer[0] != 'O') return false;
  std::memcpy(date, answer + 1, 8);
  return true;
}

void write_date_text(IndexFileHeader *header, int year, int month, int day, int fourth, int hour, int minute,
                     int second) {
  char text[64];
  int n = std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d", year, month, day, fourth, hour, minute, second);
  std::memset(header->date_text, ' ', sizeof header->date_text);
  // Cut to 24 characters so the zero stays inside the 25-byte field. "2005 2 4 0 13 5 9" has 17
  // characters: the zero goes to index 17 and seven blanks follow.
  if (n >= static_cast<int>(sizeof header->date_text)) n = sizeof header->date_text - 1;
  std::memcpy(header->date_text, text, static_cast<size_t>(n));
  header->date_text[n] = '\0';
}

}  // namespace

const char *index_temporary_directory(void) {
  // The folder name is empty until a temporary file has been made; if it is still empty after
  // that, the current directory serves.
  if (!PQtmpDirectory()[0]) {
    // The folder is made with the first temporary file.
    if (FILE *probe = PQtmpfile("cap_dir")) std::fclose(probe);
  }
  return PQtmpDirectory()[0] ? PQtmpDirectory() : ".";
}

void get_index_file_name(char *path, int size, const char *shortName, const char *extension) {
  // Only the name is lower-cased: the folder is the file system's own.
  char name[256];
  std::snprintf(name, sizeof name, "%s.%s", shortName, extension);
  string_to_lower_case(name);
  std::snprintf(path, static_cast<size_t>(size), "%s/%s", index_temporary_directory(), name);
}

int create_index_file(FILE **file, char *path, int size, const char *shortName, const char *extension) {
  profiler_event_begin("create_index_file");
  get_index_file_name(path, size, shortName, extension);
  index_cache_forget();
  std::remove(path);
  *file = std::fopen(path, "w+b");
  int ok = 0;
  if (*file) {
    static const char zeros[kIndexHeaderLength] = {};
    ok = std::fwrite(zeros, 1, sizeof zeros, *file) == sizeof zeros;
    // On a short write the file is closed, removed and nulled, so a caller gets either full header
    // room or no file.
    if (!ok) {
      std::fclose(*file);
      *file = nullptr;
      std::remove(path);
    }
  }
  profiler_event_end("create_index_file");
  return ok;
}

void delete_index_file(const char *shortName, const char *extension) {
  profiler_event_begin("delete_index_file");
  char path[512];
  get_index_file_name(path, sizeof path, shortName, extension);
  index_cache_forget();
  std::remove(path);
  profiler_event_end("delete_index_file");
}

void update_index_file_header(FILE **file, std::uint32_t earliestBegin) {
  if (!file || !*file) return;
  index_cache_forget();
  profiler_event_begin("update_index_file_header");
  IndexFileHeader header;
  cv1_retrieve_index_file_header(&header, earliestBegin);
  std::fflush(*file);
  std::fseek(*file, 0, SEEK_SET);
  std::fwrite(&header, 1, sizeof header, *file);
  std::fflush(*file);
  std::fseek(*file, 0, SEEK_SET);
  profiler_event_end("update_index_file_header");
}

int cv1_retrieve_index_file_header(IndexFileHeader *header, std::uint32_t earliestBegin) {
  std::memset(header, 0, sizeof *header);
  // Stays in the header when the version request fails.
  char date[9] = "20050204";
  recorder_version(date);
  std::memcpy(header->version, "VERSION ", 8);
  std::memcpy(header->version + 8, date, 8);
  header->length = kIndexHeaderLength;
  header->blank1 = ' ';
  header->measure_version = ActiveDefName.measureVersion ? static_cast<std::int32_t>(ActiveDefName.measureVersion) : 1;
  header->blank2 = ' ';
  char line[] = "GETTIME";
  int count = static_cast<int>(sizeof line - 1);
  // Emptied first so that an older answer cannot pass for the clock's.
  reply[0] = '\0';
  reply_size = 0;
  cv1_get_time(line, &count);
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  long long utc = 0;
  // Starred fields are matched but not counted, so 7 means three date numbers, three time numbers
  // and the UTC seconds. "O 4.2.2005 13:5:9,0", a second line of the same form without the O, and
  // "1107518709" give the date text "2005 2 4 0 13 5 9" and reference 1107518709.
  if (reply[0] == 'O' &&
      std::sscanf(reply, "%*s %d.%d.%d %d:%d:%d,%*d\r\n%*d.%*d.%*d %*d:%*d:%*d,%*d\r\n%lld", &day, &month, &year,
                  &hour, &minute, &second, &utc) == 7) {
    header->reference = static_cast<std::uint32_t>(utc);
    write_date_text(header, year, month, day, 0, hour, minute, second);
  } else {
    // The PC's own zone stands in for the recorder's.
    std::time_t t = static_cast<std::time_t>(earliestBegin);
    std::tm local{};
    localtime_r(&t, &local);
    header->reference = earliestBegin;
    write_date_text(header, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_yday, local.tm_hour,
                    local.tm_min, local.tm_sec);
  }
  reply_size = 0;  // the clock's answer is not the mailbox's
  return 1;
}
