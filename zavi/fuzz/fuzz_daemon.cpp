/* In-process daemon for the fuzz targets; see fuzz_daemon.h. */
#include "fuzz_daemon.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fuzz_scratch.h"
#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_command.h"
#include "pq_en50160.h"
#include "pq_frequency_pll.h"
#include "pq_lists.h"
#include "pq_log.h"
#include "pq_protocol.h"
#include "pq_read.h"
#include "pq_poll.h"
#include "pq_socket.h"
#include "pq_status.h"
#include "pq_trigger.h"
#include "pqdev.h"

static char dump_dir[512];

void fuzz_check(bool condition, const char *what)
{
    if (!condition) {
        fprintf(stderr, "invariant broken: %s\n", what);
        abort();
    }
}

static void install_interconnection(int n)
{
    interconnection.mask_size = 1;
    interconnection.mask = strdup("f");
    interconnection.dcmask = strdup("0");
    interconnection.n = n;
    interconnection.offset = static_cast<double *>(calloc(4, sizeof(double)));
    interconnection.offset_orig = static_cast<double *>(calloc(4, sizeof(double)));
    interconnection.matrix = static_cast<double *>(calloc(4 * n, sizeof(double)));
    for (int p = 0; p < 4 && p < n; p++)
        interconnection.matrix[p * n + p] = 1.0;
}

void fuzz_daemon_init(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    /* A root given from outside is kept, so that the dump files a request
     * writes can be looked at (make_seeds.py takes its dump seeds so). Our
     * own lies in memory where the machine has it: the dump is synced to
     * disk at every write, and on a disk busy with other work each of the
     * thousands of syncs a run makes can take many milliseconds. */
    const char *root = getenv("PQ_ROOT");
    if (root == nullptr || root[0] == '\0') {
        root = fuzz_scratch::folder("/dev/shm");
        setenv("PQ_ROOT", root, 1);
    }
    /* Set PQ_ZAVI_LOG to see the daemon's messages. */
    setenv("PQ_ZAVI_LOG", "/dev/null", 0);
    zlog_open();
    snprintf(dump_dir, sizeof dump_dir, "%s/data/cv2zavi_dump", root);
    pqdev_sim_reset();
    sem_init(&zavi_status.sem, 0, 1);
    sem_init(&poll_conn.sem, 0, 1);
    zavi_status.frequency = 0;
    zavi_status.n_win = 10;
    zavi_status.flagging_mask = 0;
    zavi_status.ns24_per_tick = 25u << 24;
    install_interconnection(4);
    buf_channel_init();
}

const char *fuzz_daemon_dump_dir(void) { return dump_dir; }

void fuzz_daemon_reset(void)
{
    trig_release_all();
    for (int pass = 0; pass < 4 && cap_hash_count() > 0; pass++)
        for (uint32_t id = cap_hash_next_id(0); id != 0;) {
            uint32_t next = cap_hash_next_id(id);
            do_release_resource(id);
            id = next;
        }
    stat_sig_clear();
    /* The configuration's own reference registration goes with it. */
    frequ_pll_init(2, 0, 0);
    zavi_status.frequency = 0;
    zavi_status.n_win = 10;
    zavi_status.config_lock = 2;
    zavi_status.ch_lock = 0;
    zavi_status.windowing = false;
    zavi_status.flagging_mask = 0;
    fuzz_check(cap_hash_count() == 0, "every capability released");
    fuzz_check(trig_hash_count() == 0 && event_hash_count() == 0, "every trigger and event released");
    fuzz_check(zavi_status.usage == 0, "usage back to 0");
    fuzz_check(zavi_status.free_usage == 0 && zavi_status.dind_usage == 0 && zavi_status.totharm_usage == 0,
               "daemon-wide settings released");
    fuzz_check(pqlist_empty(&pqlist_fft_channel) && pqlist_empty(&pqlist_signal_200ms) &&
                   pqlist_empty(&pqlist_rms_200ms) && pqlist_empty(&pqlist_cap_read),
               "processing lists empty");
    zavi_status.id_cnt = 1;
    zavi_status.run = false;
    zavi_status.acq_failed = false;
    zavi_status.free_start = zavi_status.free_interval = 0;
}

static void drain(int fd)
{
    char scrap[4096];
    while (recv(fd, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
    }
}

void fuzz_daemon_session(const uint8_t *data, size_t size)
{
    int sv[2];
    fuzz_check(socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0, "socket pair");
    int server = sv[0], client = sv[1];
    int big = 1 << 20;
    setsockopt(client, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    setsockopt(server, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    fcntl(client, F_SETFL, O_NONBLOCK);
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = send(client, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break; /* what does not fit is cut off, as by a peer that went */
        sent += static_cast<size_t>(n);
    }
    shutdown(client, SHUT_WR);

    sem_wait(&poll_conn.sem);
    fuzz_check(add_descr(server) == 0, "connection registered");
    sem_post(&poll_conn.sem);
    for (int round = 0; round < 1000; round++) {
        sem_wait(&poll_conn.sem);
        int r = parse_command(server);
        sem_post(&poll_conn.sem);
        sem_wait(&zavi_status.sem);
        buf_serve_deferred();
        sem_post(&zavi_status.sem);
        write_flush();
        drain(client);
        if (r < 0)
            break;
        struct pollfd p = {server, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0)
            break; /* a reply could not be queued whole: the loop would close it */
    }
    sem_wait(&poll_conn.sem);
    del_descr(server);
    sem_post(&poll_conn.sem);
    close(client);
}
