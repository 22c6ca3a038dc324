/* Maps the system's fixed paths ("/tmp/pq_sock", "/data/...", "/dev/pq_*")
 * below the directory named by PQ_ROOT, so tests and demos run on private
 * paths. With PQ_ROOT unset every path is returned as it stands. */
#ifndef PQ_ROOT_H
#define PQ_ROOT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the effective path of fixed_path into buf. Returns 0, or -1 when
 * the result does not fit (buf then holds an empty text). */
int pq_root_path(const char *fixed_path, char *buf, size_t size);

#ifdef __cplusplus
}
#endif

#endif
