/*
 * Hands back the nominal frequency last set, or 0 after a reset.
 */
#include "link_standins.h"

namespace {
float g_onlineHz = 0;
}  // namespace

void LinkStandins_SetOnlineNominalFrequency(float hz) { g_onlineHz = hz; }
void LinkStandins_Reset(void) {
  g_onlineHz = 0;
}

float GetOnlineNominalFrequency(void) { return g_onlineHz; }

