/*
 * Holds one function pointer; a later registration replaces the earlier, and null clears it.
 */
#include "settings_print.h"

static SettingsSummaryWriter g_writer = nullptr;

void SettingsPrint_Register(SettingsSummaryWriter writer) { g_writer = writer; }

int SettingsPrint_Run(void) { return g_writer ? g_writer() : 0; }
