/* The reading half of iecmon: one reader thread per capability with its
 * own connection, the output files, and the orderly end. Only the main
 * thread cancels and joins readers; a reader may be cancelled only while
 * it waits for the daemon's data. A reader's clean-up releases its
 * capability, or, when it was cancelled, the main thread after the join. */
#include <errno.h>
#include <stdarg.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "iecmon.h"

pthread_mutex_t g_entries_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_entries_changed = PTHREAD_COND_INITIALIZER;
static pthread_t display_thread_id = IECMON_NO_THREAD;

/* A verbose trace line that begins with the time. */
__attribute__((format(printf, 1, 2))) static void trace(const char *format, ...)
{
    if (!verbose)
        return;
    char now[32];
    get_now1(now, sizeof now);
    char text[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    fprintf(stderr, "%s %s", now, text);
}

/* File output is not cut short by a cancellation. */
struct no_cancel_t {
    int old;
    no_cancel_t() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old); }
    ~no_cancel_t() { pthread_setcancelstate(old, nullptr); }
};

/* Samples of capability 0 with flag bit 0 carry acquisition ticks where
 * the nanoseconds would be. */
static bool raw_ticks(const capentry_t *ce) { return ce->cs.cap == 0 && (ce->cs.flags & 1u); }

/* "dd/mm/yyyy hh:mm:ss.nnnnnnnnn", UTC. */
static void time_text(char *buf, size_t size, const timestamp_t *t)
{
    time_t sec = t->sec;
    struct tm tm;
    gmtime_r(&sec, &tm);
    snprintf(buf, size, "%02d/%02d/%04d %02d:%02d:%02d.%09u", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
             tm.tm_hour, tm.tm_min, tm.tm_sec, t->ns);
}

void request_terminate(void)
{
    pthread_mutex_lock(&g_entries_lock);
    terminate = 1;
    pthread_cond_broadcast(&g_entries_changed);
    pthread_mutex_unlock(&g_entries_lock);
}

int format_sample(char *buf, size_t size, const capentry_t *ce, const data_t *d)
{
    if (quiet)
        return snprintf(buf, size, "%*.*f\n", value_length, value_precision, d->value);
    char when[48];
    if (raw_ticks(ce))
        snprintf(when, sizeof when, "0x%08x", d->time.ns);
    else
        time_text(when, sizeof when, &d->time);
    return snprintf(buf, size, "%s %*.*f (0x%08x)\n", when, value_length, value_precision, d->value, d->status);
}

