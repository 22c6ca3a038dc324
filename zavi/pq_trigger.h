/* The trigger registry, its events and the queue of event ids to push to
 * the connections that registered the triggers. Callers hold the daemon
 * lock. */
#ifndef PQ_TRIGGER_H
#define PQ_TRIGGER_H

#include <stdint.h>

#include "pq_idhash.h"
#include "pq_list.h"
#include "pq_wire.h"

/* One queued event notification: push evid to connection fd. */
typedef struct evdata {
    pqlist_head_t list;
    int fd;
    uint32_t evid;
} evdata_t;

extern pqlist_head_t pqlist_event_read;

enum trig_type {
    TRIG_DSI = 0,
    TRIG_LEVEL = 1,
    TRIG_SIGNALFORM = 2,
    TRIG_PHASE = 3,
    TRIG_SLEWRATE = 4,
    TRIG_TIMESTAMP = 5,
    TRIG_COMPOUND = 6,
    TRIG_SIGFORMCHANGE = 7,
    TRIG_DIGITAL = 8,
    TRIG_TRANSIENT = 9,
    TRIG_MANUAL = 10
};

/* action bits */
#define TRA_EVENTS 0x01
#define TRA_START_PUSH 0x02
#define TRA_END_PUSH 0x04
#define TRA_ALARM_START 0x08
#define TRA_ALARM_END 0x10

/* flags bits */
#define TRF_ALARM_OUTPUT 0x7u
#define TRF_FLAG_MASK 0x70000u
#define TRF_ABS 0x80000u
#define TRF_TN_ONCE 0x100000u
#define TRF_TN_NOLEVEL 0x200000u
#define TRF_SQRT 0x400000u
#define TRF_STATE_D 0x800000u
#define TRF_X10000 0x1000000u
#define TRF_EDGE 0x2000000u
#define TRF_TN_START 0x4000000u
#define TRF_NEVER_FLAGGED 0x8000000u
#define TRF_LED_SEQUENCE 0x10000000u
#define TRF_LED_DIP 0x20000000u
#define TRF_LED_SWELL 0x40000000u

/* event flags */
#define EVF_SHORT 0x01u
#define EVF_LONG 0x02u
#define EVF_START 0x04u
#define EVF_END 0x08u
#define EVF_FLAGGED 0x10u

/* Longest Compound data block accepted from the wire: its operation code
 * and the 8-byte holdoff. */
#define TRIG_COMPOUND_MAX_SIZE (65536 + 8)
#define TRIG_COMPOUND_MAX_DEPTH 128

typedef struct { double level, hysteresis, rated, tlimit, holdoff; } dsi_t;
typedef struct { double level; int slope; double hysteresis, holdoff; } level_t;
typedef struct { double delta, holdoff; } sigform_t;
typedef struct { double dphi, holdoff; } phase_t;
typedef struct { double delta, holdoff; } slew_t;
typedef struct { timestamp_t start, rep; } timetr_t;
typedef struct { int ops_size; unsigned char *ops; double holdoff; } compound_t;
typedef struct { double delta, holdoff; } sigchg_t;
typedef struct { double level, pre, holdoff; } tn_t;
typedef struct { double holdoff; } manual_t;

struct event;

typedef struct trigger {
    int type, ch, bufid, action;
    uint32_t flags;
    int subidx0, subidx1;
    timestamp_t tstart, tend;
    bool toff;
    uint32_t id;
    int fd;
    uint32_t using_id; /* the trigger's own capability, 0 when none */
    struct event *start_event;
    pqlist_head_t chlist;
    pqlist_head_t complist;
    pqlist_head_t manlist;
    idhash_node_t hash;
    int refcount;
    int comp_refcount;
    bool state;
    bool state_d;
    bool deleted;
    uint32_t status;
    int usrdata_size;
    void *usrdata;
    union {
        dsi_t dsi;
        level_t level;
        sigform_t sigform;
        phase_t phase;
        slew_t slew;
        timetr_t timetr;
        compound_t compound;
        sigchg_t sigchg;
        tn_t tn;
        manual_t manual;
    } data;
} trigger_t;

typedef struct { double ures, depth; timestamp_t duration; } dsi_ev_t;
typedef struct { double value; timestamp_t duration; } comp_ev_t;
typedef struct { int ch; double value; timestamp_t duration; } tn_ev_t;

