// The mailbox command channel: one text command of the first-generation
// vocabulary to the connected recorder and its text reply, through the
// recorder's "komm" folder (the command written into done.txt, renamed to
// do.txt, the reply read from a new done.txt) over whatever link the remote
// file layer is in.
#pragma once

enum {
  kMailboxReplyLimit = 1024,
  kMailboxLongReplyLimit = 10000,  // commands flagged with a leading "@"
};

// station: the mailbox folder itself (first character a backslash) or a
// station's name or address. A leading "@" of the command is not sent and
// raises the reply limit. The reply, or "NOK DEVICE NOT AVAILABLE",
// "NOK COMMAND IN PROCESS", "NOK RECEIVER TIMEOUT", "NOK READ ERROR"; valid
// until the next call.
char *vlmtalk(const char *station, const char *command);

// Called after each wait while the reply is awaited (tests: a simulated
// recorder answers there). Null: none.
void Mailbox_SetPollHook(void (*hook)(void));
