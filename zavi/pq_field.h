/* Reading request fields and writing replies for the command handlers.
 * Each field is waited for with the protocol's 100 ms limit per arrival
 * and converted from big-endian as soon as it is in. */
#ifndef PQ_FIELD_H
#define PQ_FIELD_H

#include <stddef.h>
#include <stdint.h>

#include "pq_wire.h"

/* 0, or -2 (PQ_ERR_TIMEOUT) when the field did not arrive whole. */
int read_field(int fd, void *buffer, size_t size);
int read_i32(int fd, int32_t *value);
int read_u32(int fd, uint32_t *value);
int read_timestamp(int fd, timestamp_t *value);
/* Reads count doubles sent as one field. */
int read_doubles(int fd, double *values, size_t count);

/* Builds a reply in a small buffer and queues it whole. */
typedef struct {
    unsigned char bytes[128];
    size_t len;
} reply_t;

void reply_begin(reply_t *r); /* starts with status 0 */
void reply_i32(reply_t *r, int32_t v);
void reply_u32(reply_t *r, uint32_t v);
void reply_double(reply_t *r, double v);
void reply_capability_spec(reply_t *r, const capability_spec_t *spec);
void reply_send(int fd, const reply_t *r);
/* The reply of a command that returns nothing but its status 0. */
void reply_ok(int fd);

/* A reply of any length (a data block of CMD_READ_DATA, without status):
 * built whole, then queued whole. A short block is kept in place, a
 * longer one on the heap. */
typedef struct {
    unsigned char head[WIRE_DATA_SPEC + WIRE_TIMESTAMP];
    unsigned char *bytes;
    size_t len;
    size_t size;
} reply_block_t;

/* Room for size bytes; PQ_ERR_NOMEM (and nothing to free) without it. */
int reply_block_begin(reply_block_t *r, size_t size);
void reply_block_data_spec(reply_block_t *r, const data_spec_t *ds);
void reply_block_timestamp(reply_block_t *r, timestamp_t t);
void reply_block_data(reply_block_t *r, const data_t *v);
/* Queues the block, taking the send buffers' lock with take_lock set (its
 * caller holds it otherwise), and frees it. */
void reply_block_send(int fd, reply_block_t *r, int take_lock);

#endif
