// Recording doubles of the acquisitions and the settings dialog, so that the
// online panel's module is tested on its own: each call is one line
// ("OnlineOscSettings 7 1"), the results come from the setters.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> AcquisitionDoubles_Calls(void);
void AcquisitionDoubles_Reset(void);
void AcquisitionDoubles_ClearCalls(void);  // the pages and results stay
void AcquisitionDoubles_SetOscResult(int result);  // OnlineOscSettings (default 0)
void AcquisitionDoubles_SetTnResult(int result);   // OnlineTnSettings (default 0)
// The settings pages CreateSettings "builds" (plain panels; 0 for none).
void AcquisitionDoubles_SetPages(int oscPage, int tnPage);
