/* The main thread's poll loop over the connection table, and the closing
 * of a connection with what it left queued. See pq_poll.cpp. */
#ifndef PQ_POLL_H
#define PQ_POLL_H

/* Removes fd from the connection table and drops its deferred reads,
 * trigger pushes and queued event ids; PQ_ERR_NOCONN when fd is not in
 * the table. Takes the daemon lock: its caller must not hold it. */
int del_descr(int fd);

/* The main thread's loop; never returns. */
void poll_loop(void);

#endif