typedef struct event {
    uint32_t id;
    uint32_t trigid;
    int type;
    uint32_t flags;
    timestamp_t time;
    uint32_t eventid;
    trigger_t *trig;
    idhash_node_t hash;
    union {
        dsi_ev_t dsi;
        comp_ev_t comp;
        tn_ev_t tn;
    } data;
} event_t;

extern pqlist_head_t pqlist_compound;
extern pqlist_head_t pqlist_manual;
extern bool checkCompound;

/* Bounds a WRITE_TRIGGER data block before it is read: 0, or the status
 * to answer without reading it. */
int trig_data_size_check(int type, int bufid, int32_t data_size);
int trig_register(const trigger_spec_t *spec, const unsigned char *data, uint32_t *id, int fd);
/* A trigger filled from the request's common fields, owned by fd, its
 * lists empty and its type data zero; NULL when out of memory. */
trigger_t *trig_new(const trigger_spec_t *spec, int fd);
int trig_register_compound(trigger_t *t, unsigned char *ops, int size);
int trig_unregister_compound(trigger_t *t);
void trig_cleanup(trigger_t *t);
int trig_hash_count(void);
int event_hash_count(void);
uint32_t trig_hash_next_id(uint32_t after);
uint32_t event_hash_next_id(uint32_t after);
trigger_t *find_trigger_by_id(uint32_t id);
event_t *find_event_by_id(uint32_t id);
/* Reply writers of the cursor reads; -12 when the id names nothing. */
int trig_reply(int fd, uint32_t id, int with_id);
int event_reply(int fd, uint32_t id, int with_id, int hold);
/* Fires the manual trigger with this id; -12 unless it is one. */
int trig_manual_by_id(uint32_t id);
/* The connection closed: its triggers keep running, without a receiver. */
void trig_forget_fd(int fd);
void trig_write_evid(int fd, uint32_t evid);

/* Event creation by the common rule: a start event (end = 0) or an end
 * event; data is the type's event data, copied. NULL when none was made. */
event_t *trig_event(trigger_t *t, int end, timestamp_t time, const void *data, uint32_t extra_flags);

struct ringbuf;
/* Evaluates the triggers of a ring buffer that just received a value. */
void trig_check(struct ringbuf *rb);
/* Evaluates the compound triggers after a processing step. */
void trig_proc_compound_list(void);
void trig_proc_manual(trigger_t *t);
/* Releases the trigger or event with this id; -12 when there is none. */
int trig_release_resource(uint32_t id);
/* Releases every trigger, then every event (the reset). */
void trig_release_all(void);

/* The run bit was set: no condition starts during the next 4 seconds,
 * counted on the recorder's monotonic clock. */
void trig_run_started(void);
/* Forgets the run start: no blackout until the run bit is set again. */
void trig_run_forget(void);
/* 0 when the trigger's time window is open at t, -1 when closed. */
int trig_time_window(const trigger_t *t, timestamp_t time);
/* Real time of the newest acquired sample (now when nothing acquired). */
timestamp_t trig_now(void);

/* Registration's last step for triggers registered elsewhere: the id
 * from the daemon-wide counter and the entry in the id hash. */
void trig_hash_add(trigger_t *t);

/* Transient triggers, kept by the transient board's module. */
int tn_trig_register(const trigger_spec_t *spec, const unsigned char *data, uint32_t *id, int fd);
/* A Transient trigger is being released: 0 when it was the armed one. */
int tn_trig_unregister(trigger_t *t);
/* A Timestamp or Manual trigger starts a transient record. */
int tn_trig_insert_manual(trigger_t *t, uint32_t *id);
/* The last record's board time while a trigger is armed: 0, else -1. */
int tn_get_start_time(timestamp_t *t);

/* Alarm output and flagging. */
typedef enum { TRIG_FLAG_RESET = 0, TRIG_FLAG_SET = 1 } trig_flag_t;
void trig_alarm(const trigger_t *t);
void trig_flagging(trig_flag_t mode, int ch, uint32_t flags, uint32_t *bits);

/* Front-panel LEDs driven by triggers. */
int led_state(const trigger_t *t);
/* The same for a change at signal time at, paced per channel so that a
 * value hovering at a threshold cannot flood the device. */
int led_state_at(const trigger_t *t, timestamp_t at);
/* Writes the paced changes whose wait is over at signal time at. */
void led_flush(timestamp_t at);

#endif
