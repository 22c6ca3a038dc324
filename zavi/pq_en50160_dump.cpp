/* EN 50160 statistics across a power loss: the dump of every persistent
 * statistic into "dump.lst" (index) and "dump.dat" (records), the restore
 * at the first interconnection table, and the signatures by which a
 * re-registration is handed the restored statistic. All numbers are
 * little-endian, without padding. */
#include <errno.h>
#include <fcntl.h>
#include <libgen.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_en50160.h"
#include "pq_fft.h"
#include "pq_log.h"
#include "pq_root.h"
#include "pq_status.h"
#include "pq_clock.h"

// Saves persistent statistics to disk and brings them back after a restart. stat_dump() walks the
// capability table, writes an index entry and a variable-length record for each statistic it
// keeps, and publishes both files through renames that finish_pending() can resume. stat_restore()
// follows the index, registers source, linked capability and statistic again, fills in the saved
// state and deletes the files. As ids are handed out anew, each restored statistic leaves a
// signature in pqlist_stat_dump for stat_reregister() to claim. dump_paths() must run before
// anything that uses lstname or datname.
#define DUMP_DIR "/data/cv2zavi_dump"
// The sizes follow from the fields written: nine 32-bit words make 36 bytes, and the misc block
// ends with a data record at offset 72, so 72 + 20 = 92. A changed field needs its writer, its
// reader and the size changed together.
#define SPEC_BYTES 36
#define MISC_BYTES 92
#define DATA_BYTES 20
#define ENTRY_BYTES 12

// Holds 32-bit integers alone, hence no padding, so two signatures can be compared with memcmp().
typedef struct {
    int32_t v[18]; /* cap, flags, free_start, free_interval, 7 of the source, 7 of the linked */
} stat_sig_t;

typedef struct {
    pqlist_head_t list;
    uint32_t id;
    stat_sig_t sig;
} stat_sig_rec_t;

// Restored statistics not yet claimed; the list owns its records, which are freed on a claim or by
// stat_sig_clear().
static pqlist_head_t pqlist_stat_dump = PQLIST_HEAD_INIT(pqlist_stat_dump);

// Shared by dump and restore, which therefore cannot overlap; both set the pointers back to null
// when done.
static FILE *dat, *lst;
static char datname[256], lstname[256];

// A SIGINT arriving while blocked stays pending and is delivered after sigint_unblock(), so it
// cannot cut the file work in the middle.
static void sigint_block(void)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

static void sigint_unblock(void)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

/* ---- little-endian fields ---- */

