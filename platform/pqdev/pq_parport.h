/* Request of the alarm-output device "/dev/pq_parport": the command word is
 * the output number (0..7) plus PQ_PARPORT_SET. */
#ifndef PQ_PARPORT_H
#define PQ_PARPORT_H

#include <stdbool.h>

#define PQ_PARPORT_PATH "/dev/pq_parport"

#define PQ_PARPORT_IOC_ALARM 0x40048A01u /* in: uint32 command word */
#define PQ_PARPORT_SET 0x10000u
#define PQ_PARPORT_OUTPUTS 8

/* Output mode record of the driver's interface; nothing sends it. */
typedef struct {
    int ch;
    int autorst;
    bool norst;
    bool invert;
} par_mode_t;

#endif
