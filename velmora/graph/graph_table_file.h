// The active graph's section or column table saved as a text file chosen by
// the user, and the writer the table exports share.
#pragma once

#include <string>

// Callback of the tool panel's text button (control 20): on a commit the
// table of the active graph, numbers adapted, lines ending in CR LF, goes
// into a ".txt" file. 0; -1 when the file could not be written (a message
// says so and a partly written file is removed). A cancelled dialog writes
// nothing.
int data_file(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The table text as data_file writes it: numbers adapted by
// convert_points_format, line feeds as CR LF. False without an active graph.
bool GraphTable_FileText(std::string *text);
// Writes the text to the path ("w+b"); on failure shows the write-failure
// message naming the path, removes what it wrote, and returns false.
bool GraphTable_WriteFile(const std::string &path, const std::string &text);
