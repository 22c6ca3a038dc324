/*
 * Turns recorder replies into what the LED panel draws. Two channels, eight apart, share one slot
 * as its first and second element; Led_ReadPatterns merges their bits, and Led_State picks out the
 * two bits of one step, which index the slot's colours. The CPU functions turn two counter samples
 * into a load and a colour.
 */
#include "led_patterns.h"

#include <cstdio>
#include <cstring>

namespace {
const int kGrey = 0x909090, kGreen = 0x00FF00, kRed = 0xFF0000, kAmber = 0xFFC000;
#define LED_TWO(c) {c, {kGrey, kGreen, kRed, kAmber}}
#define LED_AMBER(c) {c, {kGrey, kAmber, kAmber, kAmber}}
}  // namespace

const LedSlot kLedSlotTable[kLedSlots] = {
    LED_TWO(40),   LED_TWO(37),   LED_TWO(34),   LED_TWO(31),   LED_TWO(28),   LED_TWO(25),   LED_TWO(22),
    LED_TWO(18),   LED_TWO(39),   LED_TWO(36),   LED_TWO(33),   LED_TWO(30),   LED_TWO(27),   LED_TWO(24),
    LED_TWO(21),   LED_TWO(3),    LED_AMBER(38), LED_AMBER(35), LED_AMBER(32), LED_AMBER(29), LED_AMBER(26),
    LED_AMBER(23), LED_AMBER(19), LED_AMBER(2),  LED_TWO(16),   LED_TWO(15),   LED_TWO(14),   LED_TWO(13),
    LED_TWO(12),   LED_TWO(11),   LED_TWO(10),   LED_TWO(9),    {17, {kGrey, kGrey, kRed, kAmber}},
    LED_TWO(8),    LED_TWO(7),    LED_TWO(5),    LED_TWO(4),    LED_TWO(6),    {-1, {0, 0, 0, 0}},
    {-1, {0, 0, 0, 0}},
};

int Led_SlotOfChannel(int channel) {
  if (channel < 0) return -1;
  // Channels 5 and 13 both give slot 5, and channel 21 gives 5 + 8 = 13. Channels 70, 71, 78 and
  // 79 land on the two slots without a control and are rejected.
  int slot = channel % 8 + 8 * (channel / 16);
  if (slot >= kLedSlots || kLedSlotTable[slot].control < 0) return -1;
  return slot;
}

void Led_ReadPatterns(const char *reply, unsigned patterns[kLedSlots]) {
  for (int i = 0; i < kLedSlots; i++) patterns[i] = 0;
  for (const char *item = std::strstr(reply, "ch="); item; item = std::strstr(item + 3, "ch=")) {
    int channel = 0;
    unsigned pattern = 0;
    if (std::sscanf(item, "ch= %d pattern= %x", &channel, &pattern) != 2) continue;
    int slot = Led_SlotOfChannel(channel);
    if (slot < 0) continue;
    // Bit 3 of the channel tells the pair apart. Pattern 5 on channel 8 sets steps 0 and 2 of
    // element 1, so bits 1 and 5 of slot 0; channel 0 can add its own bits beside them.
    unsigned element = (static_cast<unsigned>(channel) >> 3) & 1u;
    for (int t = 0; t < kLedSteps; t++)
      if (pattern & (1u << t)) patterns[slot] |= 1u << (2 * t + element);
  }
}

int Led_State(unsigned pattern, int step) {
  if (step < 0 || step >= kLedSteps) return 0;
  return static_cast<int>((pattern >> (2 * step)) & 3u); }

int Led_ReadCpuCounters(const char *reply, CpuCounters *counters) {
  unsigned long long user = 0, nice = 0, system = 0, idle = 0;
  if (std::sscanf(reply, "%*s %*s %llu %llu %llu %llu", &user, &nice, &system, &idle) != 4) return 0;
  counters->total = user + nice + system + idle;
  counters->idle = idle;
  return 1;
}

int Led_CpuLoad(const CpuCounters &previous, const CpuCounters &now, int previousLoad) {
  // Also keeps the unsigned differences from wrapping and the division from having a zero divisor.
  if (now.total <= previous.total || now.idle < previous.idle) return previousLoad;
  double idleShare = static_cast<double>(now.idle - previous.idle) / static_cast<double>(now.total - previous.total);
  int load = static_cast<int>(100.0 - 100.0 * idleShare);
  return load < 0 ? 0 : load > 100 ? 100 : load;
}

int Led_LoadColour(int load) {
  if (load <= 70) return 0x00FF00;
  // Red rises while green stays full: 75 gives red 127, and 80 gives full yellow. Above 80 green
  // falls instead: 85 gives 128, and 90 gives 0.
  if (load <= 80) return (((255 * load - 17850) / 10) << 16) | (255 << 8);
  if (load <= 90) return (255 << 16) | (((20400 - 255 * load) / 10 + 255) << 8);
  return 0xFF0000;
}
