/* The acquisition thread: switches the inputs of the interconnection on
 * while capabilities are registered, reads raw sample blocks and hands
 * every record to the processing chain. A hardware failure never ends the
 * thread: it closes the devices, marks the hardware as failed (which the
 * registry and the reads report) and tries again after a pause or on the
 * next interconnection, as long as capabilities are registered. */
#include "pq_calc.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "pq_buffer.h"
#include "pq_channel.h"
#include "pq_clock.h"
#include "pq_lock.h"
#include "pq_log.h"
#include "pq_protocol.h"
#include "pq_trans.h"
#include "pq_status.h"
#include "pq_util.h"
#include "pqdev.h"

#define READ_SIZE PQ_ADCRAW_READ_MAX
#define BACKLOG_BYTES 12288
#define MAX_EXTRA_READS 50
/* Seconds between two attempts to start hardware that failed. */
#define RETRY_SECONDS 10

static bool retry_requested;
/* Ticks an origin serves for (some seconds), well inside calc_time's half
 * range of the 32-bit counter. */
#define ANCHOR_SPAN_TICKS (1u << 28)
/* cdata.time0/ticks0 hold a time read from the hardware. */
static bool anchored;

static bool before_or_equal(timestamp_t a, timestamp_t b)
{
    return a.sec < b.sec || (a.sec == b.sec && a.ns <= b.ns);
}
static time_t retry_at;
/* The input mask the hardware was started with. */
static char started_mask[PQ_MASK_MAX + 1];

void acquisition_retry(void) { retry_requested = true; }

static int highest_bit(const char *mask, int size)
{
    int top = -1;
    for (int b = 0; b < 4 * size; b++)
        if (ch_is_set(mask, b))
            top = b;
    return top;
}

static int hw_inputs(int fd, const char *where)
{
    int inputs = 0;
    if (pqdev_ioctl(fd, PQ_HWINIT_IOC_GET_INPUTS, &inputs) != 0) {
        zlog(LOG_CRIT, "ioctl() on /dev/pq_hwinit failed (%s).\n", where);
        return -1;
    }
    return inputs;
}

int core_init(const interconnection_t *inter)
{
    int fd = pqdev_open(PQ_HWINIT_PATH, O_RDWR);
    if (fd < 0) {
        zlog(LOG_CRIT, "Cannot open /dev/pq_hwinit (core_init).\n");
        return PQ_ERR_FAILED;
    }
    int inputs = hw_inputs(fd, "core_init");
    if (inputs < 0) {
        pqdev_close(fd);
        return PQ_ERR_FAILED;
    }
    if (highest_bit(inter->mask, inter->mask_size) >= inputs) {
        zlog(LOG_CRIT, "Wrong number of channels (core_init).\n");
        pqdev_close(fd);
        return PQ_ERR_FAILED;
    }
    int len = 0;
    if (pqdev_ioctl(fd, PQ_HWINIT_IOC_GET_MASK_LEN, &len) != 0 || len <= 0) {
        zlog(LOG_CRIT, "ioctl() on /dev/pq_hwinit failed (core_init).\n");
        pqdev_close(fd);
        return PQ_ERR_FAILED;
    }
    char *text = static_cast<char *>(malloc(static_cast<size_t>(len) + 1));
    if (text == nullptr) {
        zlog(LOG_CRIT, "Out of memory (core_init).\n");
        pqdev_close(fd);
        return PQ_ERR_FAILED;
    }
    memset(text, '0', static_cast<size_t>(len));
    text[len] = '\0';
    for (int b = 0; b < inputs; b++)
        if (ch_is_set(inter->mask, b))
            ch_do_set(text, b);
    int r = pqdev_ioctl(fd, PQ_HWINIT_IOC_SET_MASK, text);
    if (r != 0)
        zlog(LOG_CRIT, "ioctl(2) on /dev/pq_hwinit failed (core_init).\n");
    free(text);
    pqdev_close(fd);
    return r;
}

