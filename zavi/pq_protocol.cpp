/* Handlers of the daemon socket protocol (all but the interconnection
 * table, which has a file of its own). A failing handler writes nothing;
 * the command reader sends its status. */
#include "pq_protocol.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_clock.h"
#include "pq_field.h"
#include "pq_frequency_pll.h"
#include "pq_lock.h"
#include "pq_log.h"
#include "pq_read.h"
#include "pq_socket.h"
#include "pq_acdc.h"
#include "pq_en50160.h"
#include "pq_flicker.h"
#include "pq_trans.h"
#include "pq_status.h"
#include "pq_trigger.h"
#include "pq_util.h"

#define FS_NOMINAL 10240.0

/* The status-0 reply with one id after it. */
static void reply_id(int fd, uint32_t id)
{
    // The id follows the status word in one reply, so the client gets both or neither. Callers
    // hold the daemon lock and reach this only after a registration has succeeded.
    reply_t r;
    reply_begin(&r);
    reply_u32(&r, id);
    reply_send(fd, &r);
}

// Reads one capability spec and registers it with no parent (nullptr), so it stands on its own,
// unlike the internal children that a power sum registers for its members.
int write_capability(int fd)
{
    unsigned char w[WIRE_CAPABILITY_SPEC];
    // The first word is read apart from the rest so that the two failures differ: nothing usable
    // at the start gives PQ_ERR_PARSE, a spec that breaks off later gives PQ_ERR_TIMEOUT.
    if (read_field(fd, w, 4) != 0)
        return PQ_ERR_PARSE;
    if (read_field(fd, w + 4, sizeof w - 4) != 0)
        return PQ_ERR_TIMEOUT;
    capability_spec_t spec;
    pq_get_capability_spec(w, &spec);

    // Taken only once the whole spec is in, so a slow client cannot hold up the acquisition thread
    // while its bytes arrive.
    pq_lock_guard lock(&zavi_status.sem);
    uint32_t id = 0;
    int r = cap_register(&spec, &id, nullptr);
    if (r == 0)
        reply_id(fd, id);
    return r;
}

// Wire order is seven words, start time, end time, data size, then data_size bytes. The size has
// to be known and checked before the buffer for those bytes can be allocated.
int write_trigger(int fd)
{
    unsigned char w[7 * 4];
    trigger_spec_t spec;
    if (read_field(fd, w, sizeof w) != 0 || read_timestamp(fd, &spec.tstart) != 0 ||
        read_timestamp(fd, &spec.tend) != 0 || read_i32(fd, &spec.data_size) != 0)
        return PQ_ERR_TIMEOUT;
    spec.type = pq_get_i32(w);
    spec.ch = pq_get_i32(w + 4);
    spec.bufid = pq_get_i32(w + 8);
    spec.action = pq_get_i32(w + 12);
    spec.flags = pq_get_u32(w + 16);
    spec.subidx0 = pq_get_i32(w + 20);
    spec.subidx1 = pq_get_i32(w + 24);
    /* The size is bounded before anything is allocated or read. */
    int bounds = trig_data_size_check(spec.type, spec.bufid, spec.data_size);
    if (bounds != 0)
        return bounds;

    unsigned char *data = static_cast<unsigned char *>(malloc(static_cast<size_t>(spec.data_size)));
    if (data == nullptr)
        return PQ_ERR_NOMEM;
    if (read_field(fd, data, static_cast<size_t>(spec.data_size)) != 0) {
        free(data);
        return PQ_ERR_TIMEOUT;
    }

    pq_lock_guard lock(&zavi_status.sem);
    uint32_t id = 0;
    // The buffer is freed below whatever the result, so ownership never passes to trig_register.
    int r = trig_register(&spec, data, &id, fd);
    if (r == 0)
        reply_id(fd, id);
    free(data);
    return r;
}

