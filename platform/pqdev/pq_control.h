/* Requests, LED numbers and records of the control device "/dev/pq_control":
 * sampling rate, hardware PLL, input switching, coupling, probe ranges, GPS
 * pulse slope and the front-panel LEDs. Every argument is a pointer to one
 * 32-bit word except the LED request, which takes a pq_led_t. */
#ifndef PQ_CONTROL_H
#define PQ_CONTROL_H

#include <stdint.h>

#include "pq_drvtime.h"

#define PQ_CONTROL_PATH "/dev/pq_control"

#define PQ_CONTROL_IOC_SET_FS 0x4004AA00u          /* in: rate in Hz x 256 */
#define PQ_CONTROL_IOC_SET_LED 0x4004AA01u         /* in: pq_led_t */
#define PQ_CONTROL_IOC_SET_PLL 0x4004AA04u         /* in: ref. input + 65536 x mode */
#define PQ_CONTROL_IOC_SET_COUPLING 0x4004AA05u    /* in: input + 65536 x (1 = DC) */
#define PQ_CONTROL_IOC_SWITCH_INPUT 0x4004AA07u    /* in: input + 65536 x (1 = on) */
#define PQ_CONTROL_IOC_SET_PROBE_RANGE 0x4004AA08u /* in: input + 65536 x range */
#define PQ_CONTROL_IOC_SET_SLOPE 0x4004AA0Bu       /* in: GPS pulse slope 0/1 */
#define PQ_CONTROL_IOC_GET_FS 0x8004AA0Du          /* out: rate in Hz x 256 */
#define PQ_CONTROL_IOC_GET_SLOPE 0x8004AA0Eu       /* out: GPS pulse slope */

#define PQ_CONTROL_FS_CENTRE 0x280000 /* 10240 Hz x 256 */
#define PQ_CONTROL_PLL_OFF 0
#define PQ_CONTROL_PLL_50HZ 1
#define PQ_CONTROL_PLL_60HZ 2
#define PQ_CONTROL_SWITCH_ON 0x10000
#define PQ_CONTROL_COUPLING_DC 0x10000

typedef struct {
    int32_t led;      /* LED number below */
    uint32_t pattern; /* 32-bit blink pattern; 0 off, 0xffffffff steady */
} pq_led_t;
PQ_DRV_SIZE_CHECK(pq_led_t, 8);

/* LED numbers; the channel number in a name is the hardware input plus 1. */
enum pq_led_number {
    LED_CH1_PLUS_GREEN = 0,
    LED_CH1_PLUS_RED = 8,
    LED_CH1_OK_GREEN = 16,
    LED_CH1_OK_RED = 24,
    LED_CH1_MINUS_ORANGE = 32,
    LED_MEMORY1_GREEN = 48,
    LED_MEMORY1_RED = 56,
    LED_TRANSFER_GREEN = 64,
    LED_PULSE_GREEN = 65,
    LED_DATA_GREEN = 66,
    LED_BATTERY_GREEN = 67,
    LED_STATUS_GREEN = 68,
    LED_POWER_GREEN = 69,
    LED_CF_GREEN = 70,
    LED_DUMMY2_GREEN = 71,
    LED_TRANSFER_RED = 72,
    LED_PULSE_RED = 73,
    LED_DATA_RED = 74,
    LED_BATTERY_RED = 75,
    LED_STATUS_RED = 76,
    LED_POWER_RED = 77,
    LED_DUMMY1_RED = 78,
    LED_DUMMY2_RED = 79,
    LED_COUNT = 80
};

/* The per-channel LED of a group: e.g. PQ_LED_OF(LED_CH1_OK_GREEN, 2) is the
 * OK green LED of hardware input 2 (channel 3). */
#define PQ_LED_OF(first, input) ((first) + (input))

#endif
