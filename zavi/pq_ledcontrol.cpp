/* Front-panel LEDs: per hardware channel a state word of LED and channel
 * bits, turned into blink patterns of the channel's five LEDs and written
 * through the control driver, one device open per channel update. */
#include "pq_ledcontrol.h"

#include <fcntl.h>
#include <math.h>
#include <stdlib.h>

#include "pq_capability.h"
#include "pq_log.h"
#include "pq_protocol.h"
#include "pq_status.h"
#include "pq_trigger.h"
#include "pq_util.h"

#include "pqdev.h"

int led_channel_state[LED_CHANNELS] = {LED_STATE_INITIAL, LED_STATE_INITIAL, LED_STATE_INITIAL, LED_STATE_INITIAL,
                                       LED_STATE_INITIAL, LED_STATE_INITIAL, LED_STATE_INITIAL, LED_STATE_INITIAL};

#define ON 0xffffffffu

/* Pattern words by pattern number, columns: minus, OK red, OK green, plus
 * red, plus green. */
static const uint32_t led_pattern_ok[8][5] = {
    {0, 0, 0, 0, 0},
    {0, 0, ON, 0, 0},
    {ON, 0, 0, 0, 0},
    {0, 0, 0, ON, ON},
    {0, 0, 0, 0x0f0f0f0fu, 0},
    {0, 0, 0x30303030u, 0, 0},
    {0, 0, 0x0c0c0c0cu, 0, 0},
    {0, 0, 0x03030303u, 0, 0},
};

static const uint32_t led_pattern_wrong[8][5] = {
    {0, 0, 0, 0, 0},
    {0, ON, 0, 0, 0},
    {ON, ON, 0, 0, 0},
    {0, ON, 0, ON, ON},
    {0, ON, 0, 0x0f0f0f0fu, 0},
    {0, 0x30303030u, 0, 0, 0},
    {0, 0x0c0c0c0cu, 0, 0, 0},
    {0, 0x03030303u, 0, 0, 0},
};

static int led_number(int column, int hw_ch)
{
    static const int first[5] = {32, 24, 16, 8, 0};
    return first[column] + hw_ch;
}

static bool bit(int hw_ch, int state) { return (led_channel_state[hw_ch] & (1 << state)) != 0; }

/* A value hovering at a trigger's threshold can start and end a condition
 * at every half cycle. Nobody can see LEDs change that fast, but writing
 * the device every time starves the acquisition, which holds the daemon
 * lock meanwhile, so the mean values stop. Within one second of signal
 * time a channel follows its triggers LED_BURST times at once; later
 * changes show when that second is over. */
#define LED_BURST 2

typedef struct {
    bool started;       /* a window is running */
    bool pending;       /* a change waits for the next window */
    timestamp_t window; /* start of the running window */
    int writes;         /* trigger writes in the running window */
} led_pace_t;

static led_pace_t led_pace[LED_CHANNELS];
static int led_pending_cnt;

static void pace_clear(int hw_ch)
{
    if (led_pace[hw_ch].pending) {
        led_pace[hw_ch].pending = false;
        led_pending_cnt -= 1;
    }
}

/* A new window starts one second after the last one, or at once when the
 * signal time went back. */
static bool window_over(const led_pace_t *p, timestamp_t at)
{
    if (!p->started)
        return true;
    double since = ts_seconds(sub_time(at, p->window));
    return since >= 1.0 || since < 0;
}

static int paced_write(int hw_ch, timestamp_t at)
{
    led_pace_t *p = &led_pace[hw_ch];
    if (window_over(p, at)) {
        p->started = true;
        p->window = at;
        p->writes = 0;
    }
    if (p->writes >= LED_BURST) {
        if (!p->pending) {
            p->pending = true;
            led_pending_cnt += 1;
        }
        return 0;
    }
    p->writes += 1;
    return led_set_hw(hw_ch);
}

