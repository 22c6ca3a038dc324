// Callbacks of the trigger panel module that other modules borrow: the
// power-of-two rounding of the online sample counts and the channel caption
// of the trigger and transient record preparation.
#pragma once

// Points controls of the online settings pages.
enum { kOnlineTransientPoints = 6, kOnlineOscilloscopePoints = 10 };

// The nearest power of two from 32 up to largest; a value exactly halfway
// (1.5 times the lower power) goes to the lower power.
int PowerOfTwoSampleCount(int value, int largest);
// Value-changed callback of the points fields of the online settings pages.
int online_powof2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Channel 1..8: its key ("UL1_1" .. "UL4_2") into buffer (6 characters at
// least) and its caption under the current measuring system; null for
// another system, and for another channel (the buffer untouched then).
char *findsystem(int channel, char *buffer);
void TriggerPages_RegisterCallbacks(void);