int header_output(capentry_t *ce)
{
    FILE *f = ce->out;
    fprintf(f, "Label: %s\n", entry_name(ce));
    fprintf(f, "Id: %d\n\n", static_cast<int>(ce->id));
    fprintf(f, ce->chId ? "ch: %d (interpreted as id)\n" : "ch: %d\n", ce->cs.ch);
    fprintf(f, "cap: %d\n", ce->cs.cap);
    fprintf(f, "flags: %d\n", static_cast<int>(ce->cs.flags));
    fprintf(f, ce->linkId ? "subidx0: %d (interpreted as id)\n" : "subidx0: %d\n", ce->cs.subidx0);
    fprintf(f, "subidx1: %d\n", ce->cs.subidx1);
    fprintf(f, "free_start: %d\n", ce->cs.free_start);
    fprintf(f, "free_interval: %d\n", ce->cs.free_interval);
    fprintf(f, "bufsize: %d\n", ce->cs.bufsize);
    fprintf(f, "buftime: %d\n\n", ce->cs.buftime);
    time_t sec = ce->start.sec;
    struct tm tm;
    gmtime_r(&sec, &tm);
    fprintf(f, "Scheduled start time: %04d-%02d-%02d %02d:%02d:%02d UTC\n", tm.tm_year + 1900, tm.tm_mon + 1,
            tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    fprintf(f, "Requested number of samples: %d\n\n", ce->nSamples);
    return 0;
}

static int rdata_result_handle_data_spec(void *cba, const data_spec_t *ds)
{
    capentry_t *ce = static_cast<capentry_t *>(cba);
    if (static_cast<uint32_t>(ds->id) != ce->id) {
        fprintf(stderr, "rdata_result_handle_data_spec(): capability missmatch! dataspec-id=%d cba-id/label=%d/%s\n",
                ds->id, static_cast<int>(ce->id), entry_name(ce));
        return -1;
    }
    if (display_output)
        return 0;
    if (ce->out == nullptr) {
        fprintf(stderr, "rdata_result_handle_data_spec(%s): file not open!\n", entry_name(ce));
        return -1;
    }
    no_cancel_t guard;
    if (ds->lost != 0 && !quiet)
        fprintf(ce->out, "%d samples lost\n", ds->lost);
    return 0;
}

static int rdata_result_handle_timestamp(void *cba, const timestamp_t *ts)
{
    capentry_t *ce = static_cast<capentry_t *>(cba);
    if (display_output)
        return 0;
    if (ce->out == nullptr) {
        fprintf(stderr, "rdata_result_handle_timestamp(): file not open!\n");
        return -1;
    }
    if (raw_ticks(ce) && !quiet) {
        no_cancel_t guard;
        char when[48];
        time_text(when, sizeof when, ts);
        fprintf(ce->out, "%s\n", when);
    }
    return 0;
}

static int rdata_result_handle_data(void *cba, const data_t *d)
{
    capentry_t *ce = static_cast<capentry_t *>(cba);
    if (display_output) {
        pthread_mutex_lock(&ce->data_lock);
        ce->data = *d;
        pthread_mutex_unlock(&ce->data_lock);
        return 0;
    }
    if (ce->out == nullptr) {
        fprintf(stderr, "rdata_result_handle_data(): file not open!\n");
        return -1;
    }
    no_cancel_t guard;
    char line[512];
    format_sample(line, sizeof line, ce, d);
    fputs(line, ce->out);
    return 0;
}

static const rdata_result_callbacks_t callbacks = {rdata_result_handle_data_spec, rdata_result_handle_timestamp,
                                                   rdata_result_handle_data, nullptr};


/* The reader's end after a successful registration: give the capability
 * back, then close what the reader owns. Cancelled while a read waits for
 * its data (mid_request stays set), the reply to come would be taken for
 * the release's: the connection is closed, which makes the daemon drop what
 * it still had queued, and the release is left to the thread that joins the
 * reader (release_cancelled), not done on a stack being unwound. */
static void read_thread_cleanup_handler(void *arg)
{
    capentry_t *ce = static_cast<capentry_t *>(arg);
    if (verbose)
        fprintf(stderr, "read_thread_cleanup_handler(): %s\n", entry_name(ce));
    if (ce->fd >= 0 && !ce->mid_request) {
        int32_t err;
        (void)release(ce->fd, static_cast<int32_t>(ce->id), &err);
    }
    if (ce->fd >= 0)
        close(ce->fd);
    ce->fd = -1;
    if (ce->out) {
        fclose(ce->out);
        ce->out = nullptr;
    }
}

/* After a cancelled reader was joined: a capability whose read was cut off
 * goes back over a new connection (it is not bound to the reader's). */
static void release_cancelled(capentry_t *ce)
{
    if (!ce->mid_request)
        return;
    ce->mid_request = 0;
    int fd = -1;
    if (conn(ce->sock_st, ce->sock_name, &fd) < 0) {
        fprintf(stderr, "Capability \"%s\" cannot be released: no connection.\n", entry_name(ce));
        return;
    }
    int32_t err;
    (void)release(fd, static_cast<int32_t>(ce->id), &err);
    close(fd);
}

/* Main thread only: cancels a reader, joins it and gives back what it held. */
static void cancel_reader(capentry_t *ce, const char *caller)
{
    cancel_thread(&ce->thread_id, caller, entry_name(ce));
    release_cancelled(ce);
}

/* Tells the main thread that this reader has ended, however it ended. */
static void mark_finished(void *arg)
{
    capentry_t *ce = static_cast<capentry_t *>(arg);
    pthread_mutex_lock(&g_entries_lock);
    /* Atomic as well: a cancelled reader runs this while unwinding. */
    __atomic_store_n(&ce->finished, 1, __ATOMIC_RELEASE);
    pthread_cond_broadcast(&g_entries_changed);
    pthread_mutex_unlock(&g_entries_lock);
}

int read_thread1(capentry_t *ce)
{
    int32_t acc = ce->acc;
    if (!display_output) {
        char path[64];
        snprintf(path, sizeof path, "%s/%d", ce->dir, static_cast<int>(ce->id));
        ce->out = fopen(path, "a");
        if (ce->out == nullptr) {
            fprintf(stderr, "read_thread1(): open(%s) failed: %s\n", path, strerror(errno));
            return -1;
        }
        header_output(ce);
    }
    if (ce->nSamples == 0)
        return 0;
    for (;;) {
        int32_t want = ce->nSamples < 0 ? 1 : ce->nSamples;
        int32_t err = 0;
        if (!display_output)
            fflush(ce->out);
        /* Waiting for the daemon is where an interrupt may end a reader. */
        ce->mid_request = 1;
        pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
        int ret = rdata_request(ce->fd, static_cast<int32_t>(ce->id), acc, ce->start, want, &err);
        int got = ret == 0 && err == 0 ? rdata_result(ce->fd, &callbacks, ce) : 0;
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
        ce->mid_request = 0;
        char start[48];
        time_text(start, sizeof start, &ce->start);
        if (ret != 0 || err != 0) {
            fprintf(stderr, "Reading of data for \"%s\" refused. ret= %d err= %d (timeout?) acc=%d start=%s.\n",
                    entry_name(ce), ret, err, acc, start);
            return -1;
        }
        if (got < 0)
            return -1;
        if (got == 0) {
            fprintf(stderr, "No samples read for \"%s\" (deadline too early?) acc=%d start=%s.\n", entry_name(ce),
                    acc, start);
            return -1;
        }
        if (ce->nSamples >= 0) {
            ce->nSamples -= got;
            if (ce->nSamples <= 0) {
                if (ce->nSamples < 0)
                    fprintf(stderr, "Warning: ce->nSamples<0 for \"%s\" nSamples=%d ret=%d (bug?).\n",
                            entry_name(ce), ce->nSamples, got);
                if (ce->out) {
                    fclose(ce->out);
                    ce->out = nullptr;
                }
                return 0;
            }
        }
        acc = ACC_CONTINUE;
    }
}

void *read_thread(void *arg)
{
    capentry_t *ce = static_cast<capentry_t *>(arg);
    /* Connecting and registering are not interrupted, so a capability
     * the daemon has registered always gets its id here and is released. */
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    intptr_t result = -1;
    pthread_cleanup_push(mark_finished, ce);
    if (conn(ce->sock_st, ce->sock_name, &ce->fd) < 0) {
        fprintf(stderr, "Socket connection for processing \"%s\" cannot be opened.\n", entry_name(ce));
    } else {
        int32_t id = 0, err = 0;
        int ret = write_capability(ce->fd, &ce->cs, &id, &err);
        if (ret != 0 || err != 0) {
            fprintf(stderr, "Capability \"%s\" cannot be registered (ret= %d err= %d).\n", entry_name(ce), ret,
                    err);
            close(ce->fd);
            ce->fd = -1;
        } else {
            pthread_mutex_lock(&g_entries_lock);
            ce->id = static_cast<uint32_t>(id);
            ce->registered = 1;
            pthread_cond_broadcast(&g_entries_changed);
            pthread_mutex_unlock(&g_entries_lock);
            result = 0;
            pthread_cleanup_push(read_thread_cleanup_handler, ce);
            read_thread1(ce);
            pthread_cleanup_pop(1);
        }
    }
    pthread_cleanup_pop(1);
    return reinterpret_cast<void *>(result);
}

int join_thread(pthread_t *t, const char *caller, const char *name)
{
    trace("%s(): %s thread id=%lx joining\n", caller, name, static_cast<unsigned long>(*t));
    void *ret = nullptr;
    int e = pthread_join(*t, &ret);
    if (e == EINVAL) {
        if (verbose)
            fprintf(stderr,
                    "%s(): pthread_join(%s %lx) returned EINVAL -> assume another thread already joined this thread\n",
                    caller, name, static_cast<unsigned long>(*t));
    } else if (e != 0) {
        fprintf(stderr, "%s(): pthread_join(%s %lx) failed: %s\n", caller, name, static_cast<unsigned long>(*t),
                strerror(e));
    } else if (verbose) {
        char now[32];
        get_now1(now, sizeof now);
        fprintf(stderr, "%s %s(): %s thread id=%lx joined ret=%d\n", now, caller, name,
                static_cast<unsigned long>(*t), static_cast<int>(reinterpret_cast<intptr_t>(ret)));
    }
    pthread_mutex_lock(&g_entries_lock);
    *t = IECMON_NO_THREAD;
    pthread_mutex_unlock(&g_entries_lock);
    return e;
}

int cancel_thread(pthread_t *t, const char *caller, const char *name)
{
    trace("%s(): %s thread id=%lx cancelling\n", caller, name, static_cast<unsigned long>(*t));
    int e = pthread_cancel(*t);
    if (e != 0)
        fprintf(stderr, "%s(): pthread_cancel(%s %lx) failed: %s\n", caller, name, static_cast<unsigned long>(*t),
                strerror(e));
    return join_thread(t, caller, name);
}

/* Main thread only: ends every reader that is still there. */
void cleanup(void)
{
    request_terminate();
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_cap)
    {
        capentry_t *ce = pqlist_entry(pos, capentry_t, list);
        if (ce->thread_id != IECMON_NO_THREAD)
            cancel_reader(ce, "cleanup");
    }
}

