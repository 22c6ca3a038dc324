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
    CT_POWER = 1u << 4,         /* the voltage channel in subidx0 */
    CT_FFT_PARTNER = 1u << 5,   /* that voltage channel is transformed too */
    CT_UNBALANCE = 1u << 6,     /* the other two phases in subidx0, subidx1 */
    CT_SIGNAL = 1u << 7,        /* a signalling frequency (float bits) */
    CT_ORDERED = 1u << 8,       /* a harmonic order, checked against the window */
    CT_ORDER_SUBIDX1 = 1u << 9, /* the order is in subidx1, not subidx0 */
    CT_GROUP = 1u << 10,        /* an order range in the order field groups */
    CT_FFT_BIN = 1u << 11,      /* an FFT bin in subidx0 */
    CT_DIND = 1u << 12,         /* the inductance weight alpha in subidx0 */
    CT_TOTHARM = 1u << 13,      /* the highest order summed in subidx1 */
    CT_DEVIATION = 1u << 14     /* under- or overdeviation of the RMS */
};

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

#endif
