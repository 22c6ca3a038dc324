/* Ring buffers of the registered quantities and the deferred data reads.
 * Callers hold the daemon lock unless a function says otherwise. */
#ifndef PQ_BUFFER_H
#define PQ_BUFFER_H

#include <stdint.h>

#include "pq_wire.h"

void buf_channel_init(void);
/* A run starts: every channel's zero-crossing state starts afresh. */
void buf_channel_restart(void);
/* Accepts a CMD_READ_DATA: checks, sends status 0, queues the delivery.
 * Takes the daemon lock itself. */
int buf_read(uint32_t id, int access, const timestamp_t *time, int32_t count, int fd);
/* One pass over the deferred-read queue (the poll loop's delivery step). */
void buf_serve_deferred(void);
/* Drops the pending reads of a closed connection; returns how many. */
int buf_drop_deferred_of(int fd);

#endif
