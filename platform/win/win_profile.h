// Windows services the PC program uses, over this machine: private-profile
// ini files, the printer profile, the computer name and system metrics.
// Profile files are plain "key=value" ini files read and written by the same
// reader as the run-time's ini toolbox.
#pragma once

#include <cstddef>

typedef unsigned long DWORD;
typedef int BOOL;

// Copies the value (or the default) into the buffer, cut to size - 1 bytes;
// returns the number of bytes copied. A null key lists the section's keys,
// a null section lists the sections, each ended by '\0', the list by "\0\0".
DWORD GetPrivateProfileString(const char *section, const char *key, const char *defaultValue, char *buffer,
                              DWORD size, const char *fileName);
// A null value deletes the key; a null key deletes the whole section.
BOOL WritePrivateProfileString(const char *section, const char *key, const char *value, const char *fileName);
unsigned GetPrivateProfileInt(const char *section, const char *key, int defaultValue, const char *fileName);

// The printer profile ("win.ini"): [windows] Device and [PrinterPorts].
// It lives in the file named by PQ_PRINTER_PROFILE; unset, it lists the
// print layer's own printers "PDF" (the default), "PostScript" and "PNG".
DWORD GetProfileString(const char *section, const char *key, const char *defaultValue, char *buffer, DWORD size);

// The registry holds only the computer name, which is the host name.
enum { HKEY_LOCAL_MACHINE_ID = 2 };
int RegReadString(int rootKey, const char *subkeyName, const char *valueName, unsigned char *buffer, unsigned bufferSize,
                  unsigned *realStringSize);
BOOL GetComputerName(char *buffer, DWORD *size);

// Frame and caption metrics with the fixed values of a classic desktop.
enum {
  SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8,
  SM_CYCAPTION = 4, SM_CYMENU = 15, SM_CXFRAME = 32, SM_CYFRAME = 33,
};
int GetSystemMetrics(int index);
// The mouse pointer's screen position is GetCursorPos (win_window.h).
