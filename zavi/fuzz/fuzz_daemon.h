/* The daemon's registries in-process for the fuzz targets and fault tests:
 * a four-channel interconnection, the daemon locks and a private PQ_ROOT
 * for the simulated recorder and the dump, set up once per process. */
#ifndef FUZZ_DAEMON_H
#define FUZZ_DAEMON_H

#include <stddef.h>
#include <stdint.h>

/* Sets up the daemon state once; later calls do nothing. */
void fuzz_daemon_init(void);

/* Releases every capability, trigger and event and restarts the ids, so
 * that each input meets the same daemon. Aborts when a registry is not
 * empty afterwards (something was left behind). */
void fuzz_daemon_reset(void);

/* Feeds the bytes to the command reader of one fresh connection as a peer
 * that sends them and closes its sending side, runs the handlers and the
 * deferred reads until the stream ends, and drops the connection. Replies
 * are read and thrown away. */
void fuzz_daemon_session(const uint8_t *data, size_t size);

/* The dump folder below the private root. */
const char *fuzz_daemon_dump_dir(void);

/* Aborts with the message when the condition does not hold. */
void fuzz_check(bool condition, const char *what);

#endif
