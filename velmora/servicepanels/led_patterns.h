// What the LED panel reads from the recorder: the blink patterns of its
// front-panel LEDs ("readled") and the CPU counters of "/proc/stat", and the
// colours it shows them in. No panel here, so the readers can be fuzzed.
#pragma once

enum {
  kLedSlots = 40,
  kLedSteps = 16,  // one blink cycle, one step per timer tick
};

// One LED of the panel: its control (-1 for none) and its colour for each
// state (0 off, 1 first element, 2 second element, 3 both).
struct LedSlot {
  int control;
  int colours[4];
};
extern const LedSlot kLedSlotTable[kLedSlots];

// The slot of a recorder channel, or -1 when the channel has no LED of the
// panel (negative, beyond the table, or a slot without a control).
int Led_SlotOfChannel(int channel);

// Reads every "ch= %d pattern= %x" item of a reply into the slot patterns
// (16 steps of 2 bits; bit 2t + e for step t and element e). The patterns
// are cleared first; items without an LED are ignored.
void Led_ReadPatterns(const char *reply, unsigned patterns[kLedSlots]);

// The state (0-3) of a slot pattern in one step (0 outside the cycle).
int Led_State(unsigned pattern, int step);

// CPU counters of "cat /proc/stat|grep cpu0" after the reply word and the
// cpu name: user, nice, system, idle. 0 when the reply holds fewer.
struct CpuCounters {
  unsigned long long total, idle;
};
int Led_ReadCpuCounters(const char *reply, CpuCounters *counters);

// The load in percent between two samples (truncated, 0-100); a total that
// did not grow keeps the previous load.
int Led_CpuLoad(const CpuCounters &previous, const CpuCounters &now, int previousLoad);

// The meter's colour for a load: green up to 70, through yellow to red above 90.
int Led_LoadColour(int load);
