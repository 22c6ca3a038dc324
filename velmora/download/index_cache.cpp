#include "index_cache.h"

#include <cstdio>
#include <map>
#include <string>

#include "commands/cv1_active_measurement.h"

namespace {

int holds = 0;
// Per index file path: its records and those of its window file.
std::map<std::string, CollectionIndex> kept;
CollectionIndex fresh;

// The whole records after the 55-byte header; none when the header is short.
template <class Record>
bool read_records(const char *path, std::vector<Record> *records) {
  records->clear();
  FILE *file = std::fopen(path, "rb");
  if (!file) return false;
  char header[kIndexHeaderLength];
  if (std::fread(header, 1, sizeof header, file) == sizeof header) {
    // One read for the lot: the files are small (28 bytes a group).
    Record chunk[256];
    size_t got;
    while ((got = std::fread(chunk, sizeof(Record), 256, file)) > 0) records->insert(records->end(), chunk, chunk + got);
  }
  std::fclose(file);
  return true;
}

bool read_collection(const ReconstructSettings *settings, const char *indexPath, CollectionIndex *into) {
  char windowPath[1024];
  get_index_file_name(windowPath, sizeof windowPath, ActiveDefName.shortName, settings->window_ext);
  if (!read_records(indexPath, &into->index)) return false;
  read_records(windowPath, &into->window);  // a missing window file fails the lookup, not the read
  return true;
}

}  // namespace

void index_cache_hold(void) { holds++; }

void index_cache_release(void) {
  if (holds > 0 && --holds == 0) kept.clear();
}

void index_cache_forget(void) { kept.clear(); }

bool index_cache_collection(const ReconstructSettings *settings, const CollectionIndex **records) {
  char indexPath[1024];
  get_index_file_name(indexPath, sizeof indexPath, ActiveDefName.shortName, settings->index_ext);
  if (holds == 0) {
    if (!read_collection(settings, indexPath, &fresh)) return false;
    *records = &fresh;
    return true;
  }
  auto found = kept.find(indexPath);
  if (found == kept.end()) {
    CollectionIndex read;
    if (!read_collection(settings, indexPath, &read)) return false;
    found = kept.emplace(indexPath, std::move(read)).first;
  }
  *records = &found->second;
  return true;
}
