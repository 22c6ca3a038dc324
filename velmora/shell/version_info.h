// Version texts of the program, the version-information file and the
// reference date of data files.
#pragma once

// Kind 1-7: a version text; any other kind builds all seven and returns "".
const char *Get_Version_Informationstring(int kind);
char *Version_Info_PathName(char *path, int type);
int SoftWareVersion(void);
int DataFile_SaveVersion(const char *text);
int DataFile_TestVersion(const char *text);
// The reference date of the data file in use (0 while none is set).
int DataFile_ReferenceDate(void);
void VersionInfo_ResetForTests(void);