// Only parses the request. It takes no lock itself, because buf_read locks, sends the OK reply and
// queues the read; the values follow later from buf_serve_deferred.
int read_data(int fd)
{
    int32_t id = 0, access = 0, count = 0;
    timestamp_t time = {0, 0};
    if (read_i32(fd, &id) != 0 || read_i32(fd, &access) != 0)
        return PQ_ERR_TIMEOUT;
    // The time is on the wire only for ACC_TIME, between access and count. Reading it for another
    // access method would swallow the count and shift the fields that follow.
    if (access == ACC_TIME && read_timestamp(fd, &time) != 0)
        return PQ_ERR_TIMEOUT;
    if (read_i32(fd, &count) != 0)
        return PQ_ERR_TIMEOUT;
    if (access == ACC_TIME)
        zdebug("read_data(): cap_id= %d access= %d count= %d time= %ld.%09d\n", id, access, count,
               static_cast<long>(time.sec), static_cast<int>(time.ns));
    else
        zdebug("read_data(): cap_id= %d access= %d count= %d\n", id, access, count);
    return buf_read(static_cast<uint32_t>(id), access, &time, count, fd);
}

/* The three registries the cursor reads walk. */
typedef struct {
    // Pointer to the conn_t field that holds this registry's last id, so each connection walks
    // each registry at its own pace.
    uint32_t conn_t::*cursor;
    // Takes the id to continue after; 0 asks for the first one, and a result of 0 means the end of
    // the registry.
    uint32_t (*next_id)(uint32_t after);
    int (*reply)(int fd, uint32_t id, int with_id, int hold);
} registry_t;

// Adapters for the common reply signature: capabilities and triggers have no use for hold, so it
// is dropped here.
static int cap_reply_any(int fd, uint32_t id, int with_id, int) { return cap_reply(fd, id, with_id); }
static int trig_reply_any(int fd, uint32_t id, int with_id, int) { return trig_reply(fd, id, with_id); }

static const registry_t capabilities = {&conn_t::idcap, cap_hash_next_id, cap_reply_any};
static const registry_t triggers = {&conn_t::idtrig, trig_hash_next_id, trig_reply_any};
static const registry_t events = {&conn_t::idev, event_hash_next_id, event_reply};

/* First, next and by-id reads. The hash is walked under the daemon lock
 * because the acquisition thread adds events to it. */
static int read_cursor(int fd, const registry_t *reg, int hold)
{
    int32_t access = 0;
    if (read_i32(fd, &access) != 0)
        return PQ_ERR_TIMEOUT;
    zdebug("acc= %d\n", access);
    uint32_t id = 0;
    // The id is on the wire only for by-id reads; first and next take it from the connection's
    // cursor. All reading is finished before the lock is taken.
    if (access == ACC_ID) {
        if (read_u32(fd, &id) != 0)
            return PQ_ERR_TIMEOUT;
    } else if (access != ACC_FIRST && access != ACC_NEXT) {
        return PQ_ERR_ACCESS;
    }

    pq_lock_guard lock(&zavi_status.sem);
    int r = 0;
    if (access != ACC_ID) {
        conn_t *c = conn_by_fd(fd);
        if (c == nullptr)
            r = PQ_ERR_NOCONN;
        else {
            // ACC_FIRST restarts at 0 whatever the cursor holds. With the cursor at 7, ACC_NEXT
            // asks for the id after 7. At the end the cursor keeps its old value, so a later
            // ACC_NEXT asks again from the same place.
            id = reg->next_id(access == ACC_FIRST ? 0 : c->*(reg->cursor));
            if (id == 0)
                r = PQ_ERR_NOID;
            else
                c->*(reg->cursor) = id;
        }
    }
    if (r == 0) {
        zdebug("id= %d\n", static_cast<int>(id));
        // with_id is 1 for first and next, where the client cannot know which id it was given, and
        // 0 for by-id reads, where it named the id itself.
        r = reg->reply(fd, id, access != ACC_ID, hold);
    }
    return r;
}

int read_capability(int fd) { return read_cursor(fd, &capabilities, 0); }
int read_trigger(int fd) { return read_cursor(fd, &triggers, 0); }
int read_event(int hold, int fd) { return read_cursor(fd, &events, hold); }

