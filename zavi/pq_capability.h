/* The capability registry: the capability record, the catalogue of
 * quantity codes with their dependencies, registration and release, and
 * the capability id hash. Callers hold the daemon lock. */
#ifndef PQ_CAPABILITY_H
#define PQ_CAPABILITY_H

#include <stdint.h>

#include "pq_idhash.h"
#include "pq_list.h"
#include "pq_wire.h"

/* Time units of catalogue rows that are not a plain number of seconds. */
#define TU_NONE 0.0
#define TU_HCYCLE (-1.0)
#define TU_CYCLE (-2.0)
#define TU_TRANSIENT (-3.0)

/* How a row's ring buffer is found in the channel record. */
enum slot_index { SLOT_NONE, SLOT_PLAIN, SLOT_SUBIDX0, SLOT_SUBIDX1, SLOT_SIGNAL };

typedef struct {
    int cap;
    pqlist_head_t *list; /* processing list of a new ring buffer, or NULL */
    double timeUnit;     /* seconds between values, or a TU_ marker */
    int capNeeded[5];    /* internal dependencies, ended by -1 */
    bool needsFft;
    bool needsFree;
    int slot;            /* offset of the slot in channel_t, with slot_kind */
    int slot_kind;       /* enum slot_index */
    int slot_len;        /* number of slots of an array slot */
} cap_dep_t;

extern const cap_dep_t cap_dep_list[];
const cap_dep_t *cap_dep_find(int code);

struct ringbuf;

typedef struct capability {
    uint32_t id;
    int rptr;
    bool empty;
    int lost;
    struct ringbuf *rb;
    pqlist_head_t pqlist_cap;  /* in the ring buffer's reader list */
    pqlist_head_t pqlist_read; /* in the deferred-read queue */
    idhash_node_t hash;
    capability_spec_t cs;
    int requested;
    int fd;
    bool isDummy;
    pqlist_head_t pqlist_parent; /* the internal capabilities of this one */
    pqlist_head_t pqlist_child;  /* in the parent's list */
    bool writeHalf;
    int cntHalf;
    uint32_t defer_count;
    uint32_t defer_start;
    bool defer_recheck;
    timestamp_t defer_time;
    bool no_ns;
    unsigned traits; /* of its family (pq_family.h), from cap_new on */
} capability_t;

extern idhash_t caphash;

/* A capability holding a copy of spec, its lists empty and the rest zero;
 * NULL when out of memory. */
capability_t *cap_new(const capability_spec_t *spec);
int cap_register(capability_spec_t *spec, uint32_t *id, capability_t *parent);
int do_release_capability(capability_t *c);
int do_release_resource(uint32_t id);
/* Releases everything registered; -1 when memory for the id list ran out
 * (nothing released then). Clears the run flag. */
int ClearAll(void);
int cap_hash_count(void);
capability_t *cap_find(uint32_t id);

/* Id of the capability after `after` in hash order (0 = first), skipping
 * internal ones; 0 when there is none. */
uint32_t cap_hash_next_id(uint32_t after);
/* Writes status 0, the id when with_id is set, and the stored spec of the
 * capability into fd's send buffer; -12 when the id names no capability. */
int cap_reply(int fd, uint32_t id, int with_id);

/* Adds (removes) the channels a capability has transformed; the
 * frequency lock uses it for its reference channel (CAP_PLL, channel 16). */
void cap_fft_register(const capability_spec_t *spec);
void cap_fft_unregister(const capability_spec_t *spec);

/* Catalogue queries. */
int free_cap_check(int code);
/* The common free interval: a registration's check (-13), its use and
 * its release; nothing for codes that do not use it. */
int cap_free_check(const capability_spec_t *spec);
void cap_free_register(const capability_spec_t *spec);
void cap_free_unregister(const capability_spec_t *spec);
int cap_select_dummy(int code, const int **needed);
int buf_add_calc(int code, struct ringbuf *rb);
bool cap_write_half(const capability_spec_t *spec);
void cap_no_ns(const capability_spec_t *spec, bool *no_ns);
int cap_get_n_group(const capability_t *c, int *n);
bool cap_is_stat(int code);
bool cap_is_psum(int code);
/* Signalling frequency of a signalling capability (float bits). */
double cap_signal_frequency(const capability_spec_t *spec);
/* Seconds per value by catalogue and frequency; 0 when it has none. */
double cap_row_timeunit(const capability_spec_t *spec);

/* Local-time alignment of 2-hour and daily intervals. */
int local_get_offset(int *offset, int ahead);
void local_set_offset(capability_spec_t *spec);
void local_update_offset(int interval, int *offset, bool *suppress_next);

/* Acquisition cannot start: registrations are refused with this status. */
#define PQ_ERR_HARDWARE PQ_ERR_TNHW

#endif
