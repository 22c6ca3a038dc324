// The y curve of a voltage-current diagram: the RMS values of one slot of
// the y entry, record by record, scaled by the entry's header factor.
#pragma once

#include "info_buffer.h"
#include "value_axes.h"

// Curve 1 from slot s (selection[2], counted from 1) of entry selection[0]:
// roots of the stored mean squares (type 1), or of the list box's order in
// each record (type 4). Other types: 0 with no curve and no unit texts.
// -1 for entries outside the buffer, a slot outside 1 to min(slot_count, 8),
// a header kind outside 0 to 3, or an order whose row does not fit the
// entry's records; no curve then.
int data_prepUI(InfoBuffer *buffer, const EvalSelection *selection, gr_prep_data *record);
