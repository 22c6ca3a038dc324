// The preparation of the ripple-control evaluation (kind RND): the
// variables of "VarList_RND.csv", their header texts with the signal
// frequency, and the signal's power factor derived from them.
#pragma once

#include "info_buffer.h"

// mode 0 evaluation, 1 availability (no records needed), -2 the event
// link. 0, or -1 with an empty buffer when nothing was prepared.
int rnd_prep(InfoBuffer *buffer, int kind, double begin, double end, int mode);
