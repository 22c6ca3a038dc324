/* Input coupling and the zero-offset measurement of the DC-coupled
 * inputs, once per 120-s period. Callers hold the daemon lock, except at
 * start-up. */
#ifndef PQ_ACDC_H
#define PQ_ACDC_H

#include "pq_wire.h"

struct interconnection;

void acdc_init(void);
void acdc_process_forced(struct interconnection *inter);
/* The 3-s step of the offset measurement. */
void acdc_process(timestamp_t time, int *cnt_3s, struct interconnection *inter);

#endif
