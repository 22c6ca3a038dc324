/*
 * Relays the frequency query to the registered getter, which is asked afresh each time.
 */
#include "online_frequency.h"

namespace {
OnlineNominalFrequencyGetter g_getter = nullptr;
}  // namespace

void Link_SetOnlineNominalFrequencyGetter(OnlineNominalFrequencyGetter getter) { g_getter = getter; }

float Link_OnlineNominalFrequency(void) { return g_getter ? g_getter() : 0.0f; }
