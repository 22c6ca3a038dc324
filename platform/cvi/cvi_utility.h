// The run-time's utility library: program folder, paths, file enumeration,
// copy/delete/rename with wildcards, folders, ping, temporary names and the
// run-state notification. Paths may use '\\' or '/'; both mean a separator.
#pragma once

#include <cstddef>

enum {
  MAX_PATHNAME_LEN = 260,
  MAX_DIRNAME_LEN = 248,
  MAX_FILENAME_LEN = 256,
  MAX_DRIVENAME_LEN = 3,
};

// Results of the file functions besides 0.
enum {
  UTIL_NOT_FOUND = -1,
  UTIL_BAD_PATH = -2,
  UTIL_IO_ERROR = -3,
  UTIL_OUT_OF_MEMORY = -4,
  UTIL_ACCESS_DENIED = -5,
  UTIL_EXISTS = -6,
};

int GetProjectDir(char *directory);
void cvi_set_project_dir(const char *directory);  // default: the executable's folder
int GetFullPathFromProject(const char *fileName, char *fullPath);
int MakePathname(const char *directory, const char *fileName, char *pathName);
int SplitPath(const char *path, char *driveName, char *directory, char *fileName);
int MakeDir(const char *directory);  // an existing folder is no error
int SetDir(const char *directory);
int GetDir(char *directory);
int SetDrive(int driveNumber);
int GetDrive(int *currentDrive, int *numberOfDrives);
// 0: a file, 1: a folder, UTIL_NOT_FOUND otherwise.
int GetFileAttrs(const char *file, int *readOnly, int *system, int *hidden, int *archive);
int GetFileSize(const char *file, long *size);
int GetFileInfo(const char *file, long *size);  // 1 when it exists, 0 when not
// 0 with the name (no folder) of the first/next match, UTIL_NOT_FOUND at the end.
int GetFirstFile(const char *searchPath, int normal, int readOnly, int system, int hidden, int archive,
                 int directory, char *fileName);
int GetNextFile(char *fileName);
int CopyFile(const char *source, const char *target);  // source may hold wildcards
int DeleteFile(const char *pattern);                   // wildcards allowed
int RenameFile(const char *existing, const char *newName);  // "*.ndf" -> "*.def" renames by extension
// Starts the settings' [Viewer] Command with the path as its one argument
// (no shell, not waited for) and returns 0; without a viewer, or when it
// cannot be started, the request is logged and the result is negative.
int OpenDocumentInDefaultViewer(const char *path, int mode);
// Ours: a viewer that cannot be started, or that ends in a failure later,
// is logged and told to this function in the user-interface thread (at once,
// or from the event loop) with the document's path and why. Without a viewer
// at all (headless, none named) nothing is told: nothing could be shown.
void SetDocumentViewerFailedCallback(void (*failed)(const char *document, const char *why));
// Reachability of a host before a connection to its port: an ICMP echo
// where the system lets an unprivileged process send one (a datagram ICMP
// socket, net.ipv4.ping_group_range), else a TCP connection attempt to that
// port, closed unused (a refusal still proves the host is there). 0 with
// *reachable 1 or 0; UTIL_BAD_PATH for no address or a port out of range.
int InetReachable(const char *address, int port, int *reachable, int timeoutMs);
// InetReachable's TCP connection attempt alone.
int InetConnectProbe(const char *address, int port, int *reachable, int timeoutMs);
// The run-time's ping: InetReachable with the recorder's port 30000.
int InetPing(const char *address, int *reachable, int timeoutMs);
// A name for a temporary file in the temporary folder that does not exist yet.
char *cvi_tmpnam(char *buffer);
// The blocks and bytes the program's dynamic memory holds in use, capped at
// the largest int; the report (its title, the options) is not printed.
int CVIDynamicMemoryInfo(const char *title, int *totalBlocks, int *totalBytes, int options);

enum {
  kRunState_Start = 1,
  kRunState_Stop = 2,
  kRunState_DisableCallbacks = 3,
  kRunState_EnableCallbacks = 4,
};
typedef void (*RunStateChangeCallbackPtr)(int action, void *callbackData);
int InstallRunStateChangeCallback(RunStateChangeCallbackPtr callback, void *callbackData);
void cvi_notify_run_state(int action);