static void put32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The bytes are widened to unsigned before shifting, because a top byte of 0x80 or more would
// otherwise shift into the sign bit of an int.
static uint32_t get32(const unsigned char *p)
{
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Stores the bit pattern, low word first, so a value comes back exactly, with no rounding through
// text.
static void put_double(unsigned char *p, double d)
{
    uint64_t u;
    memcpy(&u, &d, sizeof u);
    put32(p, static_cast<uint32_t>(u));
    put32(p + 4, static_cast<uint32_t>(u >> 32));
}

static double get_double(const unsigned char *p)
{
    uint64_t u = get32(p) | static_cast<uint64_t>(get32(p + 4)) << 32;
    double d;
    memcpy(&d, &u, sizeof d);
    return d;
}

static void put_data(unsigned char *p, const data_t *d)
{
    put_double(p, d->value);
    put32(p + 8, static_cast<uint32_t>(d->time.sec));
    put32(p + 12, d->time.ns);
    put32(p + 16, d->status);
}

static void get_data(const unsigned char *p, data_t *d)
{
    d->value = get_double(p);
    d->time.sec = static_cast<int32_t>(get32(p + 8));
    d->time.ns = get32(p + 12);
    d->status = get32(p + 16);
}

// The order of the fields is the file format; get_spec() reads them back by the same offsets.
static void put_spec(unsigned char *p, const capability_spec_t *s)
{
    const int32_t f[9] = {s->ch, s->cap, static_cast<int32_t>(s->flags), s->subidx0, s->subidx1,
                          s->free_start, s->free_interval, s->bufsize, s->buftime};
    for (int i = 0; i < 9; i++)
        put32(p + 4 * i, static_cast<uint32_t>(f[i]));
}

static void get_spec(const unsigned char *p, capability_spec_t *s)
{
    s->ch = static_cast<int32_t>(get32(p));
    s->cap = static_cast<int32_t>(get32(p + 4));
    s->flags = get32(p + 8);
    s->subidx0 = static_cast<int32_t>(get32(p + 12));
    s->subidx1 = static_cast<int32_t>(get32(p + 16));
    s->free_start = static_cast<int32_t>(get32(p + 20));
    s->free_interval = static_cast<int32_t>(get32(p + 24));
    s->bufsize = static_cast<int32_t>(get32(p + 28));
    s->buftime = static_cast<int32_t>(get32(p + 32));
}

/* ---- signatures ---- */

static void sig_part(int32_t *v, const capability_spec_t *s)
{
    // A missing linked capability becomes seven zeros, so the signatures of unlinked statistics
    // still compare equal.
    if (s == nullptr) {
        memset(v, 0, 7 * sizeof *v);
        return;
    }
    const int32_t f[7] = {s->ch, s->cap, static_cast<int32_t>(s->flags), s->subidx0, s->subidx1,
                          s->free_start, s->free_interval};
    memcpy(v, f, sizeof f);
}

static void make_sig(stat_sig_t *sig, const capability_spec_t *cs_stat, const capability_spec_t *cs_source,
                     const capability_spec_t *cs_linked)
{
    // The statistic's ch and subidx0 are left out because they hold capability ids, which may
    // differ after a restart; the specs those ids lead to are compared instead. Buffer size and
    // time are not part of the match either.
    memset(sig, 0, sizeof *sig);
    sig->v[0] = cs_stat->cap;
    sig->v[1] = static_cast<int32_t>(cs_stat->flags);
    sig->v[2] = cs_stat->free_start;
    sig->v[3] = cs_stat->free_interval;
    sig_part(sig->v + 4, cs_source);
    sig_part(sig->v + 11, cs_linked);
}

static int add_sig(uint32_t id, const capability_spec_t *cs_stat, const capability_spec_t *cs_source,
                   const capability_spec_t *cs_linked)
{
    stat_sig_rec_t *rec = static_cast<stat_sig_rec_t *>(calloc(1, sizeof *rec));
    if (rec == nullptr)
        return PQ_ERR_FAILED;
    rec->id = id;
    make_sig(&rec->sig, cs_stat, cs_source, cs_linked);
    pqlist_add_tail(&rec->list, &pqlist_stat_dump);
    return 0;
}

// Looks up the source, and for CAP_MAX_LINK the linked capability, by the ids in the request,
// builds the signature from their specs and takes the first equal record. On failure *id is 0 and
// *stat1 is left untouched.
int stat_reregister(const capability_spec_t *cs, uint32_t *id, stat_t **stat1)
{
    *id = 0;
    if (pqlist_empty(&pqlist_stat_dump))
        return PQ_ERR_FAILED;
    capability_t *src = cap_find(static_cast<uint32_t>(cs->ch));
    capability_t *link = nullptr;
    if (src == nullptr)
        return PQ_ERR_FAILED;
    if (cs->cap == CAP_MAX_LINK && (link = cap_find(static_cast<uint32_t>(cs->subidx0))) == nullptr)
        return PQ_ERR_FAILED;
    stat_sig_t want;
    make_sig(&want, cs, &src->cs, link ? &link->cs : nullptr);
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &pqlist_stat_dump) {
        stat_sig_rec_t *rec = pqlist_entry(pos, stat_sig_rec_t, list);
        if (memcmp(&rec->sig, &want, sizeof want) != 0)
            continue;
        *id = rec->id;
        if (stat1)
            *stat1 = stat_of(rec->id);
        // A record is used up by its claim, so two restored statistics with equal signatures go to
        // two separate registrations, in the order they were restored.
        pqlist_del(&rec->list);
        free(rec);
        return 0;
    }
    return PQ_ERR_FAILED;
}

void stat_sig_clear(void)
{
    pqlist_head_t *pos, *n;
    // The safe form of the loop has fetched the next node before the current record is freed.
    pqlist_for_each_safe(pos, n, &pqlist_stat_dump) {
        pqlist_del(pos);
        free(pqlist_entry(pos, stat_sig_rec_t, list));
    }
}

