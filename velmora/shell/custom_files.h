// The file-exists test and its file-not-found popup.
#pragma once

// 0 when the file can be opened for reading, else -1; quiet 0 also beeps and
// shows the file-not-found popup.
int IstFileVorhanden(const char *path, int quiet);
// Title and text default to messages 2.021 and 2.022; "#pfadname#" becomes the
// path, "; " and ";" line breaks.
int FehlerMeldung_FileNotFound(const char *path, const char *title, const char *text);
