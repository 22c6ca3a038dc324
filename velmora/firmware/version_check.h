// The firmware version numbers of the PC's version-information file and of
// the recorder's "VersionC.inf" ("Version.inf" as fallback).
#pragma once

#include <string>

// The PC's number for the type; false when its file cannot be read.
bool VersionCheck_PcNumber(int type, int *number);
// The recorder's number (0 without a file) and the text read (at most 8
// characters); opened tells whether a file was found.
int VersionCheck_RecorderNumber(const std::string &station, bool withFallback, std::string *text, bool *opened);
// 1 when both numbers are equal now, else 0.
int VersionCheck_Matches(int type, const std::string &station);
