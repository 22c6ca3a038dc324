/* Id hashes shared by the capability, trigger and event registries. */
#include "pq_idhash.h"

#include <stddef.h>

// Links nodes embedded in the registries' records into hash chains, allocating nothing. A linked
// node's pprev holds the address of the pointer leading to it, so removal needs neither the table
// nor a search.
void idhash_insert(idhash_t *h, idhash_node_t *node)
{
    idhash_node_t **head = &h->chain[idhash_index(node->id)];
    node->next = *head;
    if (*head)
        (*head)->pprev = &node->next;
    *head = node;
    node->pprev = head;
}

void idhash_remove(idhash_node_t *node)
{
    // A null pprev marks an unlinked node, so removing twice does nothing.
    if (node->pprev == nullptr)
        return;
    *node->pprev = node->next;
    if (node->next)
        node->next->pprev = node->pprev;
    node->next = nullptr;
    node->pprev = nullptr;
}

idhash_node_t *idhash_find(const idhash_t *h, uint32_t id)
{
    for (idhash_node_t *n = h->chain[idhash_index(id)]; n; n = n->next)
        if (n->id == id)
            return n;
    return nullptr;
}

static idhash_node_t *first_from(const idhash_t *h, unsigned chain)
{
    for (unsigned i = chain; i < IDHASH_SIZE; i++)
        if (h->chain[i])
            return h->chain[i];
    return nullptr;
}

idhash_node_t *idhash_next(const idhash_t *h, uint32_t id)
{
    if (id == 0)
        return first_from(h, 0);
    idhash_node_t *cur = idhash_find(h, id);
    if (cur && cur->next)
        return cur->next;
    // Id 256 hashes to (256 ^ 1) & 1023 = 257, so the search resumes at chain 258; after chain
    // 1023 it ends with null.
    return first_from(h, idhash_index(id) + 1);
}

int idhash_count(const idhash_t *h)
{
    int count = 0;
    for (unsigned i = 0; i < IDHASH_SIZE; i++)
        for (idhash_node_t *n = h->chain[i]; n; n = n->next)
            count++;
    return count;
}
