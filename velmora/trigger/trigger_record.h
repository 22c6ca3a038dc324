// What the trigger preparation keeps of one record while it works: its
// channels (labels, keys, positions), the entries it found or made, and the
// controls of the oscilloscope panel it sets. Shared by the recorded and
// the online halves of the preparation only.
#pragma once

#include <cstdint>
#include <string>

#include "evaluation/info_buffer.h"
#include "evaluation/trigger_tables.h"

namespace trg {

enum {
  kChannels = 8,
  kDigitalInputs = 36,
  kGpsMode = 3,
  kPowerControls = 3,
  kSecondGeneration = 4,
  kDialogText = 200,
};
const double kOnlineTimeLimit = 30.0;
const double kOnlineAttemptWait = 0.05;
const double kFractionUnit = 4294967295.0;
// Channel toggles of channels 1 .. 8 and power-spectrum buttons of L1 .. L3.
const int kToggle[kChannels] = {11, 10, 9, 8, 3, 4, 6, 7};
const int kPowerControl[kPowerControls] = {14, 13, 12};

struct Channel {
  char label[8] = "";
  char key[8] = "";
  int position = 0;  // 1 .. G, 0 inactive
};

struct Record {
  Channel channel[kChannels + 1];
  int sensorSlot[kChannels] = {0};  // UL1 .. IMP: the running match count, 0 none
  int active = 0;                   // G
  TriggerChannelEntries entries;
  int spect[kTrgChannelTable];
  int digital[kDigitalInputs + 1];
  int time = -1, digitalTime = -1, sampleTime = -1;
};

bool two_systems();
bool active3(const Record &r, int a);
int find(const InfoBuffer *info, const std::string &name);
void dim_toggles(int panel, int dimmed);
// Channel k from its label text and sensor text: active when the label
// begins with a letter or digit; then its position, label, key and sensor
// slot (matched counts the sensors found so far).
void assign_channel(Record &r, int k, const char *labelText, const char *sensor, int *matched);

// The online half: labels from the panels, the read with its dialog (0 or
// -5), and the entries of a capture in their order from `next` on.
void online_labels(int panel, int settings, Record &r);
int read_online(void **slots, int channels, const uint32_t *config);
void online_entries(InfoBuffer *info, Record &r, void **slots, bool captured, int &next);
void free_slots(void **slots, int count);

}  // namespace trg
