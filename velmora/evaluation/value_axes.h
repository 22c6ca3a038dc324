// X axes of graphs whose x values are not times: the current of a
// voltage-current diagram, the class limits of a probability curve and the
// positions of bars. All write curve 0 of the record as 32-bit values.
#pragma once

#include <cstdint>

#include "info_buffer.h"

// The U/I selection: y entry, x entry, slot counted from 1.
typedef uint16_t EvalSelection;
enum { kUiYEntry = 0, kUiXEntry = 1, kUiSlot = 2 };
// Header factors kept by the U/I preparation: one per channel, so its slot
// lies within 1 to 8.
enum { kUiMaxSlot = 8 };
// Rows of per-harmonic records: harmonic orders 2 to 50, or interharmonic
// orders 0 to 50.
enum { kHarmonicRow = 49, kInterharmonicRow = 51 };

// The currents of a U/I diagram into the caller's float array values[0]:
// the roots of slot s of the x entry, by the y entry's evaluation type
// (1: one value per record, the first count[0]; 4: the list box's order of
// each record, count[0] and element_size[0] from the slot; others: nothing
// written). -1, nothing written, for entries outside the buffer, a slot
// outside 1 to min(slot_count, 8), no caller array, or an order that is not
// inside a row that fits the entry's records. Reads stay inside the slot.
int xaxisUI(gr_prep_data *record, const InfoBuffer *buffer, const EvalSelection *selection);

// n + 1 class limits from low to high in single-precision steps
// (high - low) / n; x_axis_kind 5. n below 1 or no memory: values[0] null,
// count 0. Returns 0.
int xaxisP(gr_prep_data *record, float low, float high, int n);
// The same limits on a square-root scale in room for 101 values, so n is
// at most 100 (above: values[0] null, count 0). Returns 0.
int xaxisPsqrt(gr_prep_data *record, float low, float high, int n);
// count bar positions first + i * step (double precision): unsigned 32-bit
// integers truncated toward zero when `integers` is set, floats otherwise;
// x_axis_kind 6. count below 1 or no memory: values[0] null, count 0.
// Returns 0.
int xaxisBar(gr_prep_data *record, int count, int first, float step, int integers);
