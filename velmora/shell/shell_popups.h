// The program's own popups and small run-time queries.
#pragma once

int CorvanMessagePopup(const char *text);
int CorvanErrorPopup(const char *text);
// From now on a written file (an export, a print job) that the system's
// viewer cannot show is said in an information popup with its place.
void ShellPopups_TellUnshownFiles(void);
// Shows messages 2.025 / 2.026 and ends the program with a non-zero status
// after a failure it cannot go on from; the exit handlers run.
[[noreturn]] void Terminate_Program(int place);
// The platform code of the run-time, -1 when it reports 0 or less.
int getcurrentPlatform(void);
// x of graph cursors 1 and 2, the smaller as lower.
int Get_Panel_Cursor_Pos(double *lower, double *upper, int panel, int graph);
