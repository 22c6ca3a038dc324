// Front ends of the diagrams with a time or probability axis: the time
// series of an entry, of a digital input, its cumulative frequency and its
// 24-hour profile. Each turns the selected entry of the evaluation's info
// buffer into one diagram on a graph panel and, when the graph display took
// it, into an export item. The result is graph_control's: the panel that
// holds the diagram, or 0 or less when the diagram was not taken.
#pragma once

#include <cstdint>

#include "evaluation/info_buffer.h"

// panel: 0 for a new graph panel, -1 from the online refresh, else the
// graph panel to add the diagram to. selection[0] is the entry's index; the
// whole record goes on to the preparation and into the diagram.
int gr_prepXt(short panel, InfoBuffer *buffer, const uint16_t *selection);
int gr_prepDIG_Xt(short panel, InfoBuffer *buffer, const uint16_t *selection);
int gr_prepP(short panel, InfoBuffer *buffer, const uint16_t *selection);
// weekdays: seven flags, Sunday first (1 = the day is chosen); mode 0 the
// maximum, 1 the minimum, any other the mean. -1 when the day profile
// cannot be prepared (nothing shown).
int gr_prep24h_Rms(short panel, InfoBuffer *buffer, const uint16_t *selection, const int16_t *weekdays, int mode);
