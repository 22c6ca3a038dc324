/*
 * Rounds the online sample counts to powers of two as the user changes them, and looks up the key
 * and caption of a measuring channel.
 */
#include "trigger_pages.h"

#include <cstdio>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "shell/messages.h"
#include "shell/shell_services.h"
#include "stations/station_list.h"

enum { kSmallestCount = 32, kLargestCount = 65536, kLargestSecondGeneration = 262144, kSecondGeneration = 4 };

// From 32 upwards, 48 stays at 32 because 96 > 96 fails, while 49 gives 98 > 96 and moves on to
// 64. Values below 32 give 32. The long long products keep large counts from overflowing.
int PowerOfTwoSampleCount(int value, int largest) {
  int power = kSmallestCount;
  // Halfway is 1.5 times the lower power: compare 2 * value with 3 * power.
  while (power < largest && 2LL * value > 3LL * power) power *= 2;
  return power;
}

int online_powof2(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED) return 0;
  int value = 0;
  GetCtrlVal(panel, control, &value);
  bool transient = control == kOnlineTransientPoints;
  // Only a connected second-generation recorder takes the longer transients.
  int largest = transient && get_verbindflag(kSecondGeneration) ? kLargestSecondGeneration : kLargestCount;
  int rounded = PowerOfTwoSampleCount(value, largest);
  // The online display configures that acquisition anew and stops refreshing.
  services::OnlineSampleCountChanged(transient ? 1 : 0);
  // SetCtrlVal raises no event, so writing the rounded count does not call this function again.
  SetCtrlVal(panel, control, rounded);
  return 0;
}

char *findsystem(int channel, char *buffer) {
  static const char *const kKeys[] = {"UL1_1", "UL2_1", "UL3_1", "UL4_1", "UL1_2", "UL2_2", "UL3_2", "UL4_2"};
  if (channel < 1 || channel > 8) return nullptr;
  // Six bytes hold the five characters of a key and its terminator.
  std::snprintf(buffer, 6, "%s", kKeys[channel - 1]);
  int base;
  switch (messystemflag) {
    case 0:
    case 2:
    case 4:
      base = 144;
      break;
    case 1:
    case 3:
      base = 145;
      break;
    default:
      return nullptr;
  }
  // Channel 1 takes text 146 under systems 0, 2 and 4 and text 147 under 1 and 3; each further
  // channel is two higher, so the two series interleave.
  return LRS(69, base + 2 * channel);
}

void TriggerPages_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {CVI_CTRL_CALLBACK(online_powof2)};
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
