/* Id hashes of capabilities, triggers and events: 1024 chains indexed by
 * (id ^ (id >> 8)) & 1023, new entries at the head of their chain. The
 * walk order (chain index, then newest first) stays well defined when the
 * current entry is deleted between two calls. Callers hold the daemon lock. */
#ifndef PQ_IDHASH_H
#define PQ_IDHASH_H

#include <stdint.h>

#define IDHASH_SIZE 1024

typedef struct idhash_node {
    struct idhash_node *next;
    struct idhash_node **pprev;
    uint32_t id;
} idhash_node_t;

typedef struct {
    idhash_node_t *chain[IDHASH_SIZE];
} idhash_t;

static inline unsigned idhash_index(uint32_t id) { return (id ^ (id >> 8)) & (IDHASH_SIZE - 1); }

void idhash_insert(idhash_t *h, idhash_node_t *node);
void idhash_remove(idhash_node_t *node);
idhash_node_t *idhash_find(const idhash_t *h, uint32_t id);
/* The entry after id in walk order; id 0 gives the first. NULL at the end. */
idhash_node_t *idhash_next(const idhash_t *h, uint32_t id);
int idhash_count(const idhash_t *h);

/* The record that embeds node as its member. */
#define idhash_entry(node, type, member) ((type *)((char *)(node) - offsetof(type, member)))

#endif