/* ---- file names ---- */

static int dump_paths(char *dir, size_t dsize)
{
    if (pq_root_path(DUMP_DIR, dir, dsize) != 0)
        return PQ_ERR_FAILED;
    if (pq_root_path(DUMP_DIR "/dump.lst", lstname, sizeof lstname) != 0 ||
        pq_root_path(DUMP_DIR "/dump.dat", datname, sizeof datname) != 0)
        return PQ_ERR_FAILED;
    return 0;
}

/* Creates the dump directory and the missing directories above it. */
static int make_dir(const char *dir)
{
    char path[256];
    snprintf(path, sizeof path, "%s", dir);
    // Cuts the path at each slash in turn: for "/data/cv2zavi_dump" it creates "/data", then the
    // full path after the loop. Starting at the second character avoids an empty name for the
    // leading slash.
    for (char *p = path + 1; *p; p++) {
        if (*p != '/')
            continue;
        *p = '\0';
        if (mkdir(path, 0755) != 0 && errno != EEXIST)
            return PQ_ERR_FAILED;
        *p = '/';
    }
    return mkdir(path, 0755) != 0 && errno != EEXIST ? PQ_ERR_FAILED : 0;
}

// A rename lives in the directory, so the directory itself must be synced before the new name is
// sure to survive a power loss.
static int sync_dir(const char *dir)
{
    int fd = open(dir, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return PQ_ERR_FAILED;
    int r = fsync(fd);
    close(fd);
    return r;
}

/* A new pair replaces the old one in steps that a power loss may cut
 * anywhere: both are written as "*.tmp" first; once both are complete on
 * disk the index is renamed to "dump.lst.ready", and only then do the
 * renames over the old pair begin. A "ready" index therefore always belongs
 * to a complete "dump.dat.tmp" (or, after its rename, "dump.dat"), and
 * finishing its renames restores the new pair; without it any "*.tmp" file
 * is a cut dump and the old pair is untouched. */
static void ready_name(char *ready, size_t size) { snprintf(ready, size, "%s.ready", lstname); }

/* Finishes the renames of a dump that was cut after it was complete.
 * 0, or -1 when a rename failed. */
static int finish_pending(const char *dir)
{
    char ready[300], dattmp[300];
    ready_name(ready, sizeof ready);
    if (access(ready, F_OK) != 0)
        return 0;
    snprintf(dattmp, sizeof dattmp, "%s.tmp", datname);
    // A missing "dump.dat.tmp" means an earlier attempt already renamed it, so only the index is
    // left to do.
    if (access(dattmp, F_OK) == 0 && rename(dattmp, datname) != 0)
        return PQ_ERR_FAILED;
    // The index goes last because the ready name is the only mark of unfinished work; renaming it
    // first would leave a data file that no later call completes.
    if (rename(ready, lstname) != 0)
        return PQ_ERR_FAILED;
    zlog(LOG_INFO, "stat_dump(): completed the dump cut short in: %s\n", dir);
    return sync_dir(dir);
}

/* ---- dump ---- */

static long dat_offset;

static bool write_all(FILE *f, const void *p, size_t n) { return fwrite(p, 1, n, f) == n; }

// Counts the links in the capability's own list head; an empty list points back to itself and
// gives 0.
static int count_children(const capability_t *c)
{
    int n = 0;
    for (const pqlist_head_t *p = c->pqlist_parent.next; p != &c->pqlist_parent; p = p->next)
        n++;
    return n;
}

static void put_misc(unsigned char *m, const stat_t *s)
{
    const ringbuf_t *rb = s->rb;
    memset(m, 0, MISC_BYTES);
    put32(m + 0, rb->initialised ? 1 : 0);
    put32(m + 4, rb->full ? 1 : 0);
    put32(m + 8, static_cast<uint32_t>(rb->rtime.sec));
    put32(m + 12, rb->rtime.ns);
    put32(m + 16, static_cast<uint32_t>(rb->bufsize));
    put32(m + 20, static_cast<uint32_t>(rb->wptr));
    put_double(m + 24, s->minmax);
    put32(m + 32, static_cast<uint32_t>(s->mmtime.sec));
    put32(m + 36, s->mmtime.ns);
    put32(m + 40, s->status);
    put32(m + 44, s->initialised ? 1 : 0);
    put32(m + 48, static_cast<uint32_t>(s->tlast));
    put32(m + 52, static_cast<uint32_t>(s->t0));
    put32(m + 56, s->dt);
    put_double(m + 60, s->average);
    put32(m + 68, static_cast<uint32_t>(s->count));
    put_data(m + 72, &s->data_link);
}

/* Returns 0, or -1 when a file could not be written. */
static int stat_dump_single(capability_t *c)
{
    stat_t *s = stat_of(c->id);
    // Returning 0 for a statistic that is not dumped lets the walk in stat_dump() go on; a nonzero
    // result ends the whole dump.
    if (s == nullptr || s->use_3s)
        return 0;
    int n_children = count_children(c);
    if (n_children == 0) {
        zlog(LOG_ERR, "stat_dump_single(): Child (dummy) capability not found (bug?)\n");
        return 0;
    }
    capability_t *src = cap_find(static_cast<uint32_t>(c->cs.ch));
    if ((src && cap_is_harm_group(&src->cs) == 0) || s->n_stat_harm_group > 0)
        return 0;

    timestamp_t now = zavi_now();
    unsigned char entry[ENTRY_BYTES];
    put32(entry, static_cast<uint32_t>(now.sec));
    put32(entry + 4, now.ns / 1000u);
    // dat_offset is where the record below will start. The restore uses this word alone; the time
    // in front of it is not evaluated.
    put32(entry + 8, static_cast<uint32_t>(dat_offset));
    if (!write_all(lst, entry, sizeof entry))
        return PQ_ERR_FAILED;

    unsigned char word[4], spec[SPEC_BYTES];
    put32(word, static_cast<uint32_t>(n_children));
    if (!write_all(dat, word, 4))
        return PQ_ERR_FAILED;
    long written = 4;
    // The number of children found must agree with the child pointers, since the restore tells the
    // two record forms apart by this count.
    int expected = s->child_link ? 2 : 1;
    if (n_children == expected) {
        /* The linked capability first, then the source. */
        const capability_t *order[2] = {s->child_link ? s->child_link : s->child_src, s->child_src};
        // With one child the loop ends after order[0], which is then the source itself.
        for (int i = 0; i < n_children; i++) {
            put_spec(spec, &order[i]->cs);
            if (!write_all(dat, spec, SPEC_BYTES))
                return PQ_ERR_FAILED;
        }
    } else {
        zlog(LOG_ERR, "stat_dump_single(): Error (n_children= %d)\n", n_children);
        for (pqlist_head_t *p = c->pqlist_parent.next; p != &c->pqlist_parent; p = p->next) {
            put_spec(spec, &pqlist_entry(p, capability_t, pqlist_child)->cs);
            if (!write_all(dat, spec, SPEC_BYTES))
                return PQ_ERR_FAILED;
        }
    }
    written += SPEC_BYTES * n_children;
    put_spec(spec, &c->cs);
    unsigned char misc[MISC_BYTES];
    put_misc(misc, s);
    if (!write_all(dat, spec, SPEC_BYTES) || !write_all(dat, misc, MISC_BYTES))
        return PQ_ERR_FAILED;
    written += SPEC_BYTES + MISC_BYTES;
    unsigned char d[DATA_BYTES];
    // Every slot is written, filled or not, so the length depends on bufsize alone. An unlinked
    // statistic with 10 slots and no histogram takes 4 + 36 + 36 + 92 + 200 = 368 bytes.
    for (int i = 0; i < s->rb->bufsize; i++) {
        put_data(d, &s->rb->data[i]);
        if (!write_all(dat, d, DATA_BYTES))
            return PQ_ERR_FAILED;
    }
    written += static_cast<long>(DATA_BYTES) * s->rb->bufsize;
    // The class count is not stored; the restore takes clsize from the statistic it has just
    // registered again.
    if (s->type == STAT_CLASSIFY) {
        for (int i = 0; i < s->clsize; i++) {
            put32(word, static_cast<uint32_t>(s->hist[i]));
            if (!write_all(dat, word, 4))
                return PQ_ERR_FAILED;
        }
        written += 4L * s->clsize;
    }
    // Moves on only after a complete record, so the next index entry points at the next record's
    // first byte.
    dat_offset += written;
    return 0;
}

static int finish_file(FILE **f)
{
    int r = 0;
    // fflush() hands the stdio buffer to the kernel and fsync() puts it on disk; the ready rename
    // relies on both. The file is closed even when one of them fails.
    if (fflush(*f) != 0 || fsync(fileno(*f)) != 0)
        r = -1;
    if (fclose(*f) != 0)
        r = -1;
    *f = nullptr;
    return r;
}

int stat_dump(void)
{
    char dir[256], lsttmp[300], dattmp[300];
    // Also fills lstname and datname, from which the temporary and ready names below are built.
    if (dump_paths(dir, sizeof dir) != 0)
        return PQ_ERR_NOCONN;
    make_dir(dir);
    /* A complete dump that was cut in its renames is the newest one; its
     * "ready" index must not be taken for the one written now. */
    if (finish_pending(dir) != 0)
        return PQ_ERR_NOCONN;
    /* Written under other names first: a dump cut short leaves the previous
     * pair of files intact, and the index never points into another dump. */
    snprintf(lsttmp, sizeof lsttmp, "%s.tmp", lstname);
    snprintf(dattmp, sizeof dattmp, "%s.tmp", datname);
    lst = fopen(lsttmp, "wb");
    if (lst == nullptr) {
        zlog(LOG_CRIT, "stat_dump(): Could not create file: %s\n", lsttmp);
        return PQ_ERR_NOCONN;
    }
    dat = fopen(dattmp, "wb");
    if (dat == nullptr) {
        zlog(LOG_CRIT, "stat_dump(): Could not create file: %s\n", dattmp);
        fclose(lst);
        lst = nullptr;
        unlink(lsttmp);
        return PQ_ERR_NOCONN;
    }
    sigint_block();
    dat_offset = 0;
    int r = 0;
    // Steps through the table by the id last visited; only statistic capabilities with
    // STATF_PERSIST are dumped.
    for (uint32_t id = 0;;) {
        idhash_node_t *node = idhash_next(&caphash, id);
        if (node == nullptr)
            break;
        id = node->id;
        capability_t *c = idhash_entry(node, capability_t, hash);
        if (cap_is_stat(c->cs.cap) && (c->cs.flags & STATF_PERSIST) && stat_dump_single(c) != 0) {
            r = -1;
            break;
        }
    }
    // Both files are finished even after a failed record, since this also closes them and resets
    // the shared pointers.
    if (finish_file(&lst) != 0)
        r = -1;
    if (finish_file(&dat) != 0)
        r = -1;
    // True while a ready index may exist. The temporary data file then belongs to a finished dump
    // and must survive the cleanup below, even if this call reports a failure.
    bool complete = false;
    if (r == 0) {
        char ready[300];
        ready_name(ready, sizeof ready);
        if (rename(lsttmp, ready) != 0) {
            r = -1;
        } else if (sync_dir(dir) != 0) {
            /* Not known to be on disk: back to a cut dump. */
            if (rename(ready, lsttmp) != 0)
                complete = true;
            r = -1;
        } else {
            /* Complete: what is not renamed now, the next dump or restore
             * renames. */
            complete = true;
            // The old index goes before the new data file takes its name; otherwise a failed
            // second rename would leave old offsets pointing into new records.
            unlink(lstname);
            if (finish_pending(dir) != 0)
                r = -1;
        }
    }
    if (r != 0) {
        zlog(LOG_CRIT, "stat_dump(): Could not write file: %s\n", datname);
        // Without a ready index the temporary files are a cut dump that nothing will resume, so
        // they are deleted.
        if (!complete) {
            unlink(lsttmp);
            unlink(dattmp);
        }
    }
    sigint_unblock();
    return r == 0 ? 0 : PQ_ERR_NOCONN;
}

/* ---- restore ---- */

static bool read_all(FILE *f, void *p, size_t n) { return fread(p, 1, n, f) == n; }

// Leaves out bufsize and wptr, which the caller checks against the new ring buffer. The restored
// bit makes close_one() stamp an overdue interval with its own end instead of the current time.
static void get_misc(const unsigned char *m, stat_t *s, ringbuf_t *rb)
{
    rb->initialised = get32(m) != 0;
    rb->full = get32(m + 4) != 0;
    rb->rtime.sec = static_cast<int32_t>(get32(m + 8));
    rb->rtime.ns = get32(m + 12);
    s->minmax = get_double(m + 24);
    s->mmtime.sec = static_cast<int32_t>(get32(m + 32));
    s->mmtime.ns = get32(m + 36);
    s->status = get32(m + 40) | ST_STAT_RESTORED;
    s->initialised = get32(m + 44) != 0;
    s->tlast = static_cast<int32_t>(get32(m + 48));
    s->t0 = static_cast<int32_t>(get32(m + 52));
    s->dt = get32(m + 56);
    s->average = get_double(m + 60);
    s->count = static_cast<int32_t>(get32(m + 68));
    get_data(m + 72, &s->data_link);
}

// Fills ids[] as the registrations succeed, so that after a failure the caller knows exactly what
// to release.
static int restore_record(uint32_t *ids)
{
    unsigned char word[4], spec[SPEC_BYTES];
    if (!read_all(dat, word, 4))
        return PQ_ERR_FAILED;
    int n_children = static_cast<int32_t>(get32(word));
    if (n_children != 1 && n_children != 2) {
        zlog(LOG_ERR, "stat_restore_single(): Error (n_children= %d)\n", n_children);
        return PQ_ERR_FAILED;
    }
    capability_spec_t cs_src{}, cs_link{}, cs_stat{};
    if (n_children == 2) {
        if (!read_all(dat, spec, SPEC_BYTES))
            return PQ_ERR_FAILED;
        get_spec(spec, &cs_link);
    }
    if (!read_all(dat, spec, SPEC_BYTES))
        return PQ_ERR_FAILED;
    get_spec(spec, &cs_src);
    if (!read_all(dat, spec, SPEC_BYTES))
        return PQ_ERR_FAILED;
    get_spec(spec, &cs_stat);
    // Two children must go with CAP_MAX_LINK and one child with any other type; a mismatch is
    // rejected before anything is registered.
    if (!cap_is_stat(cs_stat.cap) || (n_children == 2) != (cs_stat.cap == CAP_MAX_LINK))
        return PQ_ERR_FAILED;

    if (cap_register(&cs_src, &ids[0], nullptr) != 0)
        return PQ_ERR_FAILED;
    if (n_children == 2 && cap_register(&cs_link, &ids[1], nullptr) != 0)
        return PQ_ERR_FAILED;
    // The dumped ids belong to the previous run; the statistic must refer to the ids just handed
    // out, which is why source and linked capability are registered first.
    cs_stat.ch = static_cast<int32_t>(ids[0]);
    if (n_children == 2)
        cs_stat.subidx0 = static_cast<int32_t>(ids[1]);
    stat_t *s = nullptr;
    if (stat_register(&cs_stat, &ids[2], &s) != 0 || s == nullptr)
        return PQ_ERR_FAILED;

    unsigned char misc[MISC_BYTES];
    if (!read_all(dat, misc, MISC_BYTES))
        return PQ_ERR_FAILED;
    ringbuf_t *rb = s->rb;
    int bufsize = static_cast<int32_t>(get32(misc + 16));
    int wptr = static_cast<int32_t>(get32(misc + 20));
    /* The ring buffer was created with the size of the dumped capability. */
    if (bufsize < 1 || bufsize > STAT_BUFSIZE_MAX || bufsize != rb->bufsize || wptr < 0 || wptr >= bufsize)
        return PQ_ERR_FAILED;
    // Comes after the size check, which also keeps the loop below within rb->data.
    get_misc(misc, s, rb);
    unsigned char d[DATA_BYTES];
    for (int i = 0; i < bufsize; i++) {
        if (!read_all(dat, d, DATA_BYTES))
            return PQ_ERR_FAILED;
        get_data(d, &rb->data[i]);
    }
    if (s->type == STAT_CLASSIFY) {
        for (int i = 0; i < s->clsize; i++) {
            if (!read_all(dat, word, 4))
                return PQ_ERR_FAILED;
            s->hist[i] = static_cast<int32_t>(get32(word));
        }
    }
    /* Values emitted before the power loss are not offered again. */
    rb->wptr = 0;
    rb->full = false;
    capability_t *c = cap_find(ids[2]);
    if (c) {
        // The reader's position must be reset along with the write position, or it would point at
        // old entries in the emptied buffer.
        c->rptr = 0;
        c->empty = true;
    }
    capability_t *src = cap_find(ids[0]);
    capability_t *link = n_children == 2 ? cap_find(ids[1]) : nullptr;
    // Comes last, so a record that failed earlier leaves no signature pointing at a released
    // statistic.
    if (src == nullptr || add_sig(ids[2], &cs_stat, &src->cs, link ? &link->cs : nullptr) != 0)
        return PQ_ERR_FAILED;
    return 0;
}

static void stat_restore_single(const char *fname)
{
    uint32_t ids[3] = {0, 0, 0}; /* source, linked, statistic */
    if (restore_record(ids) == 0)
        return;
    // Releases the statistic before the capabilities it was built on; an id of 0 was never
    // registered.
    for (int i = 2; i >= 0; i--)
        if (ids[i] != 0)
            do_release_resource(ids[i]);
    zlog(LOG_ERR, "stat_restore_single(): Error accessing %s\n", fname);
}

void stat_restore(void)
{
    char dir[256];
    struct timeval start;
    gettimeofday(&start, nullptr);
    if (dump_paths(dir, sizeof dir) != 0)
        return;
    if (finish_pending(dir) != 0)
        zlog(LOG_ERR, "stat_restore(): Could not complete the dump cut short in: %s\n", dir);
    // A missing index means there is nothing to restore, which is reported at debug level only.
    lst = fopen(lstname, "rb");
    if (lst == nullptr) {
        zdebug("stat_restore(): Could not open file: %s\n", lstname);
        return;
    }
    dat = fopen(datname, "rb");
    if (dat == nullptr) {
        zdebug("stat_restore(): Could not open file: %s\n", datname);
        fclose(lst);
        lst = nullptr;
        return;
    }
    sigint_block();
    int count = 0;
    unsigned char entry[ENTRY_BYTES];
    // Each record is reached through its own offset, so one that is rejected halfway does not
    // shift the reading of those after it.
    while (read_all(lst, entry, sizeof entry)) {
        long offset = static_cast<long>(get32(entry + 8));
        if (fseek(dat, offset, SEEK_SET) != 0 || ftell(dat) != offset) {
            zlog(LOG_ERR, "stat_restore(): Could not seek to position %lu in: %s\n",
                 static_cast<unsigned long>(offset), datname);
            break;
        }
        stat_restore_single(datname);
        count++;
    }
    fclose(lst);
    fclose(dat);
    lst = dat = nullptr;
    // The files are used once: left in place, they would bring the same state back at the next
    // start.
    unlink(datname);
    unlink(lstname);
    sync_dir(dir);
    sigint_unblock();

    timestamp_t now = zavi_now();
    // Closes what fell due while the daemon was down. A statistic holding values, with tlast =
    // 1200, dt = 600 and a restore at second 5000, emits its value stamped 1800.
    proc_stat(&pqlist_stat_3s, now, -1);
    // Statistics on the 10 s list close only when called with the channel of their ring buffer,
    // hence one pass per channel.
    for (int ch = 0; ch < PQ_MAX_CHANNELS; ch++)
        proc_stat(&pqlist_stat_10s, now, ch);
    proc_stat(&pqlist_stat_all, now, -1);
    if (count > 0) {
        struct timeval end;
        gettimeofday(&end, nullptr);
        // The microsecond difference may be negative; adding it to the seconds evens that out: 5.9
        // s to 7.1 s gives 2 - 0.8 = 1.2.
        double el = (end.tv_sec - start.tv_sec) + (end.tv_usec - start.tv_usec) * 1e-6;
        unsigned long s = static_cast<unsigned long>(el);
        zlog(LOG_INFO, "stat_restore(): %d capabilities restored in %lu.%09u seconds.\n", count, s,
             static_cast<unsigned>((el - s) * 1e9));
    }
}