void led_flush(timestamp_t at)
{
    if (led_pending_cnt == 0)
        return;
    for (int hw_ch = 0; hw_ch < LED_CHANNELS; hw_ch++)
        if (led_pace[hw_ch].pending && window_over(&led_pace[hw_ch], at))
            paced_write(hw_ch, at);
}

void led_init(void)
{
    for (int &s : led_channel_state)
        s = LED_STATE_INITIAL;
    for (led_pace_t &p : led_pace)
        p = led_pace_t{};
    led_pending_cnt = 0;
}

int led_cap_check(int cap) { return cap == CAP_SENSOR ? 0 : 1; }

int led_sw_to_hw(int sw_ch, int hw[9])
{
    if (interconnection.mask == nullptr)
        return PQ_ERR_FAILED;
    for (int i = 0; i < 9; i++)
        hw[i] = -1;
    int n = interconnection.n;
    int nch = get_ch(interconnection.mask);
    if (sw_ch < 0 || sw_ch >= n || interconnection.matrix == nullptr)
        return PQ_ERR_FAILED;
    int best = -1;
    double best_mag = 0;
    for (int i = 0; i < nch; i++) {
        double m = fabs(interconnection.matrix[i * n + sw_ch]);
        if (m > best_mag) {
            best_mag = m;
            best = i;
        }
    }
    if (best < 0)
        return PQ_ERR_FAILED;
    hw[0] = get_hw_ch(interconnection.mask, best);
    return hw[0] < 0 ? PQ_ERR_FAILED : 0;
}

int led_set_hw(int hw_ch)
{
    /* Inputs beyond the eighth have no LEDs. */
    if (hw_ch < 0 || hw_ch >= LED_CHANNELS)
        return 0;
    /* What is written now shows every change that waited. */
    pace_clear(hw_ch);
    if (bit(hw_ch, CH_OFF))
        return 0;
    int pattern;
    if (bit(hw_ch, LED_OFF))
        pattern = 0;
    else if (bit(hw_ch, LED_OVER))
        pattern = 4;
    else if (bit(hw_ch, LED_SWELL))
        pattern = 3;
    else if (bit(hw_ch, LED_DIP))
        pattern = 2;
    else if (bit(hw_ch, CH_OK) && bit(hw_ch, LED_SEQU_L1))
        pattern = 5;
    else if (bit(hw_ch, CH_OK) && bit(hw_ch, LED_SEQU_L2))
        pattern = 6;
    else if (bit(hw_ch, CH_OK) && bit(hw_ch, LED_SEQU_L3))
        pattern = 7;
    else
        pattern = 1;
    int fd = pqdev_open(PQ_CONTROL_PATH, O_RDWR);
    if (fd < 0) {
        zlog(LOG_CRIT, "Cannot open /dev/pq_control (led_set).\n");
        return PQ_ERR_FAILED;
    }
    const uint32_t(*table)[5] = bit(hw_ch, CH_OK) ? led_pattern_ok : led_pattern_wrong;
    for (int col = 0; col < 5; col++) {
        pq_led_t led;
        led.led = led_number(col, hw_ch);
        led.pattern = table[pattern][col];
        if (pqdev_ioctl(fd, PQ_CONTROL_IOC_SET_LED, &led) != 0) {
            zlog(LOG_CRIT, "ioctl() on /dev/pq_control failed (led_set).\n");
            pqdev_close(fd);
            return PQ_ERR_FAILED;
        }
        zdebug("led_set_hw(): led= %d pattern= %08x\n", led.led, led.pattern);
    }
    pqdev_close(fd);
    return 0;
}

/* at: the signal time of a trigger's change (paced), or null (at once). */
static int led_change(int sw_ch, led_led_state_t state, bool set, const timestamp_t *at)
{
    int hw[9];
    if (led_sw_to_hw(sw_ch, hw) != 0)
        return PQ_ERR_FAILED;
    for (int i = 0; i < 9 && hw[i] >= 0; i++) {
        if (hw[i] >= LED_CHANNELS)
            continue;
        if (set)
            led_channel_state[hw[i]] |= 1 << state;
        else
            led_channel_state[hw[i]] &= ~(1 << state);
        int r = at ? paced_write(hw[i], *at) : led_set_hw(hw[i]);
        if (r != 0)
            return r;
    }
    return 0;
}

