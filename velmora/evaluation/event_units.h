// Column captions of the event table and graphs, and the name line of an
// event entry of an info buffer.
#pragma once

#include <cstddef>

enum { kCutUnitSize = 8, kEventHeaderSize = 89 };

// Captions by measuring system (texts 26.053 to 26.057): systems 1 and 3
// fill c1, c2, c4 and c5, the others c1, c2 and c3; each buffer holds
// kCutUnitSize bytes. 0.
int cut_units(int evalType, char *c1, char *c2, char *c3, char *c4, char *c5, char *c6);

// "event_ID_" + the kind tag padded to 25 characters (the harmonic kind with
// its order right-aligned in two characters), the caption's text number
// (for harmonic order n > 0 followed by a blank and n), "#", the six units
// in brackets each followed by its digit 1 to 6, "#", the y-kind digit, "#".
// At most 88 characters; the length written.
int event_variable_header(char *out, size_t size, const char *kindTag, int order, int textNumber,
                          const char *const units[6], int yKind);
