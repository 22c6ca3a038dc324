// Installs the record download into the layers below it: the collection
// file kinds of the file emulation, and ALCLEAN's deletion of the temporary
// index files. The program calls it once at start-up.
#pragma once

void RecordDownload_Bind(void);