int led_set(int sw_ch, led_led_state_t state) { return led_change(sw_ch, state, true, nullptr); }
int led_reset(int sw_ch, led_led_state_t state) { return led_change(sw_ch, state, false, nullptr); }

static int trigger_leds(const trigger_t *t, const timestamp_t *at)
{
    if (t->type != TRIG_DSI && t->type != TRIG_LEVEL)
        return 0;
    bool set = t->state;
    if (t->flags & TRF_LED_DIP)
        led_change(t->ch, LED_DIP, set, at);
    else if (t->flags & TRF_LED_SWELL)
        led_change(t->ch, LED_SWELL, set, at);
    else if ((t->flags & TRF_LED_SEQUENCE) && t->bufid == CAP_UNBAL_NEG_200MS) {
        led_change(t->ch, LED_SEQU_L3, set, at);
        led_change(t->subidx0, LED_SEQU_L2, set, at);
        led_change(t->subidx1, LED_SEQU_L1, set, at);
    }
    return 0;
}

int led_state(const trigger_t *t) { return trigger_leds(t, nullptr); }

int led_state_at(const trigger_t *t, timestamp_t at) { return trigger_leds(t, &at); }

int led_cap_register(capability_spec_t *spec, uint32_t *id)
{
    if (spec->cap != CAP_SENSOR)
        return PQ_ERR_UNSUPPORTED_CAP;
    int ch = spec->ch;
    if (ch < 0 || ch >= LED_CHANNELS)
        return PQ_ERR_TNCHANNEL;
    if (!bit(ch, CH_OFF) || !bit(ch, LED_OFF))
        return PQ_ERR_BUSY;
    capability_t *c = cap_new(spec);
    if (c == nullptr)
        return PQ_ERR_NOMEM;
    c->empty = true;
    c->id = zavi_status.id_cnt++;
    c->hash.id = c->id;
    idhash_insert(&caphash, &c->hash);
    *id = c->id;

    led_channel_state[ch] = (1 << (spec->subidx0 != 0 ? CH_OK : CH_WRONG)) | (1 << LED_ON);
    led_set_hw(ch);
    for (uint32_t tid = trig_hash_next_id(0); tid != 0; tid = trig_hash_next_id(tid)) {
        trigger_t *t = find_trigger_by_id(tid);
        if (!t->deleted)
            led_state(t);
    }
    zdebug("led_cap_register(): cap= %d id= %d (%08x)\n", spec->cap, static_cast<int>(c->id),
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(c)));
    return 0;
}

int led_release(uint32_t id)
{
    capability_t *c = cap_find(id);
    if (c == nullptr || c->cs.cap != CAP_SENSOR)
        return 0;
    int ch = c->cs.ch;
    if (ch < 0 || ch >= LED_CHANNELS)
        return 0;
    led_channel_state[ch] = 1 << LED_OFF;
    led_set_hw(ch);
    led_channel_state[ch] = LED_STATE_INITIAL;
    return 0;
}

static int overflow(int hw_ch, bool set)
{
    /* Inputs beyond the eighth have no LEDs. */
    if (hw_ch < 0 || hw_ch >= LED_CHANNELS || bit(hw_ch, CH_OFF))
        return 0;
    if (set)
        led_channel_state[hw_ch] |= 1 << LED_OVER;
    else
        led_channel_state[hw_ch] &= ~(1 << LED_OVER);
    led_set_hw(hw_ch);
    return 0;
}

int led_overflow(int hw_ch) { return overflow(hw_ch, true); }
int led_overflow_reset(int hw_ch) { return overflow(hw_ch, false); }
