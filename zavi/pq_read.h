/* The read service of CMD_READ_DATA over the ring store; see pq_read.cpp.
 * Callers hold the daemon lock unless a function says otherwise. */
#ifndef PQ_READ_H
#define PQ_READ_H

#include <stdint.h>

#include "pq_buffer.h"

#define BUFREAD_OK 0
#define BUFREAD_WOULDBLOCK 1
#define BUFREAD_MISSED 2

/* Capabilities with a read waiting to be delivered. */
extern pqlist_head_t pqlist_cap_read;

/* Accepts a CMD_READ_DATA: checks, sends status 0, queues the delivery.
 * Takes the daemon lock itself. */
int buf_read(uint32_t id, int access, const timestamp_t *time, int32_t count, int fd);
/* Delivers what c can get now; with take_lock set it takes the send
 * buffers' lock itself, else its caller holds it. */
int do_buf_read(capability_t *c, int take_lock);
/* One pass over the deferred-read queue (the poll loop's delivery step). */
void buf_serve_deferred(void);
/* Drops the pending reads of a closed connection; returns how many. */
int buf_drop_deferred_of(int fd);
int buf_available(capability_t *c);

#endif
