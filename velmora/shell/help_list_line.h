// One line of the help list "Iconlst.dat": section, index, panel name and
// control name, separated by tabs.
#pragma once

enum { kHelpNameSize = 50 };

struct HelpEntry {
  char panelName[kHelpNameSize];
  char controlName[kHelpNameSize];
  int section;
  int index;
};
// False for a line that is not exactly four fields or whose names do not fit.
bool HelpList_ParseLine(const char *line, HelpEntry *entry);
