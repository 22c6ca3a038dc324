// What the main window shows of the connected recorder, kept in step with
// the station list: the tool bar's connection button, the status line's
// online part and the connection menu's check marks; and the transfer and
// online windows closed before the list is rebuilt.
#pragma once

// Hands the shell's reactions to the station list (once at start-up).
void ConnectionDisplay_Register(void);
