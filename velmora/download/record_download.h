// Installs the record download into the layers below it: the collection
// file kinds of the file emulation, and ALCLEAN's deletion of the temporary
// index files. The program calls it once at start-up.
#pragma once

void RecordDownload_Bind(void);

// Around a transfer's copy (they nest): the recorder's settings from the
// program's file and the collections' index and window records are read
// once for all the groups it reads, not again for each of them.
void RecordDownload_TransferBegin(void);
void RecordDownload_TransferEnd(void);

// Around an open transfer panel (they nest): each collection of the
// measurement, and its trigger events, are listed by the recorder once, at
// the first open of their index file; the copies then read the groups the
// panel loaded, also while the recorder goes on writing the last one. The
// next panel lists again.
void RecordDownload_ListingBegin(void);
void RecordDownload_ListingEnd(void);
