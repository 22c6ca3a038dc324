// The instrument for which the definition is being edited: 1 first
// generation, 2 its "1D" variant, 4 second generation. Every panel asks only
// whether it is 4; the value lives for the program run.
#pragma once

enum { kInstrumentFirstGeneration = 1, kInstrumentVariant1D = 2, kInstrumentSecondGeneration = 4 };

int Property_GetCorvanTypeForSettings(void);
void Property_SetCorvanTypeForSettings(int type);
