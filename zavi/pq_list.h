/* The daemon's intrusive circular doubly linked list. A head whose links
 * point to itself is an empty list; an unlinked node points to itself, so
 * unlinking twice is harmless. */
#ifndef PQ_LIST_H
#define PQ_LIST_H

#include <stddef.h>

typedef struct pqlist_head {
    struct pqlist_head *next;
    struct pqlist_head *prev;
} pqlist_head_t;

#define PQLIST_HEAD_INIT(name) { &(name), &(name) }

static inline void pqlist_init(pqlist_head_t *node)
{
    node->next = node;
    node->prev = node;
}

static inline void pqlist_add_tail(pqlist_head_t *node, pqlist_head_t *head)
{
    node->prev = head->prev;
    node->next = head;
    head->prev->next = node;
    head->prev = node;
}

static inline void pqlist_del(pqlist_head_t *node)
{
    node->prev->next = node->next;
    node->next->prev = node->prev;
    pqlist_init(node);
}

static inline int pqlist_empty(const pqlist_head_t *head) { return head->next == head; }

/* The record that embeds node as its member. */
#define pqlist_entry(node, type, member) \
    ((type *)((char *)(node) - offsetof(type, member)))

/* Walks a list; the successor is taken first so the body may unlink pos. */
#define pqlist_for_each_safe(pos, n, head) \
    for ((pos) = (head)->next, (n) = (pos)->next; (pos) != (head); (pos) = (n), (n) = (pos)->next)

#endif
