// A recorder's ini file edited on the PC: fetched into the program folder's
// "message" folder under its own name, returned through a temporary file
// and MOVE, or removed. The local copy is the caller's to remove; it is
// created owner-only, as the user file holds passwords.
#pragma once

// reply: "OK " and the recorder path (a GETPWDFILENAME answer, or a fixed
// text such as "OK c:\\net\\protocol.ini"). Mode 0 fetch, 1 return (the
// local copy is deleted once the recorder took it), 3 remove on the
// recorder. The local path is always written (260 bytes). 0 or -1.
int Get_Ini_Path(int mode, const char *deviceAddress, const char *reply, char *localPath);
// The recorder-side path of a reply (exposed for the tests): the device
// address cut before its last "k"/"K", then drive, folder and file name.
void IniPath_RecorderPath(const char *deviceAddress, const char *reply, char *recorderPath, int size);
// Removes a local copy, whatever it held ("" or null: nothing).
void IniPath_RemoveLocal(const char *localPath);
