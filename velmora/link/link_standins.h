// Stand-ins for services of modules that come later (the online display's
// nominal frequency). What they answer comes from hooks; the real module
// replaces its stand-in here.
#pragma once

// The online display's stored nominal frequency (default 0: not known).
float GetOnlineNominalFrequency(void);
void LinkStandins_SetOnlineNominalFrequency(float hz);

void LinkStandins_Reset(void);
