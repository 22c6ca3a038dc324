// The feeder labels of a feeder measurement variable: feeder and phase
// names, description and custom unit, from the definition (offline) or the
// online settings (kind 17).
#pragma once

#include "info_buffer.h"

// names: five texts of 16 (feeder, phases 1 to 3, one more); description of
// kInfoDescriptionSize; unit of kInfoFeederUnitSize ("[%s]", only for
// currents). A name without "Trafo" or "Abgang n" empties unit and names. 0.
int get_mapping_names(int kind, const char *name, int unused, char (*names)[kInfoCaptionSize], char *description,
                      char *unit);
