/*
 * Moves a recorder's ini file between the recorder and a local working copy. Both paths are
 * derived from the device address and the recorder's reply, and the mode then selects fetching,
 * returning or removing. A return goes through a temporary file beside the target, which the
 * recorder is then told to move into place, so the real file is not touched until the whole
 * content has been written. No state is kept between calls: the same address and reply must be
 * given again to reach the same pair of files.
 */
#include "recorder_ini_copy.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "mailbox_channel.h"
#include "remote_files.h"
#include "service_texts.h"
#include "vlm695.h"

namespace {

void transfer_failed(void) { ServiceMessage(12.047f, 12.048f, false); }

// Refuses a path that does not fit with its terminator, because a shortened path would name
// another file.
bool copy_out(const std::string &path, char *out, int size) {
  if (!out || size <= 0 || static_cast<int>(path.size()) >= size) return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

int fetch(const char *recorder, const char *local) {
  // The recorder's file is opened first: if that fails, an existing local copy has not yet been
  // emptied by "wb".
  int handle = gfopen(recorder, "rb+");
  if (handle == 0) return -1;
  FILE *out = std::fopen(local, "wb");
  if (!out) {
    gfclose(handle);
    return -1;
  }
  chmod(local, 0600);  // a user table holds plain passwords
  long size = -1;
  if (gfseek(handle, 0, SEEK_END) == 0) size = gftell(handle);
  // The size comes from seeking to the end. An empty file counts as a failed transfer, as does one
  // whose size cannot be told.
  bool ok = size >= 1 && gfseek(handle, 0, SEEK_SET) == 0;
  if (ok) {
    std::vector<char> data(static_cast<size_t>(size));
    int got = gfread(data.data(), 1, static_cast<int>(size), handle, 0);
    ok = got == size && std::fwrite(data.data(), 1, data.size(), out) == data.size();
  }
  // fclose stands first so that it runs even after an error; it can also be the call that reports
  // a failed write.
  ok = std::fclose(out) == 0 && ok;
  gfclose(handle);
  if (!ok) {
    // Leaves no partial copy that could later be edited and returned.
    std::remove(local);
    transfer_failed();
    return -1;
  }
  return 0;
}

int give_back(const char *address, const char *recorder, const char *local) {
  std::string temporary = recorder;
  size_t dot = temporary.find_last_of('.');
  size_t slash = temporary.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    transfer_failed();
    return -1;
  }
  // Same folder, new extension: "c:\net\protocol.ini" becomes "c:\net\protocol.tmp".
  temporary = temporary.substr(0, dot) + ".tmp";
  FILE *in = std::fopen(local, "rb");
  std::vector<char> data;
  bool ok = in != nullptr;
  if (in) {
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) data.insert(data.end(), chunk, chunk + n);
    ok = !std::ferror(in);
    std::fclose(in);
  }
  int handle = ok ? gfopen(temporary.c_str(), "wb") : 0;
  ok = handle != 0;
  // An empty local file is allowed and gives an empty temporary file.
  if (ok && !data.empty())
    ok = gfwrite(data.data(), 1, static_cast<int>(data.size()), handle, 0) == static_cast<int>(data.size());
  if (handle != 0) gfclose(handle);
  if (!ok) {
    transfer_failed();
    return -1;
  }
  std::string command = "MOVE " + temporary + " " + recorder;
  if (vlmtalk(address, command.c_str())[0] == 'N') {
    ServiceMessage(12.060f, 12.059f, true);
    return -1;
  }
  // Deleted only after the move was not refused, so the user's edits survive every earlier
  // failure.
  std::remove(local);
  return 0;
}

}  // namespace

bool IniCopy_Paths(const char *deviceAddress, const char *reply, char *recorderPath, int recorderSize, char *localPath,
                   int localSize) {
  if (localPath && localSize > 0) localPath[0] = '\0';
  if (!deviceAddress || !reply || std::strlen(reply) < 3) return false;
  std::string address = deviceAddress;
  // With the address "x\k1" and the reply "OK c:\net\protocol.ini", the prefix is "x\", the drive
  // "c:", the folder "\net\" and the name "protocol.ini", which join to "x\c:\net\protocol.ini".
  size_t k = address.find_last_of("kK");
  std::string prefix = k == std::string::npos ? address : address.substr(0, k);
  std::string path = reply + 3;
  while (!path.empty() && (path.back() == '\r' || path.back() == '\n' || path.back() == ' ')) path.pop_back();
  // Drive, folder and file name, joined after the prefix as they stand.
  std::string drive = path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : "";
  std::string rest = path.substr(drive.size());
  size_t slash = rest.find_last_of("\\/");
  std::string folder = slash == std::string::npos ? "" : rest.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? rest : rest.substr(slash + 1);
  // The local copy's name comes from the recorder: a plain name only.
  if (name.empty() || name == "." || name == ".." || name.find(':') != std::string::npos) return false;
  char local[1024] = "";
  AppFilePath(("message/" + name).c_str(), local);
  return copy_out(prefix + drive + folder + name, recorderPath, recorderSize) && copy_out(local, localPath, localSize);
}

int Get_Ini_Path(int mode, const char *deviceAddress, const char *reply, char *localPath, int size) {
  char recorder[1024] = "", local[1024] = "";
  if (!IniCopy_Paths(deviceAddress, reply, recorder, sizeof recorder, local, sizeof local)) return -1;
  // Handed out before the transfer, so the caller knows the path even if that fails; the result is
  // ignored, so a null localPath does no harm.
  copy_out(local, localPath, size);
  switch (mode) {
    case kIniCopyFetch:
      return fetch(recorder, local);
    case kIniCopyReturn:
      return give_back(deviceAddress, recorder, local);
    case kIniCopyRemove:
      gremove(recorder);
      return 0;
    default:
      return -1;
  }
}