int read_status(int fd)
{
    // One hold of the lock covers all three counts, so they describe the same moment although the
    // acquisition thread adds events.
    pq_lock_guard lock(&zavi_status.sem);
    reply_t r;
    reply_begin(&r);
    reply_u32(&r, PQ_PROTOCOL_VERSION);
    reply_i32(&r, trig_hash_count());
    reply_i32(&r, event_hash_count());
    reply_i32(&r, cap_hash_count());
    reply_send(fd, &r);
    return 0;
}

int release_resource(int fd)
{
    uint32_t id = 0;
    if (read_u32(fd, &id) != 0)
        return PQ_ERR_TIMEOUT;
    zdebug("release resource(): id= %d\n", static_cast<int>(id));
    pq_lock_guard lock(&zavi_status.sem);
    int r = do_release_resource(id);
    if (r == 0) {
        reply_ok(fd);
    }
    return r;
}

// Each field is checked as soon as it is read, and state changes only after the last one has
// arrived, so a refused or broken-off request leaves the old configuration in force.
int write_config(int fd)
{
    config_t c;
    if (read_i32(fd, &c.frequency) != 0)
        return PQ_ERR_TIMEOUT;
    if (c.frequency != 0 && c.frequency != 1)
        return PQ_ERR_FREQUENCY;
    if (read_i32(fd, &c.mode) != 0)
        return PQ_ERR_TIMEOUT;
    if (c.mode < 2 || c.mode > 5)
        return PQ_ERR_MODE;
    if (read_i32(fd, &c.channel) != 0)
        return PQ_ERR_TIMEOUT;
    // Mode 2 takes any channel value. For modes 3 to 5 it must be a measurement channel, and since
    // interconnection.n is 0 before the first table, they are refused until one is installed.
    if (c.mode != 2 && (c.channel < 0 || c.channel >= interconnection.n))
        return PQ_ERR_CHANNEL;
    if (read_i32(fd, &c.windowing) != 0)
        return PQ_ERR_TIMEOUT;
    if (c.windowing != 0 && c.windowing != 1)
        return PQ_ERR_WINDOWING;
    if (read_i32(fd, &c.voltage) != 0 || read_u32(fd, &c.flagging_mask) != 0)
        return PQ_ERR_TIMEOUT;
    zdebug("write_config(): frequ= %d mode= %d ch= %d windowing= %d voltage= %d\n", c.frequency, c.mode,
           c.channel, c.windowing, c.voltage);

    pq_lock_guard lock(&zavi_status.sem);
    reply_ok(fd);
    flicker_reinit(c.frequency, FS_NOMINAL, 1);
    // Compares with the values still in zavi_status, so it must come before the assignments below.
    // Sending an unchanged frequency, mode and channel again does not restart the PLL, while the
    // flicker state is reinitialised on every call.
    if (c.frequency != zavi_status.frequency || c.mode != zavi_status.config_lock ||
        c.channel != zavi_status.ch_lock)
        frequ_pll_init(c.mode, c.channel, c.frequency);
    zavi_status.frequency = c.frequency;
    // Follows the frequency code: 1 gives 12, 0 gives 10. It has to change together with
    // zavi_status.frequency, under the same lock.
    zavi_status.n_win = c.frequency == 1 ? 12 : 10;
    zavi_status.config_lock = c.mode;
    zavi_status.ch_lock = c.channel;
    zavi_status.windowing = c.windowing != 0;
    zavi_status.flagging_mask = c.flagging_mask;
    // Runs on every mode 2 request, also when nothing changed, and after the new values are in
    // zavi_status.
    if (c.mode == 2)
        frequ_pll_try(nullptr, nullptr, FS_NOMINAL);
    return 0;
}

