// The feeder measurement's preparation (file type M4, kind 11, and its live
// form RT4, kind 17): the 341 recorded variables into the measured entries
// of an info buffer, followed by the derived ones (m4_derivations).
#pragma once

#include "info_buffer.h"

// kind 11 reads the span [tStart, tEnd] of the current file type, 17 the
// newest online snapshot; other kinds read nothing and build blank entries.
// availabilityOnly 1 finds out which variables exist. text is handed to the
// feeder naming. 0 filled; -1 nothing read (buffer empty and invalid).
int m4_prep(InfoBuffer *info, int kind, double tStart, double tEnd, int availabilityOnly, const char *text);