int channels_init(int mode, const interconnection_t *inter)
{
    int fd = pqdev_open(PQ_HWINIT_PATH, O_RDWR);
    if (fd < 0) {
        zlog(LOG_CRIT, "Cannot open /dev/pq_hwinit (channels_init).\n");
        return PQ_ERR_FAILED;
    }
    int inputs = hw_inputs(fd, "channels_init");
    pqdev_close(fd);
    if (inputs < 0)
        return PQ_ERR_FAILED;
    fd = pqdev_open(PQ_CONTROL_PATH, O_RDWR);
    if (fd < 0) {
        zlog(LOG_CRIT, "Cannot open /dev/pq_control (channels_init).\n");
        return PQ_ERR_FAILED;
    }
    for (int b = 0; b < inputs; b++) {
        if (!ch_is_set(inter->mask, b))
            continue;
        int arg = b + (mode == CHANNELS_ON ? PQ_CONTROL_SWITCH_ON : 0);
        if (pqdev_ioctl(fd, PQ_CONTROL_IOC_SWITCH_INPUT, &arg) != 0) {
            zlog(LOG_CRIT, "ioctl() on /dev/pq_control failed (channels_init).\n");
            pqdev_close(fd);
            return PQ_ERR_FAILED;
        }
    }
    pqdev_close(fd);
    return 0;
}

void working_thread_close(wtdata_t *wt)
{
    if (wt->fd_raw >= 0)
        pqdev_close(wt->fd_raw);
    if (wt->fd_ctrl >= 0)
        pqdev_close(wt->fd_ctrl);
    free(wt->raw);
    free(wt->ovrfl);
    free(wt->cnt_ovrfl);
    free(wt->buf);
    wt->fd_raw = wt->fd_ctrl = -1;
    wt->raw = nullptr;
    wt->ovrfl = nullptr;
    wt->cnt_ovrfl = nullptr;
    wt->buf = nullptr;
}

int working_thread_init(wtdata_t *wt)
{
    int r = core_init(&interconnection);
    if (r != 0)
        return r;
    r = channels_init(CHANNELS_ON, &interconnection);
    if (r != 0)
        return r;
    int n_ch = get_ch(interconnection.mask);
    wt->n_ch = n_ch;
    wt->raw = static_cast<double *>(calloc(static_cast<size_t>(n_ch), sizeof(double)));
    wt->ovrfl = static_cast<bool *>(calloc(static_cast<size_t>(n_ch), sizeof(bool)));
    wt->cnt_ovrfl = static_cast<int32_t *>(calloc(static_cast<size_t>(n_ch), sizeof(int32_t)));
    wt->buf = static_cast<unsigned char *>(calloc(READ_SIZE, 1));
    wt->first_read = false;
    cdata.count = 0;
    calc_anchor_reset();
    wt->bufsize_min = 2 * n_ch + 14;
    wt->fd_raw = pqdev_open(PQ_ADCRAW_PATH, O_RDONLY);
    wt->fd_ctrl = pqdev_open(PQ_CONTROL_PATH, O_RDONLY);
    bool no_memory = !wt->raw || !wt->ovrfl || !wt->cnt_ovrfl || !wt->buf;
    if (wt->fd_raw < 0 || wt->fd_ctrl < 0 || no_memory) {
        if (wt->fd_raw < 0)
            zlog(LOG_CRIT, "Cannot open /dev/pq_adcraw (working_thread).\n");
        if (wt->fd_ctrl < 0)
            zlog(LOG_CRIT, "Cannot open /dev/pq_control (working_thread).\n");
        if (no_memory)
            zlog(LOG_CRIT, "Out of memory (working_thread).\n");
        working_thread_close(wt);
        channels_init(CHANNELS_OFF, &interconnection);
        return PQ_ERR_FAILED;
    }
    memset(cdata.data, 0, sizeof cdata.data);
    memset(cdata.sqr, 0, sizeof cdata.sqr);
    memset(cdata.status, 0, sizeof cdata.status);
    return 0;
}

