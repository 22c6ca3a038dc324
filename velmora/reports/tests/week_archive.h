// The recorded EN 50160 week the week suites read: the kept archive, or the
// one PQ_EN50160_WEEK_ARCHIVE names (a shortened recording, say), unpacked
// into a temporary folder once per suite.
#pragma once

#include <string>

std::string WeekArchive_Path(void);
// True for the kept archive: the whole week's figures are checked only there.
bool WeekArchive_IsWholeWeek(void);
// The archive unpacked into a new folder "/tmp/<prefix>_XXXXXX"; "" when
// there is no archive or it cannot be unpacked.
std::string WeekArchive_Unpack(const char *prefix);
// Removes an unpacked folder and forgets it.
void WeekArchive_Remove(std::string *folder);
