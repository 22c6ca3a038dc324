/* The daemon socket protocol as it stands on the wire: command indexes,
 * status codes, quantity codes (pq_quantity.h) and the records both the
 * daemon and its clients use, with their codecs. Every multi-byte field is
 * big-endian on the wire; records here are the host-order form, converted
 * field by field by the pq_put_* and pq_get_* codecs below. The daemon,
 * libiecd, the recorder application's daemon client and the tests all
 * encode and decode through these, so the byte layout is written once. */
#ifndef PQ_WIRE_H
#define PQ_WIRE_H

#include <stdint.h>
#include <string.h>

#include "pq_quantity.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PQ_DEFAULT_SOCKET "/tmp/pq_sock"
#define PQ_PROTOCOL_VERSION 0x00010001
#define PQ_FIELD_TIMEOUT_MS 100

enum pq_command {
    CMD_WRITE_INTERCONNECTION = 0,
    CMD_WRITE_CAPABILITY = 1,
    CMD_WRITE_TRIGGER = 2,
    CMD_READ_DATA = 3,
    CMD_READ_TRIGGER = 4,
    CMD_READ_EVENT = 5,
    CMD_READ_EVENT_AND_HOLD = 6,
    CMD_READ_CAPABILITY = 7,
    CMD_READ_STATUS = 8,
    CMD_RELEASE = 9,
    CMD_WRITE_CONFIG = 10,
    CMD_READ_CONFIG = 11,
    CMD_WRITE_TN_CONFIG = 12,
    CMD_READ_TN_CONFIG = 13,
    CMD_DUMP_EN50160 = 14,
    CMD_WRITE_SYS_CONFIG = 15,
    CMD_READ_SYS_CONFIG = 16,
    CMD_TRIGGER = 17,
    CMD_COUNT = 18
};

/* Access methods of CMD_READ_DATA (0..3) and of the cursor reads (1, 3, 4). */
enum pq_access {
    ACC_TIME = 0,
    ACC_OLDEST = 1,
    ACC_FIRST = 1,
    ACC_NEWEST = 2,
    ACC_CONTINUE = 3,
    ACC_NEXT = 3,
    ACC_ID = 4
};

/* Status codes. The daemon sends only the number; texts belong to clients.
 * -8 and -31 are never sent. 1 is never sent by the daemon: clients use it
 * for a failed socket exchange. */
enum pq_status {
    PQ_OK = 0,
    PQ_ERR_NOCONN = -1,
    /* The same number: a failure without a code of its own (a dump that
     * could not be written; inside the daemon, a step that failed). */
    PQ_ERR_FAILED = -1,
    PQ_ERR_TIMEOUT = -2,
    PQ_ERR_TNCHANNEL = -3,
    PQ_ERR_CHANNEL = -4,
    PQ_ERR_ACCESS = -5,
    PQ_ERR_BUSY = -6,
    PQ_ERR_BUFSIZE = -7,
    PQ_ERR_NODATA = -9,
    PQ_ERR_PARSE = -10,
    PQ_ERR_NOMEM = -11,
    PQ_ERR_NOID = -12,
    PQ_ERR_FREEINT = -13,
    PQ_ERR_ORDER = -14,
    PQ_ERR_UNSUPPORTED_CAP = -15,
    PQ_ERR_UNSUPPORTED_CMD = -16,
    PQ_ERR_TRIGGER = -17,
    PQ_ERR_NESTING = -18,
    PQ_ERR_TNHW = -19,
    PQ_ERR_POWERCH = -20,
    PQ_ERR_FREQUENCY = -21,
    PQ_ERR_MODE = -22,
    PQ_ERR_WINDOWING = -23,
    PQ_ERR_UNBALCH = -24,
    PQ_ERR_SIGNALLING = -25,
    PQ_ERR_TNRATE = -26,
    PQ_ERR_TNNOCH = -27,
    PQ_ERR_DINDALPHA = -28,
    PQ_ERR_CLASSIFIER = -29,
    PQ_ERR_TNPRE = -30,
    PQ_ERR_CONFIRM = -32,
    PQ_ERR_POWERSUM = -33,
    PQ_ERR_POWERSUM_COUNT = -34,
    PQ_ERR_PAST = -35,
    PQ_ERR_TOTHARM = -36,
    PQ_ERR_GROUP = -37,
    PQ_ERR_DEVIATION = -38
};

