/* The connection table, the per-connection send buffers and the accept
 * thread (the main thread's poll loop is pq_poll.h's). The table and the
 * send buffers are guarded by poll_conn.sem; only the main thread ever
 * holds both it and the daemon lock. */
#ifndef PQ_SOCKET_H
#define PQ_SOCKET_H

#include <poll.h>
#include <semaphore.h>
#include <stddef.h>
#include <stdint.h>

#define PQ_MAX_CONN 700
#define SWBUF_INITIAL 256
#define SWBUF_MAX 300000
/* Space kept free for command replies: data blocks and pushed event ids
 * leave at least this much room in a send buffer. */
#define SWBUF_RESERVE 60000

/* Cursors of the first/next reads, plus the bytes of a command index that
 * arrived only in part (kept for the next readable event). */
typedef struct {
    uint32_t idcap;
    uint32_t idtrig;
    uint32_t idev;
    unsigned char idx[4];
    int idx_len;
} conn_t;

/* A byte ring per connection; wptr == rptr is empty unless full is set.
 * closing marks a connection whose reply could not be queued whole: it
 * takes no further commands or replies, and the poll loop closes it once
 * the whole replies before it are sent (or the peer goes), so the client
 * never reads a cut reply. */
typedef struct swbuf {
    unsigned char *buf;
    int wptr;
    int rptr;
    bool full;
    uint32_t size;
    int fd;
    bool closing;
    struct swbuf *hash_next;
    struct swbuf **hash_pprev;
} swbuf_t;

/* pfd has one slot more than the table: the poll loop puts the accept
 * thread's wake-up descriptor after the last connection. */
typedef struct {
    sem_t sem;
    struct pollfd pfd[PQ_MAX_CONN + 1];
    struct pollfd pfd_out[PQ_MAX_CONN];
    conn_t conn[PQ_MAX_CONN];
    swbuf_t *swbuf[PQ_MAX_CONN];
    int cnt;
} poll_t;

extern poll_t poll_conn;

int add_descr(int fd);
/* Frees fd's slot and send buffer and closes it; PQ_ERR_NOCONN when fd
 * is not in the table. What else fd left queued is del_descr's. */
int conn_remove(int fd);
void *listen_on_socket(void *listen_fd);

/* A new connection is handed from the accept thread to the poll loop
 * without waiting for poll_conn.sem, which the loop holds through its
 * whole poll: conn_hand_over queues fd and wakes the loop (its wake-up
 * descriptor, conn_wake_fd, turns readable), and the loop registers what
 * is queued with conn_register_handed_over (caller holds poll_conn.sem).
 * A connection that finds the table full is closed there; while the queue
 * is full, conn_hand_over waits for the loop. */
void conn_hand_over(int fd);
/* The wake-up descriptor; -1 (which poll ignores) when none could be made. */
int conn_wake_fd(void);
/* Resets the wake-up descriptor after it turned readable. */
void conn_wake_drain(void);
void conn_register_handed_over(void);

/* Queue a reply whole (or report how much room is left); PQ_ERR_NOCONN
 * when the connection is gone or being closed. */
int write_swbuf_unlocked(int fd, const void *data, size_t size);
int write_swbuf(int fd, const void *data, size_t size);
int write_avail_unlocked(int fd, int *free_space);
int write_avail(int fd, int *free_space);
void write_flush(void);

/* The connection record of fd, or NULL when fd is not in the table.
 * Caller holds poll_conn.sem. */
conn_t *conn_by_fd(int fd);

/* Nothing waits in the send buffer. */
bool swbuf_empty(const swbuf_t *b);

#endif
