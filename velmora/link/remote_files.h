// The remote file layer: the recorder's files read and written through eight
// functions shaped like the C library's, whatever the link is. kommline picks
// how each call is carried out: 0 plain files (local disk or the recorder's
// share), 1 serial line, 2 modem, 3 text commands through the NetBIOS client.
// Handles are ints and 0 is never valid; a handle is only valid in the mode
// it was opened in.
#pragma once

#include "stations/link_mode.h"

int gfopen(const char *path, const char *mode);
int gfclose(int handle);
int gfseek(int handle, long offset, int whence);
long gftell(int handle);
// Bytes read (not items); 0 on failure or a cancel in the progress dialog
// (a progress-text dialog, or 0 or less for none).
int gfread(void *buffer, int itemSize, int itemCount, int handle, int progressDialog);
// Reads asked of the layer so far: every one is an exchange with the
// recorder, so the readers that batch them can be held to it.
long gfread_count(void);
// Mode 0: items written; other modes: bytes the peer took; 0 on failure.
int gfwrite(const void *data, int itemSize, int itemCount, int handle, int progressDialog);
int gremove(const char *path);
int grename(const char *oldPath, const char *newPath);