/* The 8 bytes CMD_DUMP_EN50160 must carry, compared byte for byte. Clients
 * that send it as two 32-bit words send PQ_DUMP_CONFIRM_WORD0, _WORD1 in
 * network order, which gives exactly these bytes. */
#define PQ_DUMP_CONFIRM_BYTES "EN50160!"
#define PQ_DUMP_CONFIRM_SIZE 8
#define PQ_DUMP_CONFIRM_WORD0 0x454e3530u /* "EN50" */
#define PQ_DUMP_CONFIRM_WORD1 0x31363021u /* "160!" */

typedef struct {
    int32_t sec;
    uint32_t ns;
} timestamp_t;

typedef struct {
    double value;
    timestamp_t time;
    uint32_t status;
} data_t;

typedef struct {
    int32_t ch;
    int32_t cap;
    uint32_t flags;
    int32_t subidx0;
    int32_t subidx1;
    int32_t free_start;
    int32_t free_interval;
    int32_t bufsize;
    int32_t buftime;
} capability_spec_t;

typedef struct {
    int32_t type;
    int32_t ch;
    int32_t bufid;
    int32_t action;
    uint32_t flags;
    int32_t subidx0;
    int32_t subidx1;
    timestamp_t tstart;
    timestamp_t tend;
    int32_t data_size;
} trigger_spec_t;

typedef struct {
    int32_t type;
    int32_t trigid;
    int32_t eventid;
    uint32_t flags;
    timestamp_t time;
    int32_t data_size;
} event_spec_t;

typedef struct {
    int32_t id;
    int32_t n;
    int32_t lost;
} data_spec_t;

typedef struct {
    int32_t frequency;
    int32_t mode;
    int32_t channel;
    int32_t windowing;
    int32_t voltage;
    uint32_t flagging_mask;
} config_t;

typedef struct {
    int32_t rate;
    double offset[4];
    double scale[4];
} tn_config_t;

typedef struct {
    uint32_t flags;
} sys_config_t;

#define SYS_CONFIG_RUN 0x1u
#define SYS_CONFIG_RESET 0x2u

/* Sizes on the wire. */
enum pq_wire_size {
    WIRE_WORD = 4,
    WIRE_DOUBLE = 8,
    WIRE_TIMESTAMP = 8,
    WIRE_CAPABILITY_SPEC = 36,
    WIRE_TRIGGER_SPEC = 48,
    WIRE_EVENT_SPEC = 28,
    WIRE_DATA_SPEC = 12,
    WIRE_DATA = 20,
    WIRE_CONFIG = 24,
    WIRE_TN_CONFIG = 68,
    WIRE_SYS_CONFIG = 4
};

