// The legacy command dispatcher: first-generation command texts handed over
// in process (a second-generation recorder reached through the in-process
// transport) find the function that emulates them. The first level takes
// every exchange buffer (file commands); the second level takes the command
// written into the mailbox file.
#pragma once

enum {
  kLegacyExchangeSize = 64000,           // the in-process exchange buffer
  kLegacyReplySize = 32 * 1024 * 1024,   // the mailbox answer of a second-level command
  kFirstLevelRows = 10,
  kSecondLevelRows = 56,
};

// A handler gets the command text (not terminated) and its byte count; a
// first-level one answers in the same buffer ("O..." or "N...") and sets the
// count to the answer's length; a second-level one stores its reply text in
// reply / reply_size. 0: answered.
typedef int (*LegacyHandler)(char *text, int *length);

struct LegacyCommandRow {
  const char *word;
  LegacyHandler handler;
};

extern LegacyCommandRow g_FirstLevelCommands[kFirstLevelRows];
extern LegacyCommandRow g_SecondLevelCommands[kSecondLevelRows];

// The reply of the last second-level command and its length (with its
// terminating zero as a rule); emptied by the next mailbox read.
extern char reply[kLegacyReplySize];
extern int reply_size;

int process_buffer(char *buffer, int *length);
int process_first_level_protocol(char *buffer, int *length);
int process_second_level_protocol(char *text, int *length);
// The first row whose word begins the text (letters in any case) handles it;
// none: the text is terminated at its count, logged, and the result is 1.
int identify_and_call_function(char *text, int *length, const LegacyCommandRow *table, int rows);

// Binds a handler to the row of that word (the modules that emulate the
// commands bind theirs; until then a row answers 1). 0, or -1 for no such row.
int LegacyDispatch_Bind(const char *word, LegacyHandler handler);
