// Recorder paths of the plain-file link mode. A recorder's share
// ("\\host\rest") or a drive ("X:rest") is reached through the folder the
// program ini section "Shares" names for that host or drive; backslashes are
// path separators.
#pragma once

// The local path into out (size bytes): 0, or -1 when the host or drive has no
// folder (the share is unreachable) or the result does not fit.
int SharePath_Resolve(const char *path, char *out, int size);
