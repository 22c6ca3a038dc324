// How the program reaches the connected recorder's files: the link mode every
// call of the remote file layer reads. The connection dialogs set it, and
// shutdown returns it to plain files.
#pragma once

// 0 plain files (local disk or the recorder's share), 1 serial line,
// 2 modem, 3 text commands through the NetBIOS client.
extern int kommline;
extern int currentcom;  // open serial port of modes 1 and 2, 0 when none

// Stores the mode; an open serial port is closed.
int setkomm(int mode);
