#include "listing_hold.h"

#include <set>
#include <string>

#include "index_files.h"

namespace {

int holds = 0;
std::set<std::string> listed;  // index file paths listed in this hold

}  // namespace

void listing_hold(void) { holds++; }

void listing_release(void) {
  if (holds > 0 && --holds == 0) listed.clear();
}

int listing_open_index(const char *shortName, const char *extension, int (*list)(const char *, FILE **),
                       FILE **file) {
  char path[1024];
  get_index_file_name(path, sizeof path, shortName, extension);
  if (holds > 0 && listed.count(path)) {
    // Removed since (the clean-up command): listed again below.
    if ((*file = std::fopen(path, "rb")) != nullptr) return 1;
    listed.erase(path);
  }
  const int result = list(shortName, file);
  if (holds > 0 && result > 0 && *file) listed.insert(path);
  return result;
}
