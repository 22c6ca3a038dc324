// The settings print of the editors: the summary it prints belongs to the
// report export, above this library, so the program registers it here.
#pragma once

using SettingsSummaryWriter = int (*)(void);

// The writer the Print buttons run (none: printing does nothing).
void SettingsPrint_Register(SettingsSummaryWriter writer);
// Runs the registered writer; 0 when none is registered.
int SettingsPrint_Run(void);
