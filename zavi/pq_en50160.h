/* EN 50160 statistics: minimum, maximum, class histogram, average and
 * maximum with a linked value, each condensing one source capability over
 * fixed intervals into one emitted value (or histogram) per interval.
 * Updated whenever the source stores a value, closed at the interval
 * boundaries, kept across a power loss by the dump. Every function runs
 * under the daemon lock. */
#ifndef PQ_EN50160_H
#define PQ_EN50160_H

#include <stdint.h>
#include <time.h>

#include "pq_list.h"
#include "pq_wire.h"

struct ringbuf;
struct capability;

typedef enum { STAT_MIN = 0, STAT_MAX, STAT_CLASSIFY, STAT_AVERAGE, STAT_MAX_LINK } stat_type_t;

/* Option bits of a statistic's flags. */
#define STATF_SQUARES 0x2u   /* the source stores squares */
#define STATF_HALF 0x8u      /* only values that may start a half-cycle reply */
#define STATF_X10000 0x10u   /* client units are 10000 times the stored values */
#define STATF_DIFF 0x20u     /* over the difference to the previous source value */
#define STATF_EXT_TIME 0x40u /* extremes carry their own time */
#define STATF_FLAGGED 0x80u  /* take flagged values instead of skipping them */
#define STATF_PERSIST 0x100u /* kept across a power loss by the dump */

/* Status bits a statistic writes. */
#define ST_STAT_FLAGGED 0x10000u
#define ST_STAT_RESTORED 0x2000000u
#define ST_STAT_MOVED_BACK 0x4000000u

/* Largest ring buffer of a statistic; the dump restores every size that
 * registration accepts. */
#define STAT_BUFSIZE_MAX 10000000
#define STAT_CLASSES_MAX 128

typedef struct pqstat {
    pqlist_head_t pqlist_stat;       /* in the source ring buffer's statistics list */
    pqlist_head_t pqlist_all;        /* in one of the three processing lists */
    pqlist_head_t pqlist_link_check; /* in rb_link's re-check list */
    struct ringbuf *rb;
    struct ringbuf *rb_link;
    uint32_t id;
    double minmax;
    timestamp_t mmtime;
    uint32_t status;
    bool initialised;
    double *cldef;
    int *hist;
    int clsize;
    stat_type_t type;
    time_t tlast;
    int t0;
    uint32_t dt;
    double average;
    int count;
    data_t data_link;
    uint32_t flags;
    int n_stat_harm_group;
    struct pqstat **stat_harm_group;
    bool use_3s;
    bool use_10s;
    bool writeHalf;
    bool flagged;
    /* The dummy children that keep the source (and linked) ring buffers. */
    struct capability *child_src;
    struct capability *child_link;
} stat_t;

extern pqlist_head_t pqlist_stat_10s;

int stat_cap_check(int cap);
int stat_group_cap_check(const struct capability *c);
int stat_search(const double *cldef, double value, int n);
int stat_get_val_link(stat_t *stat);
void stat_check_time(data_t *data, timestamp_t time);
/* The statistic of a registered statistic capability, or NULL. */
stat_t *stat_of(uint32_t id);

/* Dump and restore. */
int stat_reregister(const capability_spec_t *cs, uint32_t *id, stat_t **stat1);
/* Forgets every signature waiting to be claimed. */
void stat_sig_clear(void);

/* Statistics over harmonic groups. */
int stat_register_harm_group(const capability_spec_t *cs, stat_t *stat);
int stat_unregister_harm_group(stat_t *stat);
void proc_stat_harm_group(stat_t *stat);
int stat_set_dummy(int dummy, const stat_t *stat);

/* 0 once both dump files are written and synced, else a failure status. */
int stat_dump(void);
void stat_restore(void);

/* Statistics (their capabilities and the values they take in). */
int stat_register(capability_spec_t *spec, uint32_t *id, void *stat1);
int stat_release(uint32_t id);
void stat_update(struct ringbuf *rb);
void stat_get_val_link_recheck(pqlist_head_t *list, const data_t *data);
void proc_stat(pqlist_head_t *list, timestamp_t time, int ch);
extern pqlist_head_t pqlist_stat_all;
extern pqlist_head_t pqlist_stat_3s;

#endif
