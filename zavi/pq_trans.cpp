/* The transient board: configuration, the board's requests, the arming
 * cycle run by the acquisition loop (daemon lock held), the arming thread
 * and the sample-reading thread. Both threads give tn_sem up while they
 * wait and check afterwards that the armed trigger is still the one they
 * started with; the reading thread takes the daemon lock (before tn_sem)
 * only to store samples and create events. Times are ns in 64 bits. */
#include "pq_trans.h"

#include <atomic>
#include <fcntl.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "pq_capability.h"
#include "pq_clock.h"
#include "pq_flicker_design.h"
#include "pq_lock.h"
#include "pq_log.h"
#include "pq_status.h"
#include "pq_trigger_proc.h"
#include "pq_util.h"
#include "pqdev.h"

static const tn_status_t tn_status_def = [] {
    tn_status_t s;
    memset(&s, 0, sizeof s);
    s.conf.rate = -1;
    s.fd = -1;
    return s;
}();

tn_status_t tn_status = tn_status_def;
sem_t tn_sem;
filter_iir_t tn_highpass = {0, nullptr};

/* Consecutive deferrals of the arming while a reader is inside the
 * previous record; each one lengthens the holdoff by a second. */
static int wait_buf = 0;
/* Counts arming starts, so that an arming thread overtaken by a newer
 * one (even for the same trigger) ends without touching the board. */
static unsigned arm_generation = 0;

/* Arming and reading threads not yet ended. */
static std::atomic<int> threads_running{0};

#define TN_MAX_DEFERRALS 15
#define TN_WAIT_MS 10

static int thread_priority(void)
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

int tn_setup(void)
{
    if (tn_status.sem_initialised)
        return 0;
    if (sem_init(&tn_sem, 0, 1) != 0)
        return PQ_ERR_FAILED;
    if (pthread_attr_init(&tn_status.pthread_attr) != 0) {
        sem_destroy(&tn_sem);
        return PQ_ERR_FAILED;
    }
    if (pthread_attr_setdetachstate(&tn_status.pthread_attr, PTHREAD_CREATE_DETACHED) != 0) {
        pthread_attr_destroy(&tn_status.pthread_attr);
        sem_destroy(&tn_sem);
        return PQ_ERR_FAILED;
    }
    tn_status.sem_initialised = true;
    return 0;
}

int tn_threads_running(void) { return threads_running.load(); }

/* Starts a detached thread, counted until its body returns. */
static int start_thread(void *(*body)(void *), void *arg)
{
    struct start_t {
        void *(*body)(void *);
        void *arg;
    };
    start_t *s = static_cast<start_t *>(malloc(sizeof *s));
    if (s == nullptr)
        return PQ_ERR_FAILED;
    s->body = body;
    s->arg = arg;
    threads_running.fetch_add(1);
    pthread_t thread;
    int r = pthread_create(
        &thread, &tn_status.pthread_attr,
        [](void *p) -> void * {
            start_t run = *static_cast<start_t *>(p);
            free(p);
            run.body(run.arg);
            threads_running.fetch_sub(1);
            return nullptr;
        },
        s);
    if (r != 0) {
        threads_running.fetch_sub(1);
        free(s);
        return PQ_ERR_FAILED;
    }
    return 0;
}

int tn_rate_period_ns(int rate)
{
    switch (rate) {
    case 1: return 100;
    case 3: return 200;
    case 9: return 500;
    case 19: return 1000;
    case 39: return 2000;
    case 99: return 5000;
    case 199: return 10000;
    default: return -1;
    }
}

int tn_get_timeunit_ns(void) { return tn_rate_period_ns(tn_status.conf.rate); }

double tn_get_timeunit(void) { return tn_get_timeunit_ns(); }

int tn_level_code(double level, double scale, int *code)
{
    double c = level / scale / 2 + 0.5;
    if (!isfinite(c))
        return PQ_ERR_FAILED;
    if (c < 0)
        c = 0;
    if (c > 1023)
        c = 1023;
    *code = static_cast<int>(c);
    return 0;
}