int read_config(int fd)
{
    pq_lock_guard lock(&zavi_status.sem);
    reply_t r;
    reply_begin(&r);
    reply_i32(&r, zavi_status.frequency);
    reply_i32(&r, zavi_status.config_lock);
    reply_i32(&r, zavi_status.ch_lock);
    reply_i32(&r, zavi_status.windowing ? 1 : 0);
    reply_i32(&r, 0);
    reply_u32(&r, zavi_status.flagging_mask);
    reply_send(fd, &r);
    return 0;
}

int write_tn_config(int fd)
{
    unsigned char w[WIRE_TN_CONFIG];
    if (read_field(fd, w, sizeof w) != 0)
        return PQ_ERR_TIMEOUT;
    tn_config_t c;
    c.rate = pq_get_i32(w);
    // Offsets and scales are two separate blocks of four doubles behind the rate: for i = 2 the
    // offset is at byte 4 + 16 = 20 and the scale at 36 + 16 = 52.
    for (int i = 0; i < 4; i++) {
        c.offset[i] = pq_get_double(w + 4 + 8 * i);
        c.scale[i] = pq_get_double(w + 36 + 8 * i);
    }
    pq_lock_guard lock(&zavi_status.sem);
    int r = tn_wconfig(&c);
    if (r == 0) {
        reply_ok(fd);
    }
    return r;
}

int read_tn_config(int fd)
{
    pq_lock_guard lock(&zavi_status.sem);
    tn_config_t c;
    tn_rconfig(&c);
    reply_t r;
    reply_begin(&r);
    reply_i32(&r, c.rate);
    for (double v : c.offset)
        reply_double(&r, v);
    for (double v : c.scale)
        reply_double(&r, v);
    reply_send(fd, &r);
    return 0;
}

int read_dump_en50160(int fd)
{
    unsigned char word[PQ_DUMP_CONFIRM_SIZE];
    if (read_field(fd, word, sizeof word) != 0)
        return PQ_ERR_TIMEOUT;
    // The confirmation is compared byte for byte before the lock is taken, so a wrong one costs
    // the acquisition thread nothing.
    if (memcmp(word, PQ_DUMP_CONFIRM_BYTES, PQ_DUMP_CONFIRM_SIZE) != 0)
        return PQ_ERR_CONFIRM;
    /* Done is answered only once both files are on disk. */
    pq_lock_guard lock(&zavi_status.sem);
    int r = stat_dump();
    if (r == 0)
        reply_ok(fd);
    return r;
}

int write_sys_config(int fd)
{
    uint32_t flags = 0;
    if (read_u32(fd, &flags) != 0)
        return PQ_ERR_TIMEOUT;
    pq_lock_guard lock(&zavi_status.sem);
    int result = 0;
    // The flag works both ways: a word without SYS_CONFIG_RUN stops the run. A client that wants
    // only a reset while running has to send both bits.
    zavi_status.run = (flags & SYS_CONFIG_RUN) != 0;
    // Also taken when the daemon is already running: the channels restart and start_time moves to
    // now. With both bits set the start comes before the reset.
    if (flags & SYS_CONFIG_RUN) {
        buf_channel_restart();
        zavi_status.start_time = zavi_time();
        trig_run_started();
    }
    if (flags & SYS_CONFIG_RESET) {
        /* A reset that could not run must not be reported as done. */
        if (ClearAll() != 0)
            result = PQ_ERR_NOMEM;
        else
            acdc_init();
    }
    if (result == 0) {
        reply_ok(fd);
    }
    return result;
}

int read_sys_config(int fd)
{
    pq_lock_guard lock(&zavi_status.sem);
    reply_t r;
    reply_begin(&r);
    // Only the run state is reported; a reset is a one-time action and leaves no bit to read back.
    reply_u32(&r, zavi_status.run ? SYS_CONFIG_RUN : 0);
    reply_send(fd, &r);
    return 0;
}

int manual_trigger(int fd)
{
    uint32_t id = 0;
    if (read_u32(fd, &id) != 0)
        return PQ_ERR_TIMEOUT;
    pq_lock_guard lock(&zavi_status.sem);
    int r = trig_manual_by_id(id);
    if (r == 0) {
        reply_ok(fd);
    }
    return r;
}
