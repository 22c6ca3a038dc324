/* PQ_ROOT path mapping; see pq_root.h. */
#include "pq_root.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Puts the value of PQ_ROOT before absolute paths and copies other paths unchanged; snprintf
   returns the full length wanted, which tells whether the result was cut off. */
int pq_root_path(const char *fixed_path, char *buf, size_t size)
{
    const char *root = getenv("PQ_ROOT");
    int n;

    /* With no room even for the terminator, buf is left untouched. */
    if (size == 0)
        return -1;
    if (root == NULL || root[0] == '\0' || fixed_path[0] != '/')
        n = snprintf(buf, size, "%s", fixed_path);
    else
        n = snprintf(buf, size, "%s%s", root, fixed_path);
    if (n < 0 || (size_t)n >= size) {
        buf[0] = '\0';
        return -1;
    }
    return 0;
}
