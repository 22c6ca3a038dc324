// The load lists as the recorder's files name the variables. The current
// lists are the voltage list with the names of the table below replaced, so
// that the three lists cannot drift apart.
#include "en50160_weekly_lists.h"

#include <sstream>
#include <string>

#include "en50160_record.h"

namespace {

// Position carries the meaning here: 0 to 11 are the sensor block, 12 is the time, 13 to 66 run in
// threes by phase and 67 to 82 are single names. Channel numbers, element sizes and slots are
// worked out from the position, so a name added, dropped or moved has to be followed there too.
const char kVoltageNames[] =
    "Sensor_Id Sensor_Id Sensor_Id ac_offset ac_offset ac_offset dc_offset dc_offset dc_offset gain gain gain time "
    "D D D Status_D_32 Status_D_32 Status_D_32 EnRmsValues EnRmsValues EnRmsValues Status_EnRmsValues_32 "
    "Status_EnRmsValues_32 Status_EnRmsValues_32 SigNoOfUpdates SigNoOfUpdates SigNoOfUpdates EnSigRmsValues "
    "EnSigRmsValues EnSigRmsValues EnSigMaxValues EnSigMaxValues EnSigMaxValues Pst Pst Pst Status_Pst_32 "
    "Status_Pst_32 Status_Pst_32 UrmsTsh UrmsTsh UrmsTsh Status_UrmsTsh_32 Status_UrmsTsh_32 Status_UrmsTsh_32 "
    "SVRmsNoOfUpdates SVRmsNoOfUpdates SVRmsNoOfUpdates SVRmsValues SVRmsValues SVRmsValues Status_SVRmsValues_32 "
    "Status_SVRmsValues_32 Status_SVRmsValues_32 SVRmsMax SVRmsMax SVRmsMax Status_SVRmsMax_32 Status_SVRmsMax_32 "
    "Status_SVRmsMax_32 SVRmsMin SVRmsMin SVRmsMin Status_SVRmsMin_32 Status_SVRmsMin_32 Status_SVRmsMin_32 "
    "FNoOfUpdates Freq95 Status_Freq95_32 Freq100 Status_Freq100_32 maxf minf Status_maxf_32 Status_minf_32 "
    "nullsyst Status_nullsyst_32 rotsyst1 rotsyst2 Status_rotsyst1_32 Status_rotsyst2_32 timelo";

// The first 13 positions match the voltage list, so one table of sensor sizes serves both;
// positions 12 to 19 index the size table in EN50160_EventElementSize.
const char kEventNames[] =
    "Sensor_Id Sensor_Id Sensor_Id ac_offset ac_offset ac_offset dc_offset dc_offset dc_offset gain gain gain time "
    "timelo begintime begintimelw eventid channelnr eventvalue eventstatus32";

// Voltage name -> current name, wherever the name occurs.
const struct {
  const char *voltage, *current;
} kCurrentNames[] = {
    {"D", "ID"},
    {"Status_D_32", "Status_ID_32"},
    {"EnRmsValues", "IEnRmsValues"},
    {"Status_EnRmsValues_32", "Status_IEnRmsValues_32"},
    {"EnSigRmsValues", "IEnSigRmsValues"},
    {"EnSigMaxValues", "IEnSigMaxValues"},
    {"Pst", "IPst"},
    {"Status_Pst_32", "Status_IPst_32"},
    {"UrmsTsh", "IrmsTsh"},
    {"Status_UrmsTsh_32", "Status_IrmsTsh_32"},
    {"SVRmsValues", "ISVRmsValues"},
    {"Status_SVRmsValues_32", "Status_ISVRmsValues_32"},
    {"SVRmsMax", "ISVRmsMax"},
    {"Status_SVRmsMax_32", "Status_ISVRmsMax_32"},
    {"SVRmsMin", "ISVRmsMin"},
    {"Status_SVRmsMin_32", "Status_ISVRmsMin_32"},
    {"nullsyst", "Inullsyst"},
    {"Status_nullsyst_32", "Status_Inullsyst_32"},
    {"rotsyst1", "Irotsyst1"},
    {"rotsyst2", "Irotsyst2"},
    {"Status_rotsyst1_32", "Status_Irotsyst1_32"},
    {"Status_rotsyst2_32", "Status_Irotsyst2_32"},
};

// Rebuilds the voltage list word by word, so count and order stay the same and the channels, sizes
// and slots of the voltage list fit the result as well.
std::string currentNames(bool updatesToo) {
  std::istringstream words(kVoltageNames);
  std::string word, out;
  while (words >> word) {
    for (const auto &r : kCurrentNames) {
      // Whole words are compared: the row for "D" leaves "Status_D_32" to its own row, where a
      // plain text replacement would change the inside of it.
      if (word == r.voltage) {
        word = r.current;
        break;
      }
    }
    // Not a row of the table because just one of the two current forms changes this name.
    if (updatesToo && word == "SVRmsNoOfUpdates") word = "ISVRmsNoOfUpdates";
    out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

// Sensor block, time, 54 per-phase names, 16 names of channel 1.
struct TenMinuteChannels {
  unsigned short c[kEn50160TenMinuteValueSlots];
  TenMinuteChannels() {
    for (int p = 0; p < kEn50160TenMinuteValueSlots; ++p) {
      if (p < 12) {
        c[p] = static_cast<unsigned short>(p % 3 + 1);
      } else if (p == 12 || p >= 67) {
        c[p] = 1;
      } else {
        // The time at 12 shifts the groups of three by one, hence the 13: position 13 gives 1, 15
        // gives 3 and 66 gives 3.
        c[p] = static_cast<unsigned short>((p - 13) % 3 + 1);
      }
    }
  }
};

struct EventChannels {
  unsigned short c[kEn50160EventValueSlots];
  EventChannels() {
    for (int p = 0; p < kEn50160EventValueSlots; ++p) c[p] = static_cast<unsigned short>(p < 12 ? p % 3 + 1 : 1);
  }
};

// The sensor block's arrays: identifier texts, AC offsets, DC offsets, gains.
int sensorElementSize(int position) {
  // Three neighbours share a size: position 4 gives sizes[1], 4 bytes, and position 8 gives
  // sizes[2], 2 bytes. Valid for positions 0 to 11.
  static const int sizes[4] = {128, 4, 2, 4};
  return sizes[position / 3];
}

}  // namespace

const char *EN50160_TenMinuteNames(En50160TenMinuteList list) {
  // Both current forms are built on the first call, whichever list is asked for, and live until
  // the program ends, so the returned pointers stay valid.
  static const std::string current = currentNames(false);
  static const std::string currentUpdates = currentNames(true);
  switch (list) {
    case kEn50160CurrentList: return current.c_str();
    case kEn50160CurrentUpdatesList: return currentUpdates.c_str();
    default: return kVoltageNames;
  }
}

const unsigned short *EN50160_TenMinuteChannels(void) {
  static const TenMinuteChannels channels;
  return channels.c;
}

const char *EN50160_EventNames(void) { return kEventNames; }

const unsigned short *EN50160_EventChannels(void) {
  static const EventChannels channels;
  return channels.c;
}

int EN50160_TenMinuteSlotOf(int position) {
  // With the time in slot 0 the twelve sensor arrays move up by one: position 0 goes to slot 1 and
  // position 9 to slot 10. From 13 on, slot and position agree.
  if (position < 12) return position + 1;
  if (position == 12) return 0;
  return position;
}

int EN50160_TenMinuteElementSize(int position) {
  if (position < 12) return sensorElementSize(position);
  // The groups are described by slot, so the position is translated first. A group whose
  // elementBytes is 0 states no size and is passed over; without a match the size is 4.
  int slot = EN50160_TenMinuteSlotOf(position);
  const en50160_group_t *groups = EN50160_TenMinuteGroups();
  for (int g = 0; g < kEn50160TenMinuteGroups; ++g) {
    if (slot >= groups[g].firstSlot && slot < groups[g].firstSlot + groups[g].dataSlots && groups[g].elementBytes) {
      return groups[g].elementBytes;
    }
  }
  return 4;
}

int EN50160_EventElementSize(int position) {
  // time, timelo, begintime, begintimelw, eventid, channelnr, eventvalue, eventstatus32
  static const int sizes[8] = {4, 4, 4, 4, 1, 1, 4, 4};
  // Position 16 reads sizes[4], one byte; the position must stay below 20.
  return position < 12 ? sensorElementSize(position) : sizes[position - 12];
}

bool EN50160_TakeEventArrays(en50160_datastruct *record, void **arrays, int records) {
  int base = record->slotCount;
  for (int p = 0; p < kEn50160EventValueSlots; ++p) {
    EN50160_SetDataSlot(record, base + p, records, EN50160_EventElementSize(p), arrays[p]);
    // The record holds the array now. The null keeps the caller's release from freeing it again
    // when the headers cannot be appended.
    arrays[p] = nullptr;
  }
  record->slotCount = base + kEn50160EventValueSlots;
  return EN50160_AppendEventHeaders(record, base);
}

void EN50160_DropSlots(en50160_datastruct *record, int from) {
  // The loop still needs the old count, so the count is cut back after it. The second bound keeps
  // the index inside the slot array.
  for (int i = from; i < record->slotCount && i < kEn50160Slots; ++i) EN50160_SetDataSlot(record, i, 0, 0, nullptr);
  record->slotCount = from;
}
