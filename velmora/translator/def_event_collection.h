// The event collections' side of the collection scheme: their declarations
// go into the action of the compound trigger that starts them, each stored
// entity's database carries the capture around the trigger, and the ring
// sizes are known only once the definition's keys are read.
#pragma once

#include "def_collection.h"

// Set-up of a collection declared into a trigger's action element (the
// parent as given) with its description child first; false when that could
// not be added.
bool def_collection_action(DefCollection *c, kxp_form_node *action, const char *description);

// Copies count rows; a stored row that leaves its samples 0 gets the ring
// size times its count of values (a harmonic range keeps a ring per order).
void def_rows_sized(DefRow *out, const DefRow *rows, int count, int ring);
