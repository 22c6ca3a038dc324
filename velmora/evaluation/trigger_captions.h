// Message ids of the trigger channels' captions: a channel key ("UL1",
// "IL2", "UL3_1" ...) or switch state ("on", "off") to the integer id of its
// language text (1000 * x.yyy + 1000), and a digital-input word expanded
// into input numbers.
#pragma once

#include <cstdint>

enum { kUnknownCaptionId = 1499, kDigitalInputsPerWord = 12 };

// Recorded evaluations; keys compared whole and case-sensitively.
int beschriftungen(const char *key);
// Online displays under measuring system 0 .. 4; "on" and "off" under any
// system, every other key outside 0 .. 4 gives the unknown id.
int beschriftungen_online(const char *key, int measuring_system);
// Row `row` of a table of 12 columns: column i becomes i + 1 when bit i of
// the word is set, else 0. 0.
int find_aktiv_channels(unsigned word, int16_t (*table)[kDigitalInputsPerWord], int row);
