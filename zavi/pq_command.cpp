/* The command reader: takes the 4-byte command index without waiting,
 * runs the command's handler, and after a failure discards the waiting
 * input and sends the status word. Runs in the main thread with
 * poll_conn.sem held. */
#include "pq_command.h"

#include <errno.h>
#include <sys/socket.h>

#include "pq_lock.h"
#include "pq_log.h"
#include "pq_protocol.h"
#include "pq_socket.h"
#include "pq_status.h"

typedef int (*handler_t)(int fd);

static int read_event_delete(int fd) { return read_event(0, fd); }
static int read_event_hold(int fd) { return read_event(1, fd); }

static const struct {
    const char *name;
    handler_t handler;
} commands[CMD_COUNT] = {
    {"CMD_WRITE_INTERCONNECTION", write_interconnection},
    {"CMD_WRITE_CAPABILITY", write_capability},
    {"CMD_WRITE_TRIGGER", write_trigger},
    {"CMD_READ_DATA", read_data},
    {"CMD_READ_TRIGGER", read_trigger},
    {"CMD_READ_EVENT", read_event_delete},
    {"CMD_READ_EVENT_AND_HOLD", read_event_hold},
    {"CMD_READ_CAPABILITY", read_capability},
    {"CMD_READ_STATUS", read_status},
    {"CMD_RELEASE", release_resource},
    {"CMD_WRITE_CONFIG", write_config},
    {"CMD_READ_CONFIG", read_config},
    {"CMD_WRITE_TN_CONFIG", write_tn_config},
    {"CMD_READ_TN_CONFIG", read_tn_config},
    {"CMD_DUMP_EN50160", read_dump_en50160},
    {"CMD_WRITE_SYS_CONFIG", write_sys_config},
    {"CMD_READ_SYS_CONFIG", read_sys_config},
    {"CMD_TRIGGER", manual_trigger},
};

/* Collects the command index without waiting. The bytes of an index that
 * arrived only in part stay in the connection record for the next call.
 * Returns 1 with a whole index, 0 when it is not complete yet,
 * PQ_ERR_NOCONN at end of stream or on an error. */
static int take_index(int fd, conn_t *c, uint32_t *index)
{
    while (c->idx_len < 4) {
        ssize_t r = recv(fd, c->idx + c->idx_len, static_cast<size_t>(4 - c->idx_len), MSG_DONTWAIT);
        if (r == 0)
            return PQ_ERR_NOCONN;
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : PQ_ERR_NOCONN;
        }
        c->idx_len += static_cast<int>(r);
    }
    *index = pq_get_u32(c->idx);
    c->idx_len = 0;
    return 1;
}

static void discard_input(int fd)
{
    char scrap[128];
    while (recv(fd, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
    }
}

static void send_status(int fd, int status)
{
    unsigned char word[4];
    pq_put_i32(word, status);
    pq_lock_guard lock(&zavi_status.sem);
    write_swbuf_unlocked(fd, word, sizeof word);
}

int parse_command(int fd)
{
    conn_t *c = conn_by_fd(fd);
    if (c == nullptr)
        return PQ_ERR_NOCONN;
    for (;;) {
        uint32_t index = 0;
        int got = take_index(fd, c, &index);
        if (got <= 0)
            return got;

        int result;
        if (index >= CMD_COUNT) {
            result = PQ_ERR_UNSUPPORTED_CMD;
            zlog(LOG_CRIT, "Unsupported command (fd= %d, err= %d)\n", fd, result);
        } else {
            result = commands[index].handler(fd);
            if (result == 0)
                zdebug("%s successful (fd= %d)\n", commands[index].name, fd);
            else
                zdebug("%s failed (fd= %d, err= %d)\n", commands[index].name, fd, result);
        }
        if (result != 0) {
            if (result != PQ_ERR_PAST)
                discard_input(fd);
            send_status(fd, result);
        }
        int free_space;
        if (write_avail_unlocked(fd, &free_space) != 0)
            return 0; /* a reply could not be queued whole: no more commands */
    }
}
