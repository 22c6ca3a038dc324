/* Side effects of a trigger's condition besides events: the alarm output
 * on the parallel-port alarm driver, and the flagging of every value the
 * daemon stores for a channel while the condition lasts. Runs with the
 * daemon lock held. */
#include <fcntl.h>

#include "pq_buffer.h"
#include "pq_channel.h"
#include "pq_log.h"
#include "pq_status.h"
#include "pq_trigger.h"

#include "pqdev.h"

/* A broken alarm output is reported once, not on every condition. */
static bool alarm_failure_logged = false;

void trig_alarm(const trigger_t *t)
{
    uint32_t output = t->flags & TRF_ALARM_OUTPUT;
    uint32_t word = output + PQ_PARPORT_SET;
    int fd = pqdev_open(PQ_PARPORT_PATH, O_RDWR);
    int r = -1;
    if (fd >= 0) {
        r = pqdev_ioctl(fd, PQ_PARPORT_IOC_ALARM, &word);
        pqdev_close(fd);
    }
    if (r != 0) {
        if (!alarm_failure_logged)
            zlog(LOG_CRIT, "trig_alarm(): cannot set alarm output %d on %s\n", static_cast<int>(output),
                 PQ_PARPORT_PATH);
        alarm_failure_logged = true;
        return;
    }
    alarm_failure_logged = false;
    zdebug("trig_alarm(): output %d set\n", static_cast<int>(output));
}

void trig_flagging(trig_flag_t mode, int ch, uint32_t flags, uint32_t *bits)
{
    *bits = 0;
    if (flags & 0x10000u)
        *bits |= 0x20000u;
    if (flags & 0x20000u)
        *bits |= 0x40000u;
    if (flags & 0x40000u)
        *bits |= 0x80000u;
    if (*bits == 0 || ch < 0 || ch >= PQ_MAX_CHANNELS)
        return;
    int cnt = 0;
    pqlist_head_t *pos, *n;
    pqlist_for_each_safe(pos, n, &channel[ch].rball) {
        ringbuf_t *rb = pqlist_entry(pos, pqlist_all_t, head)->rb;
        if (mode == TRIG_FLAG_SET) {
            rb->flaggingMask |= *bits;
            rb->newFlaggingMask |= *bits;
        } else {
            rb->newFlaggingMask &= ~*bits;
        }
        cnt++;
    }
    zdebug("trig_flagging(): mode= %d ch= %d flags= %08x cnt= %d\n", mode, ch, flags, cnt);
}
