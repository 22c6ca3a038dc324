// Firmware installation and version check of the connected recorder.
#pragma once

// Installs the firmware of the program folder's "FirmWareUpDate.ini" on the
// recorder of type 1, 2 or 4 at the station path. -1: no ini file; 0: the
// user declined or the installation failed; 1: a second-generation update
// was accepted and the recorder answered again in time. With the reconnect
// flag set, the station is disconnected after a second-generation restart.
int installieren(int type, const char *stationPath, int reconnect);
// The recorder's device type name, as the connection read it.
void set_corvantype_for_install(const char *typeName);
// Compares the recorder's firmware with the PC's and offers the installation
// of an older one; versionText receives the recorder's version text (up to 8
// characters). 1 unless an installation chosen here failed.
int checkversion(int type, const char *stationPath, char *versionText);

// Close button of the installation dialog: ends a pending package choice, or
// removes the dialog.
int FirmWareUpDate_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Close button of the version note.
int QuitVersionInfo(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// The recorder's size check and rename of one copied file: 0 renamed, 1 a
// file unreadable or the sizes differ (nothing renamed).
int FileTransferCheck(const char *temporaryPath, const char *sourcePath, const char *finalPath);
// 1 when the recorder's "Autoexec.bat" and "Autotcp.tcp" are equal byte for
// byte (a missing file counts as empty).
int CheckWhichAutoexecIsUsed(const char *root);

void Firmware_RegisterCallbacks(void);