int tn_arm_waits(int post, int period_ns)
{
    int fill = static_cast<int>((0x40000 - 4.0 * post) * 1e-6 * period_ns + 0.5);
    int n = (fill + 9) / 10;
    return n < 1 ? 1 : n;
}

timestamp_t tn_time_add_ns(timestamp_t t, int64_t ns)
{
    int64_t total = static_cast<int64_t>(t.sec) * 1000000000LL + t.ns + ns;
    int64_t sec = total / 1000000000LL, rest = total % 1000000000LL;
    if (rest < 0) {
        rest += 1000000000LL;
        sec -= 1;
    }
    timestamp_t r;
    r.sec = static_cast<int32_t>(sec);
    r.ns = static_cast<uint32_t>(rest);
    return r;
}

static int64_t time_ns(timestamp_t t) { return static_cast<int64_t>(t.sec) * 1000000000LL + t.ns; }

/* ---- board requests ---- */

static int board_request(int fd, unsigned long request, void *arg)
{
    int own = -1;
    if (fd < 0) {
        own = pqdev_open(PQ_TRANSIENT_PATH, O_RDWR);
        if (own < 0)
            return -1;
        fd = own;
    }
    int r = pqdev_ioctl(fd, request, arg);
    if (own >= 0)
        pqdev_close(own);
    return r;
}

static int write_word(int fd, unsigned long request, uint16_t value)
{
    uint32_t w = value;
    return board_request(fd, request, &w);
}

int tn_reset(int fd) { return board_request(fd, PQ_TN_IOC_RESET, nullptr); }
int tn_writelevel(int fd, uint16_t level) { return write_word(fd, PQ_TN_IOC_WRITE_LEVEL, level); }
int tn_writerate(int fd, uint16_t rate) { return write_word(fd, PQ_TN_IOC_WRITE_RATE, rate); }
int tn_writepost(int fd, uint16_t post) { return write_word(fd, PQ_TN_IOC_WRITE_POST, post); }

int tn_readstat(int fd, uint16_t *status)
{
    uint32_t w = 0;
    int r = board_request(fd, PQ_TN_IOC_READ_STATUS, &w);
    *status = static_cast<uint16_t>(w);
    return r;
}

int tn_readtime(int fd, time_info_t *info) { return board_request(fd, PQ_TN_IOC_READ_TIME, info); }

/* ---- configuration ---- */

int tn_wconfig(const tn_config_t *config)
{
    if (tn_setup() != 0)
        return PQ_ERR_NOMEM;
    int period = tn_rate_period_ns(config->rate);
    if (period < 0)
        return PQ_ERR_TNRATE;
    pq_lock_guard lock(&tn_sem);
    if (tn_status.bufsize_max != 0 && config->rate != tn_status.conf.rate)
        return PQ_ERR_TNRATE;
    tn_status.conf = *config;
    butterworth(1, TN_HIGHPASS_HZ, 1e9 / period, &tn_highpass, 1);
    trigger_t *t = tn_status.trig;
    int code;
    if (t && !t->deleted && tn_level_code(t->data.tn.level, config->scale[t->ch], &code) == 0) {
        tn_status.level = code;
        if (!(t->flags & TRF_TN_NOLEVEL) && tn_status.fd >= 0)
            tn_writelevel(tn_status.fd, static_cast<uint16_t>(code));
    }
    return 0;
}

void tn_rconfig(tn_config_t *config) { *config = tn_status.conf; }

/* ---- arming ---- */

/* The trigger the thread started with is still armed on an open board. */
static bool still_armed(const trigger_t *t, uint32_t id)
{
    return tn_status.trig == t && t->id == id && tn_status.fd >= 0;
}

/* Gives tn_sem, which the caller holds, up for a pause. */
static void pause_unlocked(int ms)
{
    pq_lock_release pause(&tn_sem);
    zavi_delay(ms);
}

