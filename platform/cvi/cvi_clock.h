// The run-time's one clock: timer controls, Timer, Delay and cvi_clock all
// read it. It follows the monotonic system clock in the program; tests switch
// it to virtual time and advance it, so long waits run instantly.
#pragma once

#define CVI_CLOCKS_PER_SEC 1000

double Timer(void);              // seconds since an arbitrary origin
int Delay(double seconds);       // waits; in virtual time it advances the clock
long cvi_clock(void);            // 1000 ticks per second

void cvi_clock_set_virtual(int on);  // virtual time starts at 0 s
int cvi_clock_is_virtual(void);
void cvi_clock_advance(double seconds);  // virtual time only; no events run
double cvi_clock_now(void);
