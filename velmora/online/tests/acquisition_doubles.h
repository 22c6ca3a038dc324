// Recording doubles of the acquisitions and the settings dialog, put in
// the panel module's acquisition calls, so that the module is tested on its
// own: each call is one line ("OnlineOscSettings 7 1"), the results come
// from the setters. The configuration flags and the settings pages they set
// are the program's own.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> AcquisitionDoubles_Calls(void);
// Puts the doubles in, with no calls, results 0 and no pages.
void AcquisitionDoubles_Reset(void);
// Gives the panel module its own acquisitions back.
void AcquisitionDoubles_Remove(void);
void AcquisitionDoubles_ClearCalls(void);  // the pages and results stay
void AcquisitionDoubles_SetOscResult(int result);  // OnlineOscSettings (default 0)
void AcquisitionDoubles_SetTnResult(int result);   // OnlineTnSettings (default 0)
// The settings pages CreateSettings "builds" (plain panels; 0 for none).
void AcquisitionDoubles_SetPages(int oscPage, int tnPage);