static void *tn_arm_thread(void *arg)
{
    unsigned generation = static_cast<unsigned>(reinterpret_cast<uintptr_t>(arg));
    zdebug("tn_arm_thread(): init prio= %d\n", thread_priority());
    pq_lock_guard lock(&tn_sem);
    trigger_t *t = tn_status.trig;
    if (t == nullptr) {
        tn_status.tn_stat = TN_IDLE;
        return nullptr;
    }
    uint32_t id = t->id;
    auto mine = [&] { return generation == arm_generation && still_armed(t, id); };
    if (!mine())
        return nullptr;
    int rate = tn_status.conf.rate;
    tn_reset(tn_status.fd);
    tn_writelevel(tn_status.fd, 0xffff);
    tn_writerate(tn_status.fd, static_cast<uint16_t>(rate));
    pause_unlocked(5);
    if (!mine())
        return nullptr;
    tn_writepost(tn_status.fd, static_cast<uint16_t>(tn_status.post));
    if (t->flags & TRF_TN_NOLEVEL) {
        pause_unlocked(5);
        if (mine())
            tn_writerate(tn_status.fd, static_cast<uint16_t>(rate + PQ_TN_RATE_START));
    } else {
        int n = tn_arm_waits(tn_status.post, tn_get_timeunit_ns());
        do {
            pause_unlocked(TN_WAIT_MS);
            n -= 1;
        } while (n > 0 && tn_status.tn_stat == TN_ARMED);
        if (mine()) {
            if (tn_status.tn_stat == TN_ARMED)
                tn_writelevel(tn_status.fd, static_cast<uint16_t>(tn_status.level));
            else
                tn_reset(tn_status.fd);
        }
    }
    zdebug("tn_arm_thread(): level= %d rate= %d post= %d\n", tn_status.level, rate, tn_status.post);
    return nullptr;
}

int tn_arm(void)
{
    pq_lock_guard lock(&tn_sem);
    trigger_t *t = tn_status.trig;
    if (t == nullptr)
        return PQ_ERR_FAILED;
    timestamp_t now = zavi_now();
    if (trig_time_window(t, now) != 0)
        return PQ_ERR_FAILED;
    /* A clock stepped back behind the last record counts as a passed
     * holdoff, so that the board is not left unarmed until it catches up. */
    double elapsed = (time_ns(now) - time_ns(tn_status.tlast)) * 1e-9;
    if (elapsed >= 0 && !(elapsed - wait_buf > t->data.tn.holdoff))
        return PQ_ERR_FAILED;
    if (tn_unfinished_read()) {
        wait_buf += 1;
        if (wait_buf <= TN_MAX_DEFERRALS)
            return PQ_ERR_FAILED;
    }
    wait_buf = 0;
    unsigned generation = ++arm_generation;
    /* Armed before the thread runs, so its first look sees it. */
    tn_status.tn_stat = TN_ARMED;
    int r = start_thread(tn_arm_thread, reinterpret_cast<void *>(static_cast<uintptr_t>(generation)));
    if (r != 0)
        tn_status.tn_stat = TN_IDLE;
    return r == 0 ? 0 : PQ_ERR_FAILED;
}

void tn_process(void)
{
    if (tn_setup() != 0 || tn_status.fd < 0)
        return;
    bool idle = false;
    {
        pq_lock_guard lock(&tn_sem);
        for (int look = 0; look < 2; look++) {
            /* Let go once in between: waiting threads get their turn. */
            if (look == 1) {
                pq_lock_release turn(lock);
            }
            if (tn_status.trig == nullptr) {
                tn_status.tn_stat = TN_IDLE;
                return;
            }
        }
        idle = tn_status.tn_stat == TN_IDLE;
        uint16_t st = 0;
        if (!idle && tn_readstat(tn_status.fd, &st) >= 0 && (st & (PQ_TN_STAT_TRIGGERED | PQ_TN_STAT_READY)) &&
            tn_status.tn_stat == TN_ARMED) {
            tn_status.tn_stat = TN_PROCESSING;
            tn_read(lock);
        }
    }
    /* Armed without tn_sem: arming takes it. */
    if (idle)
        tn_arm();
}