static int start_reader(capentry_t *ce, const char *dir, status_t st, const char *addr)
{
    snprintf(ce->dir, sizeof ce->dir, "%s", dir);
    ce->sock_st = st;
    snprintf(ce->sock_name, sizeof ce->sock_name, "%s", addr);
    pthread_t t;
    int e = pthread_create(&t, nullptr, read_thread, ce);
    if (e != 0) {
        fprintf(stderr, "Reader for \"%s\" cannot be started: %s\n", entry_name(ce), strerror(e));
        return -1;
    }
    pthread_mutex_lock(&g_entries_lock);
    ce->thread_id = t;
    pthread_mutex_unlock(&g_entries_lock);
    trace("read_data(): %s thread id=%lx\n", entry_name(ce), static_cast<unsigned long>(t));
    return 0;
}

static bool waits_for_references(const capentry_t *ce) { return ce->chId || ce->linkId || ce->cs.ch > 99; }

/* Waits until every reader started has its id from the daemon or has
 * ended (its registration refused), or the program is told to stop; true on
 * the stop. However long the daemon takes, the referencing entries then
 * find every id there is. */
static bool wait_registrations(void)
{
    pthread_mutex_lock(&g_entries_lock);
    for (;;) {
        bool pending = false;
        pqlist_head_t *pos, *n;
        pqlist_for_each_safe(pos, n, &pqlist_cap)
        {
            capentry_t *ce = pqlist_entry(pos, capentry_t, list);
            if (ce->thread_id != IECMON_NO_THREAD && !ce->registered &&
                !__atomic_load_n(&ce->finished, __ATOMIC_ACQUIRE))
                pending = true;
        }
        if (!pending || terminate)
            break;
        pthread_cond_wait(&g_entries_changed, &g_entries_lock);
    }
    bool stop = terminate;
    pthread_mutex_unlock(&g_entries_lock);
    return stop;
}