static int bytes_available(wtdata_t *wt, int *avail)
{
    if (pqdev_ioctl(wt->fd_raw, PQ_ADCRAW_IOC_GET_AVAIL, avail) != 0) {
        zlog(LOG_CRIT, "ioctl(,PQ_ADCRAW_IOC_GET_AVAIL,) failed.\n");
        return PQ_ERR_FAILED;
    }
    return 0;
}

void calc_anchor_reset(void) { anchored = false; }

void calc_anchor(timestamp_t first, uint32_t ticks, uint32_t ns24)
{
    /* The header's time and the latched tick count disagree by up to a
     * tick (the counter truncates the sample instant). Taken afresh on
     * every read, that jitter would stamp the same tick a few ns apart in
     * rings whose first slot was written during different reads, and the
     * samples of one instant would no longer share a time stamp. So the
     * anchor is carried forward by ticks, and the header taken only when it
     * truly moved (a clock set, a step). */
    if (anchored && ns24 == cdata.ns24_per_tick) {
        timestamp_t carried;
        calc_time(cdata.ticks0, &cdata.time0, ticks, &carried, ns24);
        timestamp_t d = before_or_equal(carried, first) ? sub_time(first, carried) : sub_time(carried, first);
        const uint64_t tolerance = 2 * ((static_cast<uint64_t>(ns24) >> 24) + 1);
        if (d.sec == 0 && d.ns <= tolerance) {
            /* Carried forward, a tick of a fraction of a ns would round
             * once per read: the origin stays while its ticks are near. */
            if (ticks - cdata.ticks0 < ANCHOR_SPAN_TICKS)
                return;
            first = carried;
        }
    }
    cdata.time0 = first;
    cdata.ticks0 = ticks;
    cdata.ns24_per_tick = ns24;
    anchored = true;
}

/* One read of the driver and its records. */
static int read_block(wtdata_t *wt)
{
    uint32_t ns24 = 0;
    if (pqdev_ioctl(wt->fd_raw, PQ_ADCRAW_IOC_READ_NS24_PER_TICK, &ns24) != 0) {
        zlog(LOG_CRIT, "ioctl(,PQ_ADCRAW_IOC_READ_NS24_PER_TICK,) failed.\n");
        return PQ_ERR_FAILED;
    }
    int fs256 = 0;
    if (pqdev_ioctl(wt->fd_ctrl, PQ_CONTROL_IOC_GET_FS, &fs256) != 0 || fs256 <= 0) {
        zlog(LOG_CRIT, "ioctl(,PQ_CONTROL_IOC_GET_FS,) failed.\n");
        return PQ_ERR_FAILED;
    }
    ssize_t n = pqdev_read(wt->fd_raw, wt->buf, READ_SIZE);
    if (n < 0) {
        zlog(LOG_CRIT, "read() from /dev/pq_adcraw failed.\n");
        return PQ_ERR_FAILED;
    }
    if (n < wt->bufsize_min)
        return 0; /* a short read holds no whole record */
    cdata.fs = fs256 / 256.0;
    timestamp_t header = {static_cast<int32_t>(pq_le32(wt->buf)), pq_le32(wt->buf + 4)};
    timestamp_t latency = {0, static_cast<uint32_t>(1.6e10 / cdata.fs)};
    int record = 2 * wt->n_ch + 6;
    const timestamp_t first = sub_time(header, latency);
    calc_anchor(first, pq_le32(wt->buf + PQ_ADCRAW_HEADER_SIZE + 2 * wt->n_ch), ns24);
    if (!wt->first_read) {
        /* Every window of this acquisition begins with or after this
         * record: a client's first value closes one of them. */
        wt->first_read = true;
        zlog(LOG_INFO, "working_thread(): acquisition started at %ld.%09u on the recorder's clock.\n",
             static_cast<long>(first.sec), first.ns);
    }
    zavi_status.ns24_per_tick = ns24;
    for (ssize_t off = PQ_ADCRAW_HEADER_SIZE; off + record <= n; off += record)
        calc_record(wt, wt->buf + off);
    return 0;
}

