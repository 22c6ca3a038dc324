/* The trigger registry, its events and the queue of event ids to push to
 * the connections that registered the triggers. Callers hold the daemon
 * lock. */
#ifndef PQ_TRIGGER_H
#define PQ_TRIGGER_H

#include <stdint.h>

#include "pq_list.h"
#include "pq_wire.h"

/* One queued event notification: push evid to connection fd. */
typedef struct evdata {
    pqlist_head_t list;
    int fd;
    uint32_t evid;
} evdata_t;

extern pqlist_head_t pqlist_event_read;

int trig_register(const trigger_spec_t *spec, const unsigned char *data, uint32_t *id, int fd);
int trig_hash_count(void);
int event_hash_count(void);
uint32_t trig_hash_next_id(uint32_t after);
uint32_t event_hash_next_id(uint32_t after);
/* Reply writers of the cursor reads; -12 when the id names nothing. */
int trig_reply(int fd, uint32_t id, int with_id);
int event_reply(int fd, uint32_t id, int with_id, int hold);
/* Fires the manual trigger with this id; -12 unless it is one. */
int trig_manual_by_id(uint32_t id);
/* The connection closed: its triggers keep running, without a receiver. */
void trig_forget_fd(int fd);

struct ringbuf;
/* Evaluates the triggers of a ring buffer that just received a value. */
void trig_check(struct ringbuf *rb);
/* Evaluates the compound triggers after a processing step. */
void trig_proc_compound_list(void);
/* Releases the trigger or event with this id; -12 when there is none. */
int trig_release_resource(uint32_t id);
/* Releases every trigger, then every event (the reset). */
void trig_release_all(void);

#endif
