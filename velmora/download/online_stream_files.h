// The online display's stream files of a second-generation recorder:
// "00000000.rt" (oscilloscope, kind 10) and "00000002.rt" (transients, kind
// 12), written in the first-generation online layout from the samples of
// the stream's capabilities. Each open of the kind appends what the recorder
// has; the open that completes the stream answers with the kind.
#pragma once

#include "link/mailbox_emulation.h"

enum { kOnlineOscKind = 10, kOnlineTransientKind = 12 };

// One pass: the answer ("O<kind>", or "N" while incomplete or on failure)
// in buffer; 1 when the open failed outright (the file or the arrays could
// not be had).
int cv1_online_stream_pass(EmulSlot *slot, int kind, const char *host, char *buffer, int *length);
