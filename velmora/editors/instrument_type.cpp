/*
 * Holds the one instrument type that panels share, first generation until changed.
 */
#include "instrument_type.h"

static int g_instrumentType = kInstrumentFirstGeneration;

int Property_GetCorvanTypeForSettings(void) { return g_instrumentType; }
void Property_SetCorvanTypeForSettings(int type) { g_instrumentType = type; }
