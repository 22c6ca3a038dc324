#pragma once

int Property_GetCorvanTypeForSettings(void);
void SettingsTypeDouble_Set(int type);  // 4 second generation, else first
