// A recorder's ini file (user table, network settings) copied to a local file
// in the program's "message" folder, edited there and copied back through
// the remote file layer.
#pragma once

enum { kIniCopyFetch = 0, kIniCopyReturn = 1, kIniCopyRemove = 3 };

// reply: "OK " and the recorder's path ("OK c:\\net\\protocol.ini", or the
// answer to "GETPWDFILENAME"). The recorder path is the device address cut
// before its last "k" (the mailbox folder's name) joined with that path; the
// local copy is the file name in the program's "message" folder, always
// returned in localPath (size bytes). Fetch (0) copies the recorder's file
// (owner-only), return (1) writes the local copy to the recorder as ".tmp",
// moves it over the file ("MOVE") and deletes the local copy, remove (3)
// deletes the recorder's file. 0, or -1 (after a message where the transfer
// itself failed). A file name that is no plain name is refused.
int Get_Ini_Path(int mode, const char *deviceAddress, const char *reply, char *localPath, int size);

// The two paths alone (false when the reply names no plain file).
bool IniCopy_Paths(const char *deviceAddress, const char *reply, char *recorderPath, int recorderSize, char *localPath,
                   int localSize);
