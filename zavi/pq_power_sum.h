/* Power sums: the active power of up to ten channel pairs added into one
 * quantity, the members found at registration by a group key (the member's
 * subidx1 equals the sum's ch). Members stay registered as internal
 * children of the sum. Registration and release in command handlers, the
 * sums in the acquisition thread; all under the daemon lock. */
#ifndef PQ_POWER_SUM_H
#define PQ_POWER_SUM_H

#include <stdint.h>
#include <time.h>

#include "pq_list.h"
#include "pq_wire.h"

#define P_SUM_MEMBERS 10

struct ringbuf;

/* The members of a sum in the order they were found; free entries null. */
typedef struct {
    struct ringbuf *rbn[P_SUM_MEMBERS];
    uint32_t idn[P_SUM_MEMBERS];
} p_sum_t;

/* User data of the interval sums (3 s, 10 min, 2 h, free). */
typedef struct {
    int32_t tlast; /* second of the last emission */
    int32_t t0;    /* interval origin, or the local-time offset */
    int32_t dt;    /* interval length (s); 0 for 3 s */
    bool initialized;
    bool use_3s;
    p_sum_t *ps; /* owned */
} tmp_p_sum_free_t;

int p_sum_cap_check(int cap);
int p_sum_check_compat(const capability_spec_t *cs_sum, const capability_spec_t *cs);
/* 0, -1 (already set up), -10 (not a sum), -11 (memory). */
int p_sum_rbinit(const capability_spec_t *spec, struct ringbuf *rb, p_sum_t *ps);

/* Stores one sum per ring buffer of list; ch >= 0 limits it to the sums
 * whose first member is on channel ch. */
void proc_p_sum(pqlist_head_t *list, timestamp_t time, int ch);
void proc_p_sum_free(timestamp_t time);

int p_sum_register(capability_spec_t *spec, uint32_t *id);
int p_sum_release(uint32_t id);

#endif
