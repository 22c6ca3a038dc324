/*
 * Copies one file between a recorder and the PC's "message" folder, or deletes it on the recorder.
 * Get_Ini_Path derives the recorder path from device address and reply, takes the local name from
 * that path, and lets the mode choose fetch, give_back or a plain delete. A failed fetch leaves no
 * local copy, whereas a failed return keeps it, so the edited content is not lost.
 */
#include "ini_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "connect_common.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "link/mailbox_channel.h"
#include "link/remote_files.h"

namespace {

void transfer_failed(void) { Connect_Message(12.047f, 12.048f, false); }

// An empty owner-only file at path, ready to be written.
std::FILE *open_private(const char *path) {
  // The mode given to open counts only when the file is created; the fchmod after it also narrows
  // a file that was already there.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR);
  if (fd < 0) return nullptr;
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  std::FILE *f = ::fdopen(fd, "wb");
  if (!f) ::close(fd);
  return f;
}

int fetch(const char *recorderPath, const char *localPath) {
  int remote = gfopen(recorderPath, "rb+");
  if (remote <= 0) return -1;
  std::FILE *local = open_private(localPath);
  if (!local) {
    gfclose(remote);
    return -1;
  }
  int result = 0;
  gfseek(remote, 0, SEEK_END);
  long size = gftell(remote);
  gfseek(remote, 0, SEEK_SET);
  // An empty recorder file counts as a failed transfer, so the caller never gets an empty local
  // copy with result 0.
  if (size < 1) {
    result = -1;
  } else {
    std::vector<char> bytes(static_cast<size_t>(size));
    int read = gfread(bytes.data(), 1, static_cast<int>(size), remote, 0);
    if (read != size || std::fwrite(bytes.data(), 1, bytes.size(), local) != bytes.size()) result = -1;
  }
  gfclose(remote);
  if (std::fclose(local) != 0) result = -1;
  // The local file is already closed here, and whatever part of it was written is removed before
  // the message appears.
  if (result != 0) {
    IniPath_RemoveLocal(localPath);
    transfer_failed();
  }
  return result;
}

int give_back(const char *deviceAddress, const char *recorderPath, const char *localPath) {
  std::string temporary = recorderPath;
  size_t dot = temporary.rfind('.');
  size_t slash = temporary.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    transfer_failed();
    return -1;
  }
  temporary = temporary.substr(0, dot) + ".tmp";
  std::FILE *local = std::fopen(localPath, "rb");
  std::vector<char> bytes;
  if (local) {
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, local)) > 0) bytes.insert(bytes.end(), block, block + n);
    std::fclose(local);
  }
  int remote = local ? gfopen(temporary.c_str(), "wb") : 0;
  if (remote <= 0) {
    transfer_failed();
    return -1;
  }
  int written = bytes.empty() ? 0 : gfwrite(bytes.data(), 1, static_cast<int>(bytes.size()), remote, 0);
  gfclose(remote);
  // A temporary file the recorder did not take is not left behind.
  if (written != static_cast<int>(bytes.size())) {
    gremove(temporary.c_str());
    transfer_failed();
    return -1;
  }
  std::string move = "MOVE " + temporary + " " + recorderPath;
  // The recorder's own file is replaced only by this MOVE, after the whole temporary file was
  // written. On a refusal the temporary file goes and the local copy stays.
  if (vlmtalk(deviceAddress, move.c_str())[0] == 'N') {
    gremove(temporary.c_str());
    Connect_Message(12.060f, 12.059f, true);
    return -1;
  }
  IniPath_RemoveLocal(localPath);
  return 0;
}

}  // namespace

void IniPath_RecorderPath(const char *deviceAddress, const char *reply, char *recorderPath, int size) {
  std::string base = deviceAddress ? deviceAddress : "";
  size_t k = base.find_last_of("kK");
  if (k != std::string::npos) base.erase(k);
  const char *path = reply && std::strlen(reply) > 3 ? reply + 3 : "";
  char drive[MAX_DRIVENAME_LEN] = "", folder[MAX_DIRNAME_LEN] = "", name[MAX_FILENAME_LEN] = "";
  SplitPath(path, drive, folder, name);
  std::snprintf(recorderPath, static_cast<size_t>(size), "%s%s%s%s", base.c_str(), drive, folder, name);
}

void IniPath_RemoveLocal(const char *localPath) {
  if (localPath && *localPath) std::remove(localPath);
}

int Get_Ini_Path(int mode, const char *deviceAddress, const char *reply, char *localPath) {
  char recorderPath[MAX_PATHNAME_LEN + 64];
  IniPath_RecorderPath(deviceAddress, reply, recorderPath, sizeof recorderPath);
  char drive[MAX_DRIVENAME_LEN] = "", folder[MAX_DIRNAME_LEN] = "", name[MAX_FILENAME_LEN] = "";
  SplitPath(recorderPath, drive, folder, name);
  char programDir[MAX_PATHNAME_LEN] = "", messageDir[MAX_PATHNAME_LEN] = "";
  GetProjectDir(programDir);
  MakePathname(programDir, "message", messageDir);
  MakePathname(messageDir, name, localPath);
  switch (mode) {
    // A reply of three characters or fewer leaves the name empty; there is then nothing to fetch.
    case 0: return name[0] ? fetch(recorderPath, localPath) : -1;
    case 1: return give_back(deviceAddress, recorderPath, localPath);
    case 3:
      gremove(recorderPath);
      return 0;
    default: return -1;
  }
}
