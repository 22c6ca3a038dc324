/* The capability registry: registration, release and the id hashes that
 * capabilities, triggers and events share. Callers hold the daemon lock. */
#ifndef PQ_CAPABILITY_H
#define PQ_CAPABILITY_H

#include <stdint.h>

#include "pq_wire.h"

struct capability;

int cap_register(capability_spec_t *spec, uint32_t *id, struct capability *parent);
int do_release_resource(uint32_t id);
/* Releases everything registered; -1 when memory for the id list ran out
 * (nothing released then). Clears the run flag. */
int ClearAll(void);
int cap_hash_count(void);

/* Id of the capability after `after` in hash order (0 = first), skipping
 * internal ones; 0 when there is none. */
uint32_t cap_hash_next_id(uint32_t after);
/* Writes status 0, the id when with_id is set, and the stored spec of the
 * capability into fd's send buffer; -12 when the id names no capability. */
int cap_reply(int fd, uint32_t id, int with_id);

#endif
