/*
 * Opens named temporary files in a folder of its own. run_directory creates it on first use and
 * keeps its path in g_directory. PQtmpCleanup, registered once with atexit, deletes it and clears
 * the path, so a later PQtmpfile starts a new folder.
 */
#include "pq_tmpfile.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "cvi_utility.h"
#include "shell/vlm695.h"

namespace {

bool g_cleanupRegistered = false;
std::string g_directory;

// The folder of this run, made on first use.
bool run_directory() {
  if (!g_directory.empty()) return true;
  char base[kIniValueMax + 1];
  ReadAppIniFile("EXPORT", "TempPath", base, "", 0);
  if (!*base && GetProjectDir(base) < 0) return false;
  char pattern[MAX_PATHNAME_LEN];
  if (MakePathname(base, "velmora_tmp_XXXXXX", pattern) < 0) return false;
  for (char *p = pattern; *p; p++)
    if (*p == '\\') *p = '/';
  // mkdtemp overwrites the six X in place to make the name unique, so pattern holds the real path
  // only afterwards.
  if (!mkdtemp(pattern)) return false;
  g_directory = pattern;
  return true;
}

}  // namespace

FILE *PQtmpfile(const char *name) {
  if (!g_cleanupRegistered) {
    g_cleanupRegistered = true;
    std::atexit(PQtmpCleanup);
  }
  if (!name || !*name || std::strchr(name, '/') || std::strchr(name, '\\') || !run_directory()) return nullptr;
  std::string path = g_directory + "/" + name + ".tmp";
  return std::fopen(path.c_str(), "wb+");
}

void PQtmpCleanup(void) {
  if (g_directory.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(g_directory, ec);
  g_directory.clear();
}

const char *PQtmpDirectory(void) { return g_directory.c_str(); }