/* ---- reading a record ---- */

enum { READ_DONE, READ_ABANDON, READ_GONE };

/* Waits for the complete record, tn_sem held (given up during the waits). */
static int wait_ready(const trigger_t *t, uint32_t id)
{
    struct timespec t0, now;
    pqdev_clock_gettime(CLOCK_MONOTONIC, &t0);
    for (;;) {
        uint16_t st = 0;
        if (tn_readstat(tn_status.fd, &st) < 0)
            return READ_ABANDON;
        if (st == PQ_TN_STAT_READY)
            return READ_DONE;
        pqdev_clock_gettime(CLOCK_MONOTONIC, &now);
        int64_t waited_ms = ((now.tv_sec - t0.tv_sec) * 1000000000LL + (now.tv_nsec - t0.tv_nsec)) / 1000000;
        if (waited_ms >= TN_READY_TIMEOUT_MS)
            return READ_ABANDON;
        pause_unlocked(TN_WAIT_MS);
        if (!still_armed(t, id))
            return READ_GONE;
    }
}

/* Fills the read buffer with one chunk; a read that fails or delivers
 * nothing abandons the record rather than spin on the board. */
static int fill_chunk(void)
{
    size_t got = 0;
    while (got < PQ_TN_READ_CHUNK) {
        ssize_t n = pqdev_read(tn_status.fd, tn_status.tmp + got, PQ_TN_READ_CHUNK - got);
        if (n <= 0)
            return PQ_ERR_FAILED;
        got += static_cast<size_t>(n);
    }
    return 0;
}

/* Adds the daemon lock to the held tn_sem, letting tn_sem go first so that
 * the daemon lock is always taken before it. False, with the daemon lock let
 * go again, when the trigger was released meanwhile. */
static bool relock_still_armed(const trigger_t *t, uint32_t id)
{
    sem_post(&tn_sem);
    sem_wait(&zavi_status.sem);
    sem_wait(&tn_sem);
    if (still_armed(t, id))
        return true;
    sem_post(&zavi_status.sem);
    return false;
}

/* Stores the record chunk by chunk; entered and left with tn_sem held,
 * and with the daemon lock held on READ_DONE. */
static int read_record(const trigger_t *t, uint32_t id, int n)
{
    const int groups_per_chunk = PQ_TN_READ_CHUNK / 8;
    for (int i = 0; i < n; i += groups_per_chunk) {
        if (fill_chunk() != 0)
            return READ_ABANDON;
        if (!relock_still_armed(t, id))
            return READ_GONE;
        for (int g = 0; g < groups_per_chunk && i + g < n; g++) {
            uint16_t words[4];
            for (int k = 0; k < 4; k++) {
                const unsigned char *p = tn_status.tmp + 8 * g + 2 * k;
                words[k] = pq_le16(p);
            }
            tn_store_group(i + g, words);
        }
        if (i + groups_per_chunk < n)
            sem_post(&zavi_status.sem);
    }
    if (n <= 0) {
        if (!relock_still_armed(t, id))
            return READ_GONE;
    }
    return READ_DONE;
}

/* The record's end: a trigger for one record is disarmed and released,
 * the board reset. Entered with tn_sem held; takes the daemon lock. */
static void finish_record(trigger_t *t, uint32_t id, bool locked)
{
    if (!locked) {
        sem_post(&tn_sem);
        sem_wait(&zavi_status.sem);
        sem_wait(&tn_sem);
    }
    if (!still_armed(t, id)) {
        if (tn_status.tn_stat == TN_PROCESSING)
            tn_status.tn_stat = TN_IDLE;
        sem_post(&tn_sem);
        sem_post(&zavi_status.sem);
        return;
    }
    bool once = (t->flags & (TRF_TN_ONCE | TRF_TN_NOLEVEL)) != 0;
    if (once) {
        tn_status.trig = nullptr;
        t->refcount -= 1; /* the registration keeps it alive until released */
    }
    tn_reset(tn_status.fd);
    tn_status.tn_stat = TN_IDLE;
    sem_post(&tn_sem);
    if (once)
        do_release_resource(id);
    sem_post(&zavi_status.sem);
}

