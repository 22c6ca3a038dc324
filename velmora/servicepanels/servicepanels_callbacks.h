// Registers the callbacks of the calibration, emulation and LED panels.
#pragma once

void ServicePanels_RegisterCallbacks(void);