/* Waits until every reader has ended or the program is told to stop; on
 * a stop the readers still working are cancelled. Then all are joined. */
static void wait_for_readers(void)
{
    pthread_mutex_lock(&g_entries_lock);
    for (;;) {
        bool running = false;
        pqlist_head_t *pos, *n;
        pqlist_for_each_safe(pos, n, &pqlist_cap)
        {
            capentry_t *ce = pqlist_entry(pos, capentry_t, list);
            if (ce->thread_id != IECMON_NO_THREAD && !__atomic_load_n(&ce->finished, __ATOMIC_ACQUIRE))
                running = true;
        }
        if (!running || terminate)
            break;
        pthread_cond_wait(&g_entries_changed, &g_entries_lock);
    }
    pthread_mutex_unlock(&g_entries_lock);
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_cap)
    {
        capentry_t *ce = pqlist_entry(pos, capentry_t, list);
        if (ce->thread_id == IECMON_NO_THREAD)
            continue;
        if (terminate)
            cancel_reader(ce, "read_data");
        else
            join_thread(&ce->thread_id, "read_data", entry_name(ce));
    }
}

int read_data(status_t st, const char *addr)
{
    char dir[32] = "";
    if (!display_output) {
        get_now(dir, sizeof dir);
        if (mkdir(dir, 0755) < 0)
            return -1;
    }
    trace("read_data(): init real channels\n");
    bool referencing = false;
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_cap)
    {
        capentry_t *ce = pqlist_entry(pos, capentry_t, list);
        if (waits_for_references(ce))
            referencing = true;
        else if (!terminate)
            start_reader(ce, dir, st, addr);
    }
    /* Referencing entries need the ids of the others, registered first. */
    if (referencing && !wait_registrations()) {
        trace("read_data(): init referencing channels\n");
        pqlist_for_each_safe(pos, n, &pqlist_cap)
        {
            capentry_t *ce = pqlist_entry(pos, capentry_t, list);
            if (!waits_for_references(ce))
                continue;
            pthread_mutex_lock(&g_entries_lock);
            uint32_t id = 0;
            bool resolved = true;
            if (ce->chId) {
                resolved = find_id(ce->chId, &id) == 0;
                ce->cs.ch = static_cast<int32_t>(id);
            }
            if (resolved && ce->linkId) {
                resolved = find_id(ce->linkId, &id) == 0;
                ce->cs.subidx0 = static_cast<int32_t>(id);
            }
            pthread_mutex_unlock(&g_entries_lock);
            if (!resolved)
                fprintf(stderr, "ch or subidx0 (id) cannot be resolved for capability \"%s\".\n", entry_name(ce));
            else
                start_reader(ce, dir, st, addr);
        }
    }

    trace("read_data(): setting running flag\n");
    int fd;
    if (conn(st, addr, &fd) < 0) {
        fprintf(stderr, "Socket connection for setting \"running\" flag cannot be opened.\n");
        return -1;
    }
    const unsigned char run[WIRE_SYS_CONFIG] = {0, 0, 0, SYS_CONFIG_RUN};
    if (process(fd, STAT_SYS_CONF, run, sizeof run) < 0) {
        configure_errmsg(STAT_SYS_CONF);
        fprintf(stderr, "Couldn't switch zavi to running!");
        close(fd);
        return -1;
    }
    close(fd);

    if (display_output) {
        if (pthread_create(&display_thread_id, nullptr, display_thread, nullptr) != 0)
            display_thread_id = IECMON_NO_THREAD;
        else
            trace("read_data(): display thread id=%lx\n", static_cast<unsigned long>(display_thread_id));
    }
    wait_for_readers();
    request_terminate();
    if (display_thread_id != IECMON_NO_THREAD)
        join_thread(&display_thread_id, "read_data", "display");
    return 0;
}
