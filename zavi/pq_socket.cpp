/* Connection table, send buffers and accept thread (the poll loop that
 * serves them is pq_poll's). Every reply byte goes through its
 * connection's send buffer; only a single write of SWBUF_MAX bytes or more
 * may block the main thread. */
#include "pq_socket.h"

#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "pq_lock.h"
#include "pq_log.h"
#include "pq_status.h"
#include "pq_util.h"

// Moves new connections from the accept thread into the connection table and carries replies out
// to them. listen_on_socket queues each accepted descriptor and signals an eventfd;
// conn_register_handed_over empties that queue into the table through add_descr, which gives the
// connection a ring buffer. write_swbuf puts replies below SWBUF_MAX bytes in the ring, and
// write_flush sends what the sockets take without blocking. The arrays of poll_conn share one
// index per connection, while the hash finds a send buffer by descriptor. The functions ending in
// _unlocked need poll_conn.sem held by their caller.
poll_t poll_conn;

#define SWBUF_HASH_SIZE 50
static swbuf_t *swbufhash[SWBUF_HASH_SIZE];

static unsigned hash_index(int fd) { return static_cast<unsigned>(fd) % SWBUF_HASH_SIZE; }

// hash_pprev points at whichever pointer leads to b, the bucket head or a neighbour's hash_next,
// so unhash_swbuf can unlink b without walking the chain. Descriptors 7 and 57 share bucket 7.
static void hash_swbuf(swbuf_t *b)
{
    swbuf_t **head = &swbufhash[hash_index(b->fd)];
    b->hash_next = *head;
    if (*head)
        (*head)->hash_pprev = &b->hash_next;
    *head = b;
    b->hash_pprev = head;
}

static void unhash_swbuf(swbuf_t *b)
{
    *b->hash_pprev = b->hash_next;
    if (b->hash_next)
        b->hash_next->hash_pprev = b->hash_pprev;
    b->hash_next = nullptr;
    b->hash_pprev = nullptr;
}

static swbuf_t *find_swbuf_by_fd(int fd)
{
    for (swbuf_t *b = swbufhash[hash_index(fd)]; b; b = b->hash_next)
        if (b->fd == fd)
            return b;
    return nullptr;
}

static int find_index(int fd)
{
    for (int i = 0; i < poll_conn.cnt; i++)
        if (poll_conn.pfd[i].fd == fd)
            return i;
    return -1;
}

conn_t *conn_by_fd(int fd)
{
    int i = find_index(fd);
    return i < 0 ? nullptr : &poll_conn.conn[i];
}

// On failure nothing is registered and fd stays open, so closing it is left to the caller, as
// conn_register_handed_over does.
int add_descr(int fd)
{
    if (poll_conn.cnt > PQ_MAX_CONN - 1)
        return PQ_ERR_FAILED;
    swbuf_t *b = static_cast<swbuf_t *>(calloc(1, sizeof(swbuf_t)));
    if (b == nullptr)
        return PQ_ERR_FAILED;
    b->buf = static_cast<unsigned char *>(malloc(SWBUF_INITIAL));
    if (b->buf == nullptr) {
        free(b);
        return PQ_ERR_FAILED;
    }
    b->size = SWBUF_INITIAL;
    b->fd = fd;
    hash_swbuf(b);

    int i = poll_conn.cnt;
    poll_conn.pfd[i] = {fd, POLLIN, 0};
    poll_conn.pfd_out[i] = {fd, POLLOUT, 0};
    poll_conn.conn[i] = conn_t{};
    poll_conn.swbuf[i] = b;
    poll_conn.cnt += 1;
    return 0;
}

// Closes the gap at i by moving the later entries down one, so indexes and conn_by_fd pointers to
// them no longer fit afterwards. With 5 connections and i at 1, 3 entries move.
int conn_remove(int fd)
{
    int i = find_index(fd);
    if (i < 0)
        return PQ_ERR_NOCONN;

    swbuf_t *b = poll_conn.swbuf[i];
    unhash_swbuf(b);
    free(b->buf);
    free(b);

    int later = poll_conn.cnt - i - 1;
    memmove(&poll_conn.pfd[i], &poll_conn.pfd[i + 1], later * sizeof poll_conn.pfd[0]);
    memmove(&poll_conn.pfd_out[i], &poll_conn.pfd_out[i + 1], later * sizeof poll_conn.pfd_out[0]);
    memmove(&poll_conn.conn[i], &poll_conn.conn[i + 1], later * sizeof poll_conn.conn[0]);
    memmove(&poll_conn.swbuf[i], &poll_conn.swbuf[i + 1], later * sizeof poll_conn.swbuf[0]);
    poll_conn.cnt -= 1;
    // Closed last: once closed, the number can come back from accept(), and by then the old hash
    // entry must be gone.
    close(fd);
    return 0;
}

/* Connections accepted but not yet in the table; their own small lock,
 * never held across anything that blocks but the accept thread's wait for
 * room. The queue is short on purpose: when the loop falls behind, the
 * accept thread stops accepting and the kernel's backlog holds the rest,
 * so a client that comes after a flood waits behind a few dead
 * connections, not behind hundreds. */
