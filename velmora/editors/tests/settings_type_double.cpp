// The recorder generation the settings editor works for, as the tests set it
// (the settings-editor entry owns the real property).
#include "settings_type_double.h"

static int g_type = 4;

int Property_GetCorvanTypeForSettings(void) { return g_type; }
void SettingsTypeDouble_Set(int type) { g_type = type; }
