// Message texts by number from the binary message file of the current
// language ("message/message.dat" below the program folder). Numbers come in
// decimal form (47.002: section 47, entry 2) or integer form (48002).
// Results live in one static buffer that the next lookup overwrites.
#pragma once

#include <cstddef>
#include <cstdio>

#include "message_file_reader.h"

enum { kMessageResultSize = 1024 };

char *LRS(int section, int index);
char *LRST(float number);
int LRSTi(float number);

// Fills a message text that holds a placeholder ("%s") with a value by
// substitution, never as a printf format: other '%' signs stay as they are.
// The result is cut to size - 1 bytes. Returns its length.
int FillMessagePlaceholder(char *out, size_t size, const char *message, const char *placeholder, const char *value);
// Forgets the run's message state (selected flag, paths, the one log line).
void Messages_ResetForTests(void);
