// Stands in for the settings summary the program registers: each run of the
// Print buttons is recorded instead of written and printed.
#pragma once

#include <string>
#include <vector>

// Registers the recorder (after the program's services) and forgets earlier calls.
void SettingsPrintDouble_Install(void);
std::vector<std::string> SettingsPrintDouble_Calls(void);
