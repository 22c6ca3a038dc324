/* The front-panel LEDs of the eight measuring channels: the LED
 * capability switches a channel's LEDs on, triggers and the acquisition
 * loop change what they show. Callers hold the daemon lock. */
#ifndef PQ_LEDCONTROL_H
#define PQ_LEDCONTROL_H

#include <stdint.h>

#include "pq_wire.h"

#define LED_CHANNELS 8

typedef enum {
    LED_OFF = 0,
    LED_ON = 1,
    LED_DIP = 2,
    LED_SWELL = 3,
    LED_OVER = 4,
    LED_SEQU_L1 = 5,
    LED_SEQU_L2 = 6,
    LED_SEQU_L3 = 7
} led_led_state_t;

typedef enum { CH_OFF = 16, CH_OK = 17, CH_WRONG = 18 } led_channel_state_t;

#define LED_STATE_INITIAL ((1u << CH_OFF) | (1u << LED_OFF))

extern int led_channel_state[LED_CHANNELS];

int led_cap_check(int cap);
int led_set(int sw_ch, led_led_state_t state);
int led_reset(int sw_ch, led_led_state_t state);
int led_sw_to_hw(int sw_ch, int hw[9]);
int led_set_hw(int hw_ch);
/* Back to the start state (every channel off; tests). */
void led_init(void);

int led_cap_register(capability_spec_t *spec, uint32_t *id);
int led_release(uint32_t id);
int led_overflow(int hw_ch);
int led_overflow_reset(int hw_ch);

#endif
