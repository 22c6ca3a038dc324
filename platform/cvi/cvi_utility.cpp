// Utility library over POSIX. Windows-style wildcards match case-blind, and
// "*.*" matches every name as it does there.
#include "cvi_utility.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cvi_ini_doc.h"
#include "cvi_model.h"

using cvi::native_path;

namespace {
// Empty means not set; GetProjectDir then falls back to the folder of the running executable.
std::string g_projectDir;
RunStateChangeCallbackPtr g_runState = nullptr;
void *g_runStateData = nullptr;

// The one directory search of the process. GetFirstFile fills it with bare names and GetNextFile
// walks through them, so starting a second search ends the first.
struct Search {
  std::vector<std::string> names;
  size_t next = 0;
} g_search;

// The test is >= because the terminating zero needs a byte too: 10 characters need a room of 11.
// On failure the buffer is left untouched.
int copy_out(char *out, const std::string &s, size_t room = MAX_PATHNAME_LEN) {
  if (s.size() >= room) return UTIL_BAD_PATH;
  std::memcpy(out, s.c_str(), s.size() + 1);
  return 0;
}

// "a/b.txt" gives "a" and "b.txt", "/b.txt" gives "/" and "b.txt", and "b.txt" gives "." and
// "b.txt". The folder is thus never empty and can go straight to opendir.
void split_dir(const std::string &path, std::string *dir, std::string *name) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    dir->assign(1, '.');
    *name = path;
  } else {
    *dir = path.substr(0, slash == 0 ? 1 : slash);
    *name = path.substr(slash + 1);
  }
}

bool has_wildcard(const std::string &s) { return s.find_first_of("*?") != std::string::npos; }