/* Encoders and decoders of single fields; p points into a wire buffer. */
static inline void pq_put_u32(unsigned char *p, uint32_t v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

static inline void pq_put_i32(unsigned char *p, int32_t v) { pq_put_u32(p, (uint32_t)v); }

static inline uint32_t pq_get_u32(const unsigned char *p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

static inline int32_t pq_get_i32(const unsigned char *p) { return (int32_t)pq_get_u32(p); }

static inline void pq_put_double(unsigned char *p, double v)
{
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    pq_put_u32(p, (uint32_t)(bits >> 32));
    pq_put_u32(p + 4, (uint32_t)bits);
}

static inline double pq_get_double(const unsigned char *p)
{
    uint64_t bits = ((uint64_t)pq_get_u32(p) << 32) | pq_get_u32(p + 4);
    double v;
    memcpy(&v, &bits, sizeof v);
    return v;
}

static inline void pq_put_timestamp(unsigned char *p, timestamp_t t)
{
    pq_put_i32(p, t.sec);
    pq_put_u32(p + 4, t.ns);
}

static inline timestamp_t pq_get_timestamp(const unsigned char *p)
{
    timestamp_t t;
    t.sec = pq_get_i32(p);
    t.ns = pq_get_u32(p + 4);
    return t;
}

/* A float carried in a 32-bit field (signalling frequencies, statistic
 * class limits, the inductance ratio): the field holds its bits. */
static inline float pq_float_of_bits(int32_t bits)
{
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

static inline int32_t pq_bits_of_float(float f)
{
    int32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

/* Record codecs; p points at WIRE_<record> bytes. */
static inline void pq_put_capability_spec(unsigned char *p, const capability_spec_t *cs)
{
    pq_put_i32(p, cs->ch);
    pq_put_i32(p + 4, cs->cap);
    pq_put_u32(p + 8, cs->flags);
    pq_put_i32(p + 12, cs->subidx0);
    pq_put_i32(p + 16, cs->subidx1);
    pq_put_i32(p + 20, cs->free_start);
    pq_put_i32(p + 24, cs->free_interval);
    pq_put_i32(p + 28, cs->bufsize);
    pq_put_i32(p + 32, cs->buftime);
}

static inline void pq_get_capability_spec(const unsigned char *p, capability_spec_t *cs)
{
    cs->ch = pq_get_i32(p);
    cs->cap = pq_get_i32(p + 4);
    cs->flags = pq_get_u32(p + 8);
    cs->subidx0 = pq_get_i32(p + 12);
    cs->subidx1 = pq_get_i32(p + 16);
    cs->free_start = pq_get_i32(p + 20);
    cs->free_interval = pq_get_i32(p + 24);
    cs->bufsize = pq_get_i32(p + 28);
    cs->buftime = pq_get_i32(p + 32);
}

/* The fixed part of a trigger; its data_size bytes of data follow it. */
static inline void pq_put_trigger_spec(unsigned char *p, const trigger_spec_t *ts)
{
    pq_put_i32(p, ts->type);
    pq_put_i32(p + 4, ts->ch);
    pq_put_i32(p + 8, ts->bufid);
    pq_put_i32(p + 12, ts->action);
    pq_put_u32(p + 16, ts->flags);
    pq_put_i32(p + 20, ts->subidx0);
    pq_put_i32(p + 24, ts->subidx1);
    pq_put_timestamp(p + 28, ts->tstart);
    pq_put_timestamp(p + 36, ts->tend);
    pq_put_i32(p + 44, ts->data_size);
}

static inline void pq_get_trigger_spec(const unsigned char *p, trigger_spec_t *ts)
{
    ts->type = pq_get_i32(p);
    ts->ch = pq_get_i32(p + 4);
    ts->bufid = pq_get_i32(p + 8);
    ts->action = pq_get_i32(p + 12);
    ts->flags = pq_get_u32(p + 16);
    ts->subidx0 = pq_get_i32(p + 20);
    ts->subidx1 = pq_get_i32(p + 24);
    ts->tstart = pq_get_timestamp(p + 28);
    ts->tend = pq_get_timestamp(p + 36);
    ts->data_size = pq_get_i32(p + 44);
}

/* The fixed part of an event; its data_size bytes of data follow it. */
static inline void pq_put_event_spec(unsigned char *p, const event_spec_t *es)
{
    pq_put_i32(p, es->type);
    pq_put_i32(p + 4, es->trigid);
    pq_put_i32(p + 8, es->eventid);
    pq_put_u32(p + 12, es->flags);
    pq_put_timestamp(p + 16, es->time);
    pq_put_i32(p + 24, es->data_size);
}

static inline void pq_get_event_spec(const unsigned char *p, event_spec_t *es)
{
    es->type = pq_get_i32(p);
    es->trigid = pq_get_i32(p + 4);
    es->eventid = pq_get_i32(p + 8);
    es->flags = pq_get_u32(p + 12);
    es->time = pq_get_timestamp(p + 16);
    es->data_size = pq_get_i32(p + 24);
}

static inline void pq_put_data_spec(unsigned char *p, const data_spec_t *ds)
{
    pq_put_i32(p, ds->id);
    pq_put_i32(p + 4, ds->n);
    pq_put_i32(p + 8, ds->lost);
}

static inline void pq_get_data_spec(const unsigned char *p, data_spec_t *ds)
{
    ds->id = pq_get_i32(p);
    ds->n = pq_get_i32(p + 4);
    ds->lost = pq_get_i32(p + 8);
}

static inline void pq_put_data(unsigned char *p, const data_t *d)
{
    pq_put_double(p, d->value);
    pq_put_timestamp(p + 8, d->time);
    pq_put_u32(p + 16, d->status);
}

static inline void pq_get_data(const unsigned char *p, data_t *d)
{
    d->value = pq_get_double(p);
    d->time = pq_get_timestamp(p + 8);
    d->status = pq_get_u32(p + 16);
}

#ifdef __cplusplus
}
#endif

#endif
