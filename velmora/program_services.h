// The program's services of the layers above the shell (definition registry
// and files, mailbox command channel, remote-control mailbox), handed to the
// shell and the link once at start-up.
#pragma once

void Velmora_RegisterServices(void);
