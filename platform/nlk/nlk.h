// Stream-socket library of the PC program: one TCP connection per handle.
// Handles count up from 1 and are never reused within a run, so a stale
// handle can never reach another connection. Connect and read time-outs come
// from the platform settings ([Timeouts] Connect, default 10 s; Read, the
// longest silence a read or write waits, default 300 s: some replies come
// only after a firmware installation ran on the recorder), scaled by
// [Timeouts] Factor, on the monotonic clock.
#pragma once

enum {
  NLK_COMMUNICATION_FAILURE = -1,  // reset, time-out, other send or receive errors
  NLK_SOCKET_EXCEPTION = -2,       // not an open connection, or a socket in an error state
};

// Host name or dotted address; a non-zero handle, 0 when no connection was made.
int nlk_connect(const char *host, unsigned short port);
// Sends every byte (short sends are continued, interrupted calls retried, a
// peer that has gone gives an error and never SIGPIPE); count or a code above.
int nlk_write(int handle, const void *data, int count);
// Ends the sending direction: the peer reads the end of the request.
int nlk_close_write(int handle);
// Bytes read (> 0), 0 at the peer's orderly end, or a code above.
int nlk_read(int handle, void *destination, int room);
int nlk_disconnect(int handle);
