// The variable lists the weekly preparation loads: the 83 names of the
// 10-minute EN file (voltage names, or current names in two forms) and the
// 20 names of the event file, with one channel number per name, and where
// each loaded array goes in the report record.
#pragma once

enum En50160TenMinuteList {
  kEn50160VoltageList = 0,
  kEn50160CurrentList = 1,         // the rapid changes' denominators keep their voltage name
  kEn50160CurrentUpdatesList = 2,  // ISVRmsNoOfUpdates as well
};

// Blank-separated names, kEn50160TenMinuteValueSlots of them.
const char *EN50160_TenMinuteNames(En50160TenMinuteList list);
const unsigned short *EN50160_TenMinuteChannels(void);
// Blank-separated names, kEn50160EventValueSlots of them.
const char *EN50160_EventNames(void);
const unsigned short *EN50160_EventChannels(void);

// The record slot of a 10-minute list position: the time array goes first,
// the sensor block after it, the rest stays in place.
int EN50160_TenMinuteSlotOf(int position);
// Bytes per element of the array loaded at a list position.
int EN50160_TenMinuteElementSize(int position);
int EN50160_EventElementSize(int position);

struct en50160_datastruct;
// Takes the event file's value arrays (each set to null here) into the slots
// from the slot count on and appends their headers.
bool EN50160_TakeEventArrays(en50160_datastruct *record, void **arrays, int records);
// Frees the slots from `from` on and gives the record back its slot count.
void EN50160_DropSlots(en50160_datastruct *record, int from);
