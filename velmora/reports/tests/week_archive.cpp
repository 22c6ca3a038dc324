/*
 * Finds the recorded week's archive and unpacks it with tar into a fresh temporary folder. The
 * caller owns that folder and hands it to WeekArchive_Remove, which empties the string, so a
 * second call does nothing.
 */
#include "week_archive.h"

#include <sys/stat.h>

#include <cstdlib>

#include "shell/tests/shell_fixture.h"

namespace {
const char *const kKept = pq_joined_path(PQ_CORPUS_DIR, "/en50160_week.tar.xz");
}

std::string WeekArchive_Path(void) {
  const char *chosen = std::getenv("PQ_EN50160_WEEK_ARCHIVE");
  return chosen ? chosen : kKept;
}

bool WeekArchive_IsWholeWeek(void) { return WeekArchive_Path() == kKept; }

std::string WeekArchive_Unpack(const char *prefix) {
  struct stat st {};
  if (stat(WeekArchive_Path().c_str(), &st) != 0) return "";
  std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
  if (!mkdtemp(&pattern[0])) return "";
  const std::string unpack = "tar -xJf " + shell_quote(WeekArchive_Path()) + " -C " + shell_quote(pattern);
  if (std::system(unpack.c_str()) != 0) {
    // tar may have unpacked a part already; the folder goes before "" is returned, as the caller
    // then has no name to remove it by.
    std::system(("rm -rf " + shell_quote(pattern)).c_str());
    return "";
  }
  return pattern;
}

void WeekArchive_Remove(std::string *folder) {
  if (!folder->empty()) std::system(("rm -rf " + shell_quote(*folder)).c_str());
  folder->clear();
}
