// Makes the service dialogs' callbacks known to the run-time by name.
#pragma once

void ServiceDialogs_RegisterCallbacks(void);
