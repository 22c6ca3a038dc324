/* The main thread's poll loop: the commands of every connection, then the
 * deferred reads, the pushed event ids and the send buffers' flush, and
 * the closing of connections with what they left queued. It sits above the
 * connection table, the read service and the triggers; none of them calls
 * back into it. */
#include "pq_poll.h"

#include <stdlib.h>
#include <unistd.h>

#include "pq_command.h"
#include "pq_lock.h"
#include "pq_log.h"
#include "pq_read.h"
#include "pq_socket.h"
#include "pq_status.h"
#include "pq_trigger.h"
#include "pq_util.h"

/* Drops the event ids still queued for fd: a later connection that gets
 * the same descriptor number must never receive them. */
static void drop_event_notifications(int fd)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_event_read) {
        evdata_t *ev = pqlist_entry(pos, evdata_t, list);
        if (ev->fd == fd) {
            pqlist_del(&ev->list);
            free(ev);
        }
    }
}

int del_descr(int fd)
{
    int r = conn_remove(fd);
    if (r != 0)
        return r;

    pq_lock_guard lock(&zavi_status.sem);
    int deleted = buf_drop_deferred_of(fd);
    trig_forget_fd(fd);
    drop_event_notifications(fd);

    if (deleted)
        zdebug("connection released (fd= %d, deleted= %d)\n", fd, deleted);
    else
        zdebug("connection released (fd= %d)\n", fd);
    return 0;
}

/* The command pass: runs the waiting commands of every readable
 * connection and closes the ones that ended, failed or finished closing.
 * Closing happens here, outside any handler, since handlers hold the
 * daemon lock and del_descr takes it. */
static void serve_commands(void)
{
    for (int i = 0; i < poll_conn.cnt; i++) {
        int fd = poll_conn.pfd[i].fd;
        short ev = poll_conn.pfd[i].revents;
        swbuf_t *b = poll_conn.swbuf[i];
        /* A peer that has closed can read no reply: its slot is freed at
         * once, with whatever it sent that has not run yet, so that a
         * flood of short connections cannot keep new clients waiting
         * behind requests nobody waits for. (A peer that only shut its
         * sending side still gets its replies.) */
        bool gone = (ev & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        if (!gone && !b->closing && (ev & POLLIN))
            gone = parse_command(fd) < 0;
        if (b->closing) {
            /* Its requests are no longer read: do not let them wake us. */
            poll_conn.pfd[i].events = 0;
            gone = gone || swbuf_empty(b) || (ev & (POLLERR | POLLHUP | POLLNVAL));
        }
        if (gone) {
            del_descr(fd);
            break; /* the entries after it moved down: serve them next time */
        }
    }
}

/* Pushes queued event ids while the receiver keeps the reserve free;
 * the rest wait for a later iteration. */
static void push_event_ids(void)
{
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_event_read) {
        evdata_t *ev = pqlist_entry(pos, evdata_t, list);
        pq_lock_guard lock(&poll_conn.sem);
        int free_space = 0;
        if (write_avail_unlocked(ev->fd, &free_space) != 0) {
            pqlist_del(&ev->list);
            free(ev);
        } else if (free_space - 4 > SWBUF_RESERVE - 1) {
            unsigned char word[4];
            pq_put_u32(word, ev->evid);
            write_swbuf_unlocked(ev->fd, word, sizeof word);
            pqlist_del(&ev->list);
            free(ev);
        }
    }
}

void poll_loop(void)
{
    for (;;) {
        int r;
        {
            pq_lock_guard lock(&poll_conn.sem);
            /* The accept thread's wake-up descriptor sits after the last
             * connection, so a new client is registered at once rather
             * than at the end of the 100-ms poll. */
            poll_conn.pfd[poll_conn.cnt] = {conn_wake_fd(), POLLIN, 0};
            r = poll(poll_conn.pfd, poll_conn.cnt + 1, 100);
            if (r >= 0) {
                if (poll_conn.pfd[poll_conn.cnt].revents & POLLIN)
                    conn_wake_drain();
                serve_commands();
                conn_register_handed_over();
            }
        }
        if (r < 0) {
            delay(1000);
            continue;
        }

        /* The daemon lock is let go between the steps, so that the
         * acquisition thread is not held up for all three. */
        {
            pq_lock_guard lock(&zavi_status.sem);
            buf_serve_deferred();
        }
        {
            pq_lock_guard lock(&zavi_status.sem);
            push_event_ids();
        }
        {
            pq_lock_guard lock(&zavi_status.sem);
            write_flush();
        }
    }
}
