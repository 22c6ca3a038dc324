/* Quantity families: what the registry, the ring store and the read
 * service need to know of a quantity code, kept as one row per family
 * beside the catalogue (pq_capability_table.cpp). A family is one code or
 * a run of consecutive codes (the five-member families: 200 ms, 3 s,
 * 10 min, 2 h, free interval). A new quantity adds one row here, its
 * catalogue rows and the file of its stage. */
#ifndef PQ_FAMILY_H
#define PQ_FAMILY_H

#include "pq_wire.h"

struct ringbuf;

/* Traits of a code, as bits. */
enum cap_trait {
    CT_HALF_THIN = 1u << 0,     /* half-cycle values CAPF_HALF thins */
    CT_STAT = 1u << 2,          /* a statistic over another capability */
    CT_PSUM = 1u << 3,          /* a power sum over a group of channels */
    CT_FFT_PARTNER = 1u << 5,   /* the voltage channel in subidx0 is transformed too */
    CT_UNBALANCE = 1u << 6,     /* the other two phases in subidx0, subidx1 */
    CT_ORDER_SUBIDX1 = 1u << 9, /* the order is in subidx1, not subidx0 */
    CT_GROUP = 1u << 10         /* an order range in the order field groups */
};

/* A registration concern of a family: the check of a client's spec before
 * anything is allocated, and the daemon-wide or per-channel setting it
 * takes on registration and gives back on release. Any may be null; only
 * a registration may fail, and then nothing of it is kept. */
typedef struct {
    int (*check)(const capability_spec_t *spec);
    int (*reg)(const capability_spec_t *spec, struct ringbuf *rb);
    void (*unreg)(const capability_spec_t *spec);
} cap_hook_t;

enum { CAP_FAMILY_HOOKS = 2 };
typedef struct {
    const cap_hook_t *h[CAP_FAMILY_HOOKS];
} cap_hooks_t;

typedef int (*ring_setup_t)(const capability_spec_t *spec, struct ringbuf *rb);
typedef void (*ring_teardown_t)(const capability_spec_t *spec);

typedef struct {
    const char *name;
    int first;                /* code of the first member */
    int count;                /* members, in consecutive codes */
    unsigned traits;          /* of every member */
    unsigned first_traits;    /* of the first member alone */
    ring_setup_t setup_first; /* processing data of a new ring buffer: first member */
    ring_setup_t setup_rest;  /* the other members */
    ring_teardown_t teardown; /* before the ring buffer's user data is freed */
    cap_hooks_t hooks;        /* of every member, run in this order */
    cap_hooks_t first_hooks;  /* of the first member alone, run after those */
} cap_family_t;

/* The family of a code; NULL for a code of none. */
const cap_family_t *cap_family(int code);
unsigned cap_traits(int code);
static inline bool cap_has(int code, unsigned trait) { return (cap_traits(code) & trait) != 0; }
/* The member index of code in the family whose first code is first; -1
 * when code is not of that family. */
int cap_member_of(int code, int first);

/* The family's hooks for a ring buffer of spec (0 without one). */
int cap_ring_setup(const capability_spec_t *spec, struct ringbuf *rb);
void cap_ring_teardown(const capability_spec_t *spec);

/* The family's registration hooks for spec, in the row's order: the first
 * failing check's status; the first failing registration's status, with the
 * hooks registered before it released again; the release of all. */
int cap_hooks_check(const capability_spec_t *spec);
int cap_hooks_register(const capability_spec_t *spec, struct ringbuf *rb);
void cap_hooks_unregister(const capability_spec_t *spec);

/* The hooks, each owned by the file of its quantity. */
extern const cap_hook_t fft_bin_hook;    /* FFT bin within the window */
extern const cap_hook_t order_hook;      /* harmonic order (or group) within the window */
extern const cap_hook_t power_hook;      /* one voltage channel per current channel */
extern const cap_hook_t unbalance_hook;  /* one set of phases per channel */
extern const cap_hook_t signal_hook;     /* signalling frequency below half the rate */
extern const cap_hook_t signal_bin_hook; /* that, and the bins the 200 ms stage sums */
extern const cap_hook_t transient_hook;  /* the transient board */
extern const cap_hook_t dind_hook;       /* one inductance weight for the daemon */
extern const cap_hook_t totharm_hook;    /* one highest summed order for the daemon */
extern const cap_hook_t deviation_hook;  /* one nominal value per channel */

#endif
