// The recorder's lists of a measurement held while a transfer panel is open:
// the first open of a collection's index file (or of the trigger events')
// asks the recorder and makes the files, a later open in the hold reads the
// files made then. A recording measurement goes on growing its last group;
// asked again under a copy, the list would name that group longer than the
// index the panel loaded, and the copy would read it as damaged.
#pragma once

#include <cstdio>

// Holds nest; the last release forgets what was listed.
void listing_hold(void);
void listing_release(void);

// The index file "<shortName>.<extension>" of the run's temporary folder as
// listed in this hold, open for reading; else list(shortName, file), noted
// while held. The result is list's, or 1 for a file read again.
int listing_open_index(const char *shortName, const char *extension, int (*list)(const char *, FILE **),
                       FILE **file);
