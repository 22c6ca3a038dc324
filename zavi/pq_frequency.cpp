/* Grid frequency from the mean sample period. */
#include "pq_frequency.h"

#include "pq_buffer.h"
#include "pq_status.h"

void proc_frequency_xxx(struct ringbuf *rb, uint32_t status, double dt, timestamp_t time)
{
    /* 1e9 ns over the nominal samples per cycle (204.8 or 170.667). */
    double per_cycle = zavi_status.frequency == 1 ? 5859375.0 : 4882812.5;
    data_t v;
    v.value = per_cycle / dt;
    v.time = time;
    v.status = status;
    buf_adddata(rb, v, true);
}