// As a glob, "*.*" would demand a dot and miss a name such as "README", hence the exchange.
// FNM_PERIOD keeps a leading dot from matching a wildcard, so "*" passes over hidden files when
// copying or deleting.
bool matches(const std::string &pattern, const std::string &name) {
  std::string p = pattern == "*.*" ? "*" : pattern;
  return fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

// Reads errno, so it must be called before any other library call can change it.
int errno_code() {
  switch (errno) {
    case ENOENT: case ENOTDIR: return UTIL_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: return UTIL_ACCESS_DENIED;
    case EEXIST: return UTIL_EXISTS;
    case ENOMEM: return UTIL_OUT_OF_MEMORY;
    default: return UTIL_IO_ERROR;
  }
}

// Regular files that match a pattern (wildcards in the name part only).
int expand(const std::string &pattern, std::vector<std::string> *paths) {
  std::string dir, name;
  split_dir(pattern, &dir, &name);
  if (!has_wildcard(name)) {
    struct stat st;
    // stat follows links, so a link to a regular file counts as one; a folder does not.
    if (stat(pattern.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return UTIL_NOT_FOUND;
    paths->push_back(pattern);
    return 0;
  }
  DIR *d = opendir(dir.c_str());
  if (!d) return UTIL_NOT_FOUND;
  while (struct dirent *e = readdir(d)) {
    std::string full = dir + "/" + e->d_name;
    struct stat st;
    if (matches(name, e->d_name) && stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) paths->push_back(full);
  }
  closedir(d);
  return paths->empty() ? UTIL_NOT_FOUND : 0;
}

int copy_one(const std::string &from, const std::string &to) {
  FILE *in = std::fopen(from.c_str(), "rb");
  if (!in) return errno_code();
  FILE *out = std::fopen(to.c_str(), "wb");
  if (!out) {
    // Taken before fclose, which may set errno itself.
    int rc = errno_code();
    std::fclose(in);
    return rc;
  }
  char buf[65536];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
    if (std::fwrite(buf, 1, n, out) != n) ok = false;
  // fread returns 0 both at the end of the file and on a read error; only ferror tells them apart.
  ok = !std::ferror(in) && ok;
  std::fclose(in);
  // Buffered data may reach the disk only here, so a full disk can first show up in this result.
  // fclose stands before && so that it runs even when an earlier step failed.
  ok = std::fclose(out) == 0 && ok;
  return ok ? 0 : UTIL_IO_ERROR;
}
}  // namespace

// A null directory clears the setting and brings back the executable's folder.
void cvi_set_project_dir(const char *directory) { g_projectDir = directory ? native_path(directory) : ""; }

int GetProjectDir(char *directory) {
  std::string dir = g_projectDir;
  if (dir.empty()) {
    char exe[4096];
    // readlink adds no terminating zero, so one byte of the buffer is kept back for it.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return UTIL_NOT_FOUND;
    exe[n] = '\0';
    std::string name;
    split_dir(exe, &dir, &name);
  }
  return copy_out(directory, dir);
}

int GetFullPathFromProject(const char *fileName, char *fullPath) {
  char dir[MAX_PATHNAME_LEN];
  int rc = GetProjectDir(dir);
  if (rc < 0) return rc;
  return MakePathname(dir, fileName, fullPath);
}

// Both inputs are copied before the output is written, so pathName may be the same buffer as
// either of them. An empty or null directory gives the file name alone, with no slash in front.
int MakePathname(const char *directory, const char *fileName, char *pathName) {
  std::string dir = directory ? directory : "";
  std::string file = fileName ? fileName : "";
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  return copy_out(pathName, dir + file);
}

// "C:\data\a.txt" gives "C:", "\data\" and "a.txt". The folder keeps its last separator, so the
// three parts joined again give the path. Each output may be null.
int SplitPath(const char *path, char *driveName, char *directory, char *fileName) {
  std::string p = path ? path : "";
  std::string drive;
  // The cast matters: isalpha is undefined for a negative char, which a non-ASCII byte can be.
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    drive = p.substr(0, 2);
    p = p.substr(2);
  }
  size_t slash = p.find_last_of("/\\");
  std::string dir = slash == std::string::npos ? "" : p.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
  if (driveName) copy_out(driveName, drive, MAX_DRIVENAME_LEN);
  if (directory && copy_out(directory, dir, MAX_DIRNAME_LEN) < 0) return UTIL_BAD_PATH;
  if (fileName && copy_out(fileName, file, MAX_FILENAME_LEN) < 0) return UTIL_BAD_PATH;
  return 0;
}

// A folder that already exists counts as success, but a file of that name does not. mkdir creates
// only the last part of the path, so a missing parent gives UTIL_NOT_FOUND.
static int MakeDir_impl(const char *directory) {
  std::string d = native_path(directory);
  if (mkdir(d.c_str(), 0777) == 0) return 0;
  struct stat st;
  if (errno == EEXIST && stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return errno_code();
}

static int SetDir_impl(const char *directory) { return chdir(native_path(directory).c_str()) == 0 ? 0 : errno_code(); }

int GetDir(char *directory) {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return errno_code();
  return copy_out(directory, buf);
}

int SetDrive(int) { return 0; }  // one file tree, no drives

int GetDrive(int *currentDrive, int *numberOfDrives) {
  if (currentDrive) *currentDrive = 2;  // "C:"
  if (numberOfDrives) *numberOfDrives = 1;
  return 0;
}

// The return value carries the kind as well: 1 for a folder, 0 for anything else that exists, and
// UTIL_NOT_FOUND when stat fails.
int GetFileAttrs(const char *file, int *readOnly, int *system, int *hidden, int *archive) {
  std::string p = native_path(file);
  struct stat st;
  if (stat(p.c_str(), &st) != 0) return UTIL_NOT_FOUND;
  std::string dir, name;
  split_dir(p, &dir, &name);
  // Asks whether this process may write the file, rather than looking at one permission bit.
  if (readOnly) *readOnly = access(p.c_str(), W_OK) != 0 ? 1 : 0;
  if (system) *system = 0;
  if (hidden) *hidden = !name.empty() && name[0] == '.' ? 1 : 0;
  if (archive) *archive = S_ISREG(st.st_mode) ? 1 : 0;
  return S_ISDIR(st.st_mode) ? 1 : 0;
}

int GetFileSize(const char *file, long *size) {
  struct stat st;
  if (stat(native_path(file).c_str(), &st) != 0) return UTIL_NOT_FOUND;
  *size = static_cast<long>(st.st_size);
  return 0;
}

// Answers a yes/no question: 1 for a regular file, 0 otherwise, with the size set to 0. A folder
// counts as absent here, while GetFileSize accepts it.
int GetFileInfo(const char *file, long *size) {
  struct stat st;
  if (stat(native_path(file).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (size) *size = 0;
    return 0;
  }
  if (size) *size = static_cast<long>(st.st_size);
  return 1;
}

int GetFirstFile(const char *searchPath, int normal, int readOnly, int system, int hidden, int archive, int directory,
                 char *fileName) {
  (void)system;  // no file here carries the system attribute
  // Cleared first, so that after a failed open GetNextFile finds nothing instead of going on with
  // the previous search.
  g_search = Search();
  std::string dir, pattern;
  split_dir(native_path(searchPath), &dir, &pattern);
  DIR *d = opendir(dir.c_str());
  if (!d) return UTIL_NOT_FOUND;
  while (struct dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // Without FNM_PERIOD, unlike matches(), so that hidden names get through and the hidden flag
    // decides about them below.
    if (fnmatch(pattern == "*.*" ? "*" : pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    std::string full = dir + "/" + name;
    struct stat st;
    if (stat(full.c_str(), &st) != 0) continue;
    bool isHidden = name[0] == '.';
    bool isDir = S_ISDIR(st.st_mode);
    bool isReadOnly = access(full.c_str(), W_OK) != 0;
    bool take;
    // The first case that fits decides. A hidden folder needs both the hidden and the directory
    // flag, while its being read-only is not asked about.
    if (isHidden && !hidden) take = false;
    else if (isDir) take = directory != 0;
    else if (isReadOnly) take = readOnly != 0;
    else take = normal || archive;  // every plain file counts as archived
    if (take) g_search.names.push_back(name);
  }
  closedir(d);
  // readdir promises no order. This is byte order, so "B" comes before "a".
  std::sort(g_search.names.begin(), g_search.names.end());
  return GetNextFile(fileName);
}

int GetNextFile(char *fileName) {
  if (g_search.next >= g_search.names.size()) return UTIL_NOT_FOUND;
  // The position moves on even when the name does not fit, so the next call continues with the
  // following file instead of failing on the same one again.
  return copy_out(fileName, g_search.names[g_search.next++], MAX_FILENAME_LEN);
}

static int CopyFile_impl(const char *source, const char *target) {
  std::string src = native_path(source), dst = native_path(target);
  std::vector<std::string> paths;
  int rc = expand(src, &paths);
  if (rc < 0) return rc;
  struct stat st;
  bool toDir = stat(dst.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  // Several sources need a folder as target; copied to one file name, each would overwrite the one
  // before.
  if (paths.size() > 1 && !toDir) return UTIL_BAD_PATH;
  for (const auto &p : paths) {
    std::string d, name;
    split_dir(p, &d, &name);
    // The first failure ends the run; files copied before it stay in place.
    rc = copy_one(p, toDir ? dst + "/" + name : dst);
    if (rc < 0) return rc;
  }
  return 0;
}

// The full list is made before the first removal, so the folder does not change while it is being
// read. Folders are never in the list, as expand() takes regular files only.
static int DeleteFile_impl(const char *pattern) {
  std::vector<std::string> paths;
  int rc = expand(native_path(pattern), &paths);
  if (rc < 0) return rc;
  for (const auto &p : paths)
    if (std::remove(p.c_str()) != 0) return errno_code();
  return 0;
}

static int RenameFile_impl(const char *existing, const char *newName) {
  std::string from = native_path(existing), to = native_path(newName);
  std::string fromDir, fromName, toDir, toName;
  split_dir(from, &fromDir, &fromName);
  split_dir(to, &toDir, &toName);
  struct stat st;
  if (!has_wildcard(fromName)) {
    if (stat(from.c_str(), &st) != 0) return UTIL_NOT_FOUND;
    // This test is needed because POSIX rename replaces an existing target without a word.
    if (stat(to.c_str(), &st) == 0) return UTIL_EXISTS;  // never replaces a file silently
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno_code();
  }
  // "*.ext1" -> "*.ext2": the stem is kept, the extension exchanged.
  if (fromName.rfind("*.", 0) != 0 || toName.rfind("*.", 0) != 0 || has_wildcard(fromName.substr(2)) ||
      has_wildcard(toName.substr(2)))
    return UTIL_BAD_PATH;
  std::vector<std::string> paths;
  int rc = expand(from, &paths);
  if (rc < 0) return rc;
  std::string newExt = toName.substr(1);
  // One code for the whole batch: 0 if every file moved, otherwise that of the last failure.
  int result = 0;
  for (const auto &p : paths) {
    std::string d, name;
    split_dir(p, &d, &name);
    // With "*.txt" to "*.bak", fromName.size() - 1 is 4, the length of ".txt". "a.txt" keeps 5 - 4
    // = 1 character, "a", and ".bak" is added. Cutting by length also works when the match
    // differed in case.
    std::string stem = name.substr(0, name.size() - (fromName.size() - 1));
    std::string target = toDir + "/" + stem + newExt;
    // A file whose new name is taken stays as it is; the others still move.
    if (stat(target.c_str(), &st) == 0) result = UTIL_EXISTS;
    else if (std::rename(p.c_str(), target.c_str()) != 0) result = errno_code();
  }
  return result;
}

// The file operations log what failed; their codes go back unchanged.
static int logged(int rc, const char *what, const char *a, const char *b = nullptr) {
  // Without a second name the three extra pieces become empty strings, so one format serves both
  // the one-name and the two-name operations.
  if (rc < 0) cvi::log_line("%s \"%s\"%s%s%s failed (%d)", what, a ? a : "", b ? " to \"" : "", b ? b : "", b ? "\"" : "", rc);
  return rc;
}

int CopyFile(const char *source, const char *target) { return logged(CopyFile_impl(source, target), "copy", source, target); }
int DeleteFile(const char *pattern) {
  int rc = DeleteFile_impl(pattern);
  return rc == UTIL_NOT_FOUND ? rc : logged(rc, "delete", pattern);  // nothing to delete is no failure
}
int RenameFile(const char *existing, const char *newName) {
  return logged(RenameFile_impl(existing, newName), "rename", existing, newName);
}
int MakeDir(const char *directory) { return logged(MakeDir_impl(directory), "make folder", directory); }
int SetDir(const char *directory) { return logged(SetDir_impl(directory), "change to folder", directory); }

// A caller's buffer must hold MAX_PATHNAME_LEN bytes. With null the result is in a static buffer,
// which the next such call overwrites. Null comes back when no free name was found.
char *cvi_tmpnam(char *buffer) {
  static unsigned counter = 0;
  static char own[MAX_PATHNAME_LEN];
  char *out = buffer ? buffer : own;
  const char *dir = std::getenv("TMPDIR");
  if (!dir || !*dir) dir = "/tmp";
  for (int tries = 0; tries < 10000; tries++) {
    // Process 1234567 with counter 0 gives "pq345670000.tmp". The counter keeps its value between
    // calls, so successive calls try different names.
    std::snprintf(out, MAX_PATHNAME_LEN, "%s/pq%05d%04u.tmp", dir, static_cast<int>(getpid() % 100000),
                  counter++ % 10000);
    struct stat st;
    if (stat(out, &st) != 0) return out;
  }
  return nullptr;
}

int CVIDynamicMemoryInfo(const char *, int *totalBlocks, int *totalBytes, int) {
  // glibc's figures, summed over its arenas. Bytes in use: the arenas'
  // chunks (uordblks) plus the chunks mapped on their own (hblkhd), where
  // every large allocation lands. Blocks: glibc keeps no count of the
  // arenas' chunks in use (ordblks counts the free ones), so only the
  // mapped chunks (hblks) are counted, each one allocation.
  struct mallinfo2 mi = mallinfo2();
  // The results are ints, so larger figures stop at 0x7FFFFFFF; 3000000000 bytes would otherwise
  // come out negative.
  const size_t bytes = mi.uordblks + mi.hblkhd, limit = 0x7FFFFFFF;
  if (totalBlocks) *totalBlocks = static_cast<int>(mi.hblks > limit ? limit : mi.hblks);
  if (totalBytes) *totalBytes = static_cast<int>(bytes > limit ? limit : bytes);
  return 0;
}

// Holds a single callback: a new one replaces the old, and null switches notification off.
int InstallRunStateChangeCallback(RunStateChangeCallbackPtr callback, void *callbackData) {
  g_runState = callback;
  g_runStateData = callbackData;
  return 0;
}

// The way in for the code that knows of a state change; it hands on the action and the pointer
// given at installation.
void cvi_notify_run_state(int action) {
  if (g_runState) g_runState(action, g_runStateData);
}
