/* One handler per command of the daemon socket protocol, and the
 * interconnection table they install. Handlers run in the main thread's
 * command pass (poll_conn.sem held), read their fields with the 100 ms
 * field limit, change state and reply under the daemon lock, and return
 * 0 or the status the command reader then sends. */
#ifndef PQ_PROTOCOL_H
#define PQ_PROTOCOL_H

#include "pq_wire.h"

/* Longest channel mask text accepted from the wire. */
#define PQ_MASK_MAX 64

/* Maps hardware channels to measurement channels. */
typedef struct interconnection {
    int mask_size;
    char *mask;   /* hardware channels in use, lower-case hex */
    char *dcmask; /* DC-coupled hardware channels, same format */
    int n;        /* measurement channels, 1..16; 0 before the first table */
    double *offset_orig;
    double *offset;
    double *matrix; /* nch x n weights, hardware-channel major */
} interconnection_t;

extern interconnection_t interconnection;

int write_interconnection(int fd);
int write_capability(int fd);
int write_trigger(int fd);
int read_data(int fd);
int read_trigger(int fd);
int read_event(int hold, int fd);
int read_capability(int fd);
int read_status(int fd);
int release_resource(int fd);
int write_config(int fd);
int read_config(int fd);
int write_tn_config(int fd);
int read_tn_config(int fd);
int read_dump_en50160(int fd);
int write_sys_config(int fd);
int read_sys_config(int fd);
int manual_trigger(int fd);

#endif
