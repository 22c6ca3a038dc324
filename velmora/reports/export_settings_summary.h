// The settings summary: the loaded definition's identity, description,
// nominal and limit values and shown channels as aligned text in
// "TmpData.txt" of the export temp folder, printed through the print dialog.
#pragma once

// 0 when written and handed to the print dialog; -1 (after a message) when
// the file cannot be created.
int Excel_Protokoll_Kopf(void);
