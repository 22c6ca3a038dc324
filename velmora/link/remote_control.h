// The remote-control mailbox: another program on the PC writes one command
// into "remote\do.txt" below the program folder; a timer finds it, the
// command runs against the connected recorder, and the reply replaces the
// command as "remote\done.txt". Off unless the program ini switches it on
// ("PROGRAM"/"RemoteControl" = 1): whoever can write that file would read,
// write and delete recorder files. DIRECT passes only the command words
// listed in "PROGRAM"/"RemoteDirectCommands".
#pragma once

#include <cstdio>

// Creates the mailbox folder and sets the two file paths.
int setrootpath(void);
// Timer callback: one poll per tick unless a command still runs; after the
// first command file the timer ticks every 0.3 s.
int remotetimer(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// One poll of the mailbox.
void interpvlmcomm(void);
FILE *read_do(void);
void write_done(void);
// The next argument of the command file (plain, or in double quotes), or null.
char *inStr(FILE *file);
// The next argument as a decimal number; false when there is none.
bool inInt(FILE *file, long *value);

// Forgets the first-command and busy state (tests).
void RemoteControl_ResetForTests(void);