#define HANDED_MAX 64
static pthread_mutex_t handed_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t handed_room = PTHREAD_COND_INITIALIZER;
static int handed_fd[HANDED_MAX];
static int handed_cnt;
static pthread_once_t wake_once = PTHREAD_ONCE_INIT;
static int wake_fd = -1;

static void wake_init(void)
{
    wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd < 0)
        zlog(LOG_CRIT, "eventfd() failed: new connections wait for the next poll.\n");
}

// pthread_once lets either thread call first and still runs wake_init once; -1 means the eventfd
// could not be created, and the callers here then skip the wake-up.
int conn_wake_fd(void)
{
    pthread_once(&wake_once, wake_init);
    return wake_fd;
}

// One read clears the whole count, so several hand-overs may end in a single wake-up. It belongs
// before conn_register_handed_over: drained after it, a connection queued in between would lose
// its wake-up.
void conn_wake_drain(void)
{
    uint64_t count;
    int fd = conn_wake_fd();
    if (fd >= 0 && read(fd, &count, sizeof count) < 0 && errno != EAGAIN)
        zdebug("conn_wake_drain(): read() returned error=%d\n", errno);
}

void conn_hand_over(int fd)
{
    pthread_mutex_lock(&handed_lock);
    // Rechecked in a loop because a condition wait can return without room having been made.
    while (handed_cnt >= HANDED_MAX)
        pthread_cond_wait(&handed_room, &handed_lock);
    handed_fd[handed_cnt++] = fd;
    pthread_mutex_unlock(&handed_lock);
    // The wake-up follows the queueing, so a loop woken by it finds the descriptor.
    uint64_t one = 1;
    int wake = conn_wake_fd();
    if (wake >= 0 && write(wake, &one, sizeof one) < 0 && errno != EAGAIN)
        zdebug("conn_hand_over(): write() returned error=%d\n", errno);
}

void conn_register_handed_over(void)
{
    // The descriptors are copied out so that handed_lock is free again before the allocations and
    // logging of the registration.
    int fds[HANDED_MAX];
    pthread_mutex_lock(&handed_lock);
    int n = handed_cnt;
    memcpy(fds, handed_fd, n * sizeof fds[0]);
    handed_cnt = 0;
    pthread_cond_signal(&handed_room);
    pthread_mutex_unlock(&handed_lock);
    for (int i = 0; i < n; i++) {
        if (add_descr(fds[i]) != 0) {
            close(fds[i]);
            zlog(LOG_CRIT, "new connection cannot be registered (fd= %d)\n", fds[i]);
        } else {
            zdebug("new connection registered (fd= %d)\n", fds[i]);
        }
    }
}

void *listen_on_socket(void *listen_fd)
{
    int lfd = *static_cast<int *>(listen_fd);
    conn_wake_fd();
    for (;;) {
        unsigned char peer[16];
        socklen_t len = sizeof peer;
        int fd = accept(lfd, reinterpret_cast<struct sockaddr *>(peer), &len);
        if (fd < 0) {
            zlog(LOG_CRIT, "accept() failed.\n");
            /* Out of descriptors or a transient error: do not spin. */
            delay(100);
            continue;
        }
        conn_hand_over(fd);
    }
    return nullptr;
}

// Equal pointers mean empty or full, and the full flag tells which. With size 100, rptr 70 and
// wptr 20 the data wraps, and 100 - 50 = 50 bytes are used.
static uint32_t swbuf_used(const swbuf_t *b)
{
    if (b->full)
        return b->size;
    if (b->wptr >= b->rptr)
        return static_cast<uint32_t>(b->wptr - b->rptr);
    return b->size - static_cast<uint32_t>(b->rptr - b->wptr);
}

// A failed realloc leaves the old buffer and its queued bytes as they were.
static bool swbuf_grow(swbuf_t *b)
{
    if (b->size >= SWBUF_MAX)
        return true;
    unsigned char *grown = static_cast<unsigned char *>(realloc(b->buf, SWBUF_MAX));
    if (grown == nullptr)
        return false;
    b->buf = grown;
    b->size = SWBUF_MAX;
    return true;
}

static int write_copy(swbuf_t *b, const unsigned char *data, int n)
{
    if (b->full || n == 0)
        return 0;
    // At the initial size the ring never wraps, as a write that would reach its end grows the
    // buffer first. The queued bytes are thus one run from rptr to wptr, which stays valid in the
    // larger ring.
    if (b->size == SWBUF_INITIAL && b->wptr + n >= SWBUF_INITIAL && !swbuf_grow(b)) {
        zlog(LOG_CRIT, "write_copy(): Reallocation of buffer failed.\n");
        return 0;
    }
    int space = b->wptr < b->rptr ? b->rptr - b->wptr : static_cast<int>(b->size) + b->rptr - b->wptr;
    int count = n < space ? n : space;
    // With size 100, wptr 70 and rptr 30, 60 bytes split into 30 at the end and 30 at the start;
    // wptr lands on rptr and full is set.
    int first = static_cast<int>(b->size) - b->wptr;
    if (first > count)
        first = count;
    memcpy(b->buf + b->wptr, data, first);
    memcpy(b->buf, data + first, count - first);
    b->wptr = (b->wptr + count) % static_cast<int>(b->size);
    if (count == space)
        b->full = true;
    return count;
}