int working_thread_action(wtdata_t *wt)
{
    int avail = 0;
    if (bytes_available(wt, &avail) != 0)
        return PQ_ERR_FAILED;
    if (avail == 0) {
        zdebug("read() skipped, no samples available.\n");
    } else {
        for (int reads = 0; reads <= MAX_EXTRA_READS; reads++) {
            if (read_block(wt) != 0 || bytes_available(wt, &avail) != 0)
                return PQ_ERR_FAILED;
            if (avail <= BACKLOG_BYTES)
                break;
        }
    }
    if (zavi_status.run)
        tn_process();
    return avail > BACKLOG_BYTES ? 0 : 1;
}

/* Stops acquisition: devices closed, the inputs it started switched off,
 * state released. */
static void acquisition_stop(wtdata_t *wt)
{
    zavi_status.initialised = false;
    working_thread_close(wt);
    interconnection_t started = {};
    started.mask_size = static_cast<int>(strlen(started_mask));
    started.mask = started_mask;
    if (started.mask_size > 0)
        channels_init(CHANNELS_OFF, &started);
    started_mask[0] = '\0';
}

/* The table changed between two passes (everything was released and
 * registered again meanwhile): the records no longer have its layout. */
static bool layout_changed(void)
{
    return interconnection.mask == nullptr || strcmp(started_mask, interconnection.mask) != 0;
}

static void acquisition_failed(wtdata_t *wt)
{
    acquisition_stop(wt);
    zavi_status.acq_failed = true;
    retry_requested = false;
    retry_at = zavi_time() + RETRY_SECONDS;
    zlog(LOG_CRIT, "working_thread(): acquisition stopped, retrying in %d s.\n", RETRY_SECONDS);
}

static bool may_start(void)
{
    if (zavi_status.usage == 0)
        return false;
    if (!zavi_status.acq_failed)
        return true;
    return retry_requested || zavi_time() >= retry_at;
}

void *working_thread(void *)
{
    wtdata_t wt;
    memset(&wt, 0, sizeof wt);
    wt.fd_raw = wt.fd_ctrl = -1;
    pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    zdebug("working_thread(): init prio= %d\n", getpriority(PRIO_PROCESS, static_cast<id_t>(tid)));
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), -10);
    zdebug("working_thread(): priority= %d\n", getpriority(PRIO_PROCESS, static_cast<id_t>(tid)));

    pq_lock_guard lock(&zavi_status.sem);
    for (;;) {
        if (zavi_status.terminate) {
            if (zavi_status.initialised)
                acquisition_stop(&wt);
            return nullptr;
        }
        while (!zavi_status.initialised && !may_start()) {
            pq_lock_release pause(lock);
            zavi_delay(1000);
        }
        if (!zavi_status.initialised) {
            snprintf(started_mask, sizeof started_mask, "%s", interconnection.mask ? interconnection.mask : "");
            if (working_thread_init(&wt) != 0)
                acquisition_failed(&wt);
            else {
                zavi_status.initialised = true;
                zavi_status.acq_failed = false;
            }
        }
        if (zavi_status.initialised && (zavi_status.usage == 0 || layout_changed()))
            acquisition_stop(&wt);
        int result = 1;
        if (zavi_status.initialised) {
            result = working_thread_action(&wt);
            if (result < 0)
                acquisition_failed(&wt);
        }
        pq_lock_release pause(lock);
        /* Caught up: wait for data. Behind: a brief pause all the same, so
         * that commands get the lock between two passes. */
        if (result == 1)
            zavi_delay(30);
        else
            pqdev_usleep(100);
    }
}
