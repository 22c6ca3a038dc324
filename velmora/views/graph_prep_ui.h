// Front end of the voltage-current diagram of the harmonics evaluation:
// the y entry's values over the current entry's, one point per record.
#pragma once

#include "evaluation/info_buffer.h"
#include "evaluation/value_axes.h"

// selection: the y entry, the current entry (x axis, in amperes) and the
// slot (from 1), which is also the phase of the title. Result as the time
// front ends (graph_prep_series.h).
int gr_prepUI(short panel, InfoBuffer *buffer, const EvalSelection *selection);