static void *tn_readsamples_thread(void *)
{
    pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    zdebug("tn_readsamples_thread(): init prio= %d\n", thread_priority());
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 3);
    zdebug("tn_readsamples_thread(): new  prio= %d\n", thread_priority());
    sem_wait(&tn_sem);
    trigger_t *t = tn_status.trig;
    if (t == nullptr) {
        if (tn_status.tn_stat == TN_PROCESSING)
            tn_status.tn_stat = TN_IDLE;
        sem_post(&tn_sem);
        return nullptr;
    }
    uint32_t id = t->id;
    timestamp_t board_time = tn_status.tlast;
    int n = tn_status.bufsize_max;
    int r = tn_status.fd < 0 ? READ_ABANDON : wait_ready(t, id);
    if (r == READ_DONE)
        r = read_record(t, id, n);
    if (r == READ_GONE) {
        /* Released or closed meanwhile: the next record may start. */
        if (tn_status.tn_stat == TN_PROCESSING)
            tn_status.tn_stat = TN_IDLE;
        sem_post(&tn_sem);
        return nullptr;
    }
    if (r == READ_DONE) {
        tn_generate_event_end(board_time);
        tn_mark_not_empty();
    }
    finish_record(t, id, r == READ_DONE);
    return nullptr;
}

int tn_read(pq_lock_guard &lock)
{
    time_info_t info;
    bool valid = false;
    for (int reading = 0; reading < 2 && tn_status.fd >= 0; reading++) {
        memset(&info, 0, sizeof info);
        if (tn_readtime(tn_status.fd, &info) < 0)
            break;
        if (info.gps_sync != INFO_INVAL) {
            valid = true;
            break;
        }
        if (reading == 0)
            zavi_delay(TN_WAIT_MS);
    }
    if (!valid || tn_status.trig == nullptr) {
        tn_status.tn_stat = TN_IDLE;
        return PQ_ERR_FAILED;
    }
    timestamp_t board_time;
    board_time.sec = info.time.sec;
    board_time.ns = info.time.ns;
    tn_status.tlast = board_time;
    tn_status.gps_sync = info.gps_sync == INFO_GPS_SYNC;
    int64_t pre_ns = 4LL * tn_get_timeunit_ns() * (65537 - tn_status.post);
    tn_record_start(board_time, time_ns(board_time) - pre_ns);
    int r;
    {
        pq_lock_release reading(lock);
        trig_proc_compound_list();
        r = start_thread(tn_readsamples_thread, nullptr);
    }
    if (r != 0) {
        tn_status.tn_stat = TN_IDLE;
        return PQ_ERR_FAILED;
    }
    return 0;
}

void tn_clear_all(void)
{
    if (!tn_status.sem_initialised) {
        tn_status = tn_status_def;
        return;
    }
    pq_lock_guard lock(&tn_sem);
    /* Normally nothing is left: the last transient capability took the
     * triggers and the board with it. */
    if (tn_status.trig) {
        tn_status.trig->refcount -= 1;
        trig_cleanup(tn_status.trig);
    }
    trigger_t *t;
    while (tn_trig_pop(&t) == 0) {
    }
    if (tn_status.fd >= 0)
        pqdev_close(tn_status.fd);
    free(tn_status.tmp);
    pthread_attr_t attr = tn_status.pthread_attr;
    tn_status = tn_status_def;
    tn_status.pthread_attr = attr;
    tn_status.sem_initialised = true; /* a thread may still be waiting for tn_sem */
    wait_buf = 0;
}
