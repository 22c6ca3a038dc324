// The first-generation path: files copied one by one through the remote file
// layer as temporary files, checked and renamed, then the recorder rebuilds
// its network start-up and restarts.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "cvi_utility.h"
#include "firmware.h"
#include "firmware_install.h"
#include "link/mailbox_channel.h"
#include "link/remote_files.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"
#include "version_check.h"

namespace {

// source is a path on the PC, the other two are on the recorder or station. On a recorder the file
// travels under temporary and gets its final name from FileTransferCheck once all copies are done.
struct CopyEntry {
  std::string source, temporary, final;
};

struct Family {
  const char *typeName;
  int family;
  // Null for family 2, whose branches use corvan1ca.rbf or the logic word of the recorder's own
  // name file.
  const char *logic;  // family 1 only
};

const Family kFamilies[] = {
    {"CORVAN1_2", 1, "lto4"}, {"CORVAN1B_4", 1, "short1bd"}, {"CORVAN1D", 2, nullptr},
    {"CORVAN1D_2", 2, nullptr}, {"CORVAN1C_2", 2, nullptr}, {"CORVAN1C", 2, nullptr},
};

// An unknown type gives null; then only the files of the ini section are installed.
const Family *family_of(const char *typeName) {
  for (const Family &f : kFamilies)
    if (std::strcmp(f.typeName, typeName) == 0) return &f;
  return nullptr;
}

// A dot counts only behind the last slash: c\x.rbf becomes c\x, while a.b\file stays as it is.
std::string without_extension(const std::string &path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of("\\/");
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

long local_size(FILE *file) {
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  return size;
}

// Rewrites "vlmname.txt" in the program folder from the recorder's copy and
// adds the logic and name files; false when the name file is unusable.
bool add_fixed_entries(InstallRun &run, const Family &family, std::vector<CopyEntry> *list) {
  const std::string &root = run.root;
  std::string remote = root + (family.family == 1 ? "\\c\\vlm_02\\vlmname.txt" : "\\c\\k618_02\\vlmname.txt");
  bool opened = false;
  std::string text = Install_ReadRemote(remote, run.progress, &opened);
  bool usable = true;
  // Goes on after the failure, so that the list is still complete; the false result later keeps
  // the files from being renamed.
  if (!opened) {
    run.log.sourcePath(remote);
    run.log.failure(48.014f);
    usable = false;
  }
  RecorderNameWords w;
  // Family 1 can replace a name file without its five words by fixed ones, with the root as name;
  // family 2 has no such fallback.
  if (FirmwareNameFile_Parse(text.c_str(), &w) != 5) {
    if (family.family == 1) {
      std::snprintf(w.name, sizeof w.name, "%s", root.c_str());
      std::snprintf(w.type, sizeof w.type, "Cx1_2");
      std::snprintf(w.loader, sizeof w.loader, "c:\\pldwrite");
      std::snprintf(w.parameter, sizeof w.parameter, "300");
    } else {
      usable = false;
    }
  }
  char programFolder[MAX_PATHNAME_LEN] = "";
  GetProjectDir(programFolder);
  std::string folder = programFolder;
  char localName[MAX_PATHNAME_LEN] = "";
  AppFilePath("vlmname.txt", localName);
  FILE *out = std::fopen(localName, "wb");
  if (out) {
    // The branches differ in the third line. Family 1 with the fallback words and lto4 gets
    // c:\pldwrite  c:\lto4.rbf 300; a family 2 type with an underscore gets the fixed
    // corvan1ca.rbf, any other keeps the logic word it had.
    if (family.family == 1)
      std::fprintf(out, "%s\r\n%s\r\n%s  c:\\%s.rbf %s", w.name, w.type, w.loader, family.logic, w.parameter);
    else if (std::strchr(w.type, '_'))
      std::fprintf(out, "%s\r\n%s\r\n%s  c:\\corvan1ca.rbf %s", w.name, w.type, w.loader, w.parameter);
    else
      std::fprintf(out, "%s\r\n%s\r\n%s %s %s", w.name, w.type, w.loader, w.logic, w.parameter);
    std::fclose(out);
  } else {
    usable = false;
  }
  if (family.family == 1) {
    std::string logic = family.logic;
    list->push_back({folder + "/" + logic + ".rbf", root + "\\c\\" + logic + ".tmp", root + "\\c\\" + logic + ".rbf"});
    list->push_back({localName, root + "\\c\\vlm_02\\vlmname.tmp", root + "\\c\\vlm_02\\vlmname.txt"});
  } else {
    list->push_back({folder + "/corvan1ca.rbf", root + "\\flash\\corvan1ca.tmp", root + "\\flash\\corvan1ca.rbf"});
    list->push_back({localName, root + "\\flash\\vlmname.tmp", root + "\\flash\\vlmname.txt"});
  }
  return usable;
}

// Copies one entry; false stops the copying (the recorder side failed).
bool copy_entry(InstallRun &run, const CopyEntry &entry) {
  run.log.sourcePath(entry.source);
  FILE *in = std::fopen(Install_LocalPath(entry.source).c_str(), "rb");
  if (!in) {
    run.log.failure(48.014f);
    run.error = true;
    // A missing PC file does not stop the copying, so the log can name several of them in one run;
    // run.error blocks the renaming.
    return true;
  }
  run.log.targetPath(entry.final);
  long size = local_size(in);
  std::vector<char> data(static_cast<size_t>(size > 0 ? size : 0) + 1);
  size_t got = size > 0 ? std::fread(data.data(), 1, static_cast<size_t>(size), in) : 0;
  std::fclose(in);
  // A drive station has no check-and-rename step, so its files are written under the final name
  // directly.
  int handle = gfopen((run.stationKind == kTransferDrive ? entry.final : entry.temporary).c_str(), "wb");
  if (handle <= 0) {
    run.log.failure(48.014f);
    run.error = true;
    return false;
  }
  int written = got > 0 ? gfwrite(data.data(), 1, static_cast<int>(got), handle, run.progress) : 0;
  // Covers a short read on the PC as well as a short write on the other side. An empty file passes
  // with 0 written.
  if (written != static_cast<int>(got) || got != static_cast<size_t>(size > 0 ? size : 0)) {
    gfclose(handle);
    run.log.failure(48.014f);
    run.error = true;
    return false;
  }
  run.log.success();
  gfclose(handle);
  return true;
}

}  // namespace

int FileTransferCheck(const char *temporaryPath, const char *sourcePath, const char *finalPath) {
  FILE *local = std::fopen(Install_LocalPath(sourcePath).c_str(), "rb");
  if (!local) return 1;
  long localBytes = local_size(local);
  std::fclose(local);
  int handle = gfopen(temporaryPath, "rb");
  if (handle <= 0) return 1;
  gfseek(handle, 0, SEEK_END);
  long remoteBytes = gftell(handle);
  gfclose(handle);
  if (remoteBytes != localBytes) return 1;
  // Sizes alone are compared, not contents. The old file is removed only after they agree, so a
  // cut transfer leaves it in place; then it makes way for the rename.
  gremove(finalPath);
  grename(temporaryPath, finalPath);
  return 0;
}

int CheckWhichAutoexecIsUsed(const char *root) {
  std::string r = root ? root : "";
  return Install_ReadRemote(r + "\\c\\Autoexec.bat", 0) == Install_ReadRemote(r + "\\c\\vlm_02\\Autotcp.tcp", 0)
             ? 1
             : 0;
}

// On a recorder every file is copied before the first is renamed, so a failed copy leaves the
// files in use as they were. run.error carries a failure from any step on to the end, while
// installed also covers a refused CLRBOOT.
bool Install_FirstGeneration(InstallRun &run) {
  bool driveStation = run.stationKind == kTransferDrive;
  int programType = Get_ProgrammType();
  bool networked = programType == 1 || programType == 4;
  // Asked before anything is copied, because the copied files could change the answer; it picks
  // the rename command at the end.
  int tcp = networked ? CheckWhichAutoexecIsUsed(run.root.c_str()) : 0;

  std::vector<CopyEntry> list;
  const Family *family = driveStation ? nullptr : family_of(Install_DeviceTypeName());
  if (family && !add_fixed_entries(run, *family, &list)) run.error = true;
  // Entries before this index come from add_fixed_entries, the rest from the ini section; the log
  // heading changes here.
  size_t fixed = list.size();
  for (const FirmwareIniEntry &e : run.section.files) {
    std::string target = e.target;
    // A target c\x.def becomes x.def, directly under the root of the drive station.
    if (driveStation && target.size() >= 2) target.erase(0, 2);
    list.push_back({run.iniFolder + e.source, run.root + "\\" + without_extension(target) + ".tmp",
                    run.root + "\\" + target});
  }

  run.log.clear();
  SetWaitCursor(1);
  if (list.size() > kCopyListMax) {
    // Too many files for one installation: nothing is copied rather than a part.
    char detail[64];
    std::snprintf(detail, sizeof detail, "%zu > %d", list.size(), static_cast<int>(kCopyListMax));
    run.log.failureText(detail);
    run.error = true;
  } else {
    for (size_t i = 0; i < list.size(); i++) {
      if (i == 0 && fixed > 0) run.log.message(kLogBlack, 48.012f);
      if (i == fixed) {
        run.log.line("");
        run.log.message(kLogBlack, 48.011f);
      }
      if (!copy_entry(run, list[i])) break;
    }
  }

  if (!run.error) {
    if (driveStation) {
      std::string station = Install_LocalPath(run.station);
      RenameFile((station + "/*.ndf").c_str(), (station + "/*.def").c_str());
    } else {
      run.log.line("");
      run.log.message(kLogBlack, 48.005f);
      // Ends at the first mismatch; files renamed before it keep their new state.
      for (const CopyEntry &e : list) {
        if (FileTransferCheck(e.temporary.c_str(), e.source.c_str(), e.final.c_str()) != 0) {
          run.log.targetPath(e.final);
          run.log.failure(48.006f);
          run.error = true;
          break;
        }
      }
    }
  }

  run.log.line("");
  if (!run.error && networked) {
    char device[260] = "";
    get_device(0, nullptr, device, nullptr);
    vlmtalk(device, tcp ? "RENAME_TCP" : "RENAME_BEUI");
  }
  bool installed = !run.error;
  if (run.error) {
    run.log.failure(48.026f);
    run.log.failure(48.027f);
  } else if (!driveStation) {
    const char *answer = vlmtalk(run.station.c_str(), "CLRBOOT");
    // An answer beginning with N is a refusal: the files are already in place, but the
    // installation does not count as done.
    if (answer[0] == 'N') {
      run.log.coloured(kLogRed, Firmware_Text(48.017f));
      installed = false;
    } else {
      run.log.message(kLogGreen, 48.019f);
      run.log.message(kLogGreen, 48.020f);
    }
  }
  run.log.line("");
  // The version is compared only after success; the return value does not depend on it.
  Set_init_change_def(installed ? VersionCheck_Matches(run.type, run.station) : 0);
  return installed;
}