/* One non-blocking send of the contiguous unsent run. */
static void write_do(swbuf_t *b)
{
    if (!b->full && b->wptr == b->rptr)
        return;
    // A wrapped or full ring is sent up to its end only; the part at the start waits for the next
    // call.
    int end = (b->wptr > b->rptr) ? b->wptr : static_cast<int>(b->size);
    unsigned len = static_cast<unsigned>(end - b->rptr);
    ssize_t sent = send(b->fd, b->buf + b->rptr, len, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0) {
        zdebug("write_do(fd=%u): send() returned error=%d\n", b->fd, errno);
        return;
    }
    if (sent == 0)
        return;
    b->rptr = (b->rptr + static_cast<int>(sent)) % static_cast<int>(b->size);
    b->full = false;
    if (b->rptr == b->wptr) {
        // Going back to the start while empty lets small replies keep to the initial size.
        b->rptr = b->wptr = 0;
        zdebug("write_do(fd=%u): %u bytes sent.\n", b->fd, static_cast<unsigned>(sent));
    } else if (static_cast<unsigned>(sent) < len) {
        zdebug("write_do(fd=%u): only %d/%u bytes sent.\n", b->fd, static_cast<int>(sent), len);
    }
}

/* A write of SWBUF_MAX bytes or more bypasses the ring once it has
 * drained, so the reply order holds; this is the one blocking write. */
static int write_direct(swbuf_t *b, const void *data, size_t size)
{
    zdebug("write_force(): writing to socket may block.\n");
    while (b->full || b->wptr != b->rptr) {
        write_do(b);
        if (b->full || b->wptr != b->rptr) {
            struct pollfd p = {b->fd, POLLOUT, 0};
            if (poll(&p, 1, 1000) < 0 && errno != EINTR)
                return PQ_ERR_NOCONN;
        }
    }
    return write_loop(b->fd, data, size);
}

int write_swbuf_unlocked(int fd, const void *data, size_t size)
{
    swbuf_t *b = find_swbuf_by_fd(fd);
    if (b == nullptr || b->closing)
        return PQ_ERR_NOCONN;
    if (size == 0)
        return 0;
    if (size >= SWBUF_MAX)
        return write_direct(b, data, size);

    /* A reply is queued whole or not at all: a cut reply would leave the
     * client reading the next reply from the middle of this one. */
    for (;;) {
        // Room is measured against SWBUF_MAX even while the buffer is small, as write_copy grows
        // it when needed.
        if (size <= SWBUF_MAX - swbuf_used(b)) {
            int copied = write_copy(b, static_cast<const unsigned char *>(data), static_cast<int>(size));
            if (static_cast<size_t>(copied) == size)
                return copied;
            break;
        }
        uint32_t before = swbuf_used(b);
        write_do(b);
        // No progress means the socket takes nothing now, and waiting for it here would block.
        if (swbuf_used(b) == before)
            break;
    }
    // From here on writes and write_avail fail with PQ_ERR_NOCONN, so no later reply is queued
    // behind the missing one.
    b->closing = true;
    zlog(LOG_CRIT, "reply does not fit the send buffer, closing connection (fd= %d)\n", fd);
    return PQ_ERR_NOCONN;
}

int write_swbuf(int fd, const void *data, size_t size)
{
    pq_lock_guard lock(&poll_conn.sem);
    return write_swbuf_unlocked(fd, data, size);
}

int write_avail_unlocked(int fd, int *free_space)
{
    swbuf_t *b = find_swbuf_by_fd(fd);
    if (b == nullptr || b->closing)
        return PQ_ERR_NOCONN;
    *free_space = static_cast<int>(SWBUF_MAX - swbuf_used(b));
    return 0;
}

int write_avail(int fd, int *free_space)
{
    pq_lock_guard lock(&poll_conn.sem);
    return write_avail_unlocked(fd, free_space);
}

// The zero timeout makes poll() return at once. Connections with nothing queued are polled too,
// and write_do returns early for them.
void write_flush(void)
{
    pq_lock_guard lock(&poll_conn.sem);
    int cnt = poll_conn.cnt;
    int ready = poll(poll_conn.pfd_out, cnt, 0);
    if (ready < cnt)
        zdebug("write_flush(): write to socket would block\n");
    if (ready > 0) {
        for (int i = 0; i < cnt; i++)
            if (poll_conn.pfd_out[i].revents & POLLOUT)
                write_do(poll_conn.swbuf[i]);
    }
}

bool swbuf_empty(const swbuf_t *b) { return !b->full && b->wptr == b->rptr; }
