// The online display's nominal frequency as the link reads it. The display
// lies above the link, so it hands its getter down at start; until then the
// frequency is not known.
#pragma once

typedef float (*OnlineNominalFrequencyGetter)(void);

// null forgets the getter.
void Link_SetOnlineNominalFrequencyGetter(OnlineNominalFrequencyGetter getter);
// The display's frequency in Hz; 0 (not known) without a getter.
float Link_OnlineNominalFrequency(void);
