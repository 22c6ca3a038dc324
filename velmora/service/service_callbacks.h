// Makes the service dialogs' callbacks known to the run-time by name.
#pragma once

void ServiceDialogs_RegisterCallbacks(void);
// Hands the connection dialogs the popups they open: the modem strings,
// the TCP/IP settings and the restart offer.
void ServiceDialogs_BindConnectPartners(void);
