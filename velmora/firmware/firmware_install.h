// What the installation's two paths share: the run's state, set up by the
// common start and handed to the path of the device type.
#pragma once

#include <string>

#include "firmware_dialog.h"
#include "firmware_ini.h"

enum { kCopyListMax = 100, kTransferDrive = 6 };

struct InstallRun {
  int type = 0;
  std::string station;    // the station path
  std::string root;       // the recorder root
  std::string iniFolder;  // the ini file's folder, with its separator
  int stationKind = 0;
  int progress = 0;  // progress display of the remote reads and writes
  FirmwareIniSection section;
  InstallLog log;
  bool error = false;
  std::string title;  // the confirmation's title
};

// The first-generation path; true when the files were installed.
bool Install_FirstGeneration(InstallRun &run);
// The second-generation path: 1 when the recorder took the package and came
// back in time, else 0.
int Install_SecondGeneration(InstallRun &run, int reconnect);

// The stored device type name of the connected recorder.
const char *Install_DeviceTypeName(void);
// A local path with the recorder's separators as the file system takes it.
std::string Install_LocalPath(const std::string &path);
// Whole text of a recorder file ("" when it cannot be opened).
std::string Install_ReadRemote(const std::string &path, int progress, bool *opened = nullptr);
