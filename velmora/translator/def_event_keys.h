// What a triggered collection's keys say about the records of one event:
// the averaging interval, the records per event and the trigger position
// (records before the trigger, as the definition editors store it). The
// builders and the compound hold-offs read them here, so both take the same
// keys with the same defaults.
#pragma once

struct DefEventKeys {
  double interval;  // seconds per record (per sample for TRG)
  int records;      // records (samples) per event
  int position;     // records (samples) before the trigger
};

// Harmonics: HarmInterval2k (3 s or 0.2 s); NrOfHarm2k, else NrOfTvs, else
// 500; HarmPostTrig2k, else HarmPostTrig, else 50.
DefEventKeys def_event_keys_TVS(const char *text);
// RMS: MeanInterval (0.2 s when missing); NrOfMeans, else 500; RmsPostTrig,
// else 50.
DefEventKeys def_event_keys_MW(const char *text);
// Signalling: the signalling interval (3 s when nothing is found);
// NrofRund2k, else NrofRund, else 100; RundPTrig2k, else RundPTrig, else 10.
DefEventKeys def_event_keys_RND(const char *text);
// Oscilloscope: samples at 10240 per second; pointstodisc, else 2048;
// XtPostTrig, else 205.
DefEventKeys def_event_keys_TRG(const char *text);

// The time one event's records span, in seconds (no records span nothing).
// A compound hold-off adds this to its hold-off key, so that a collection is
// not restarted while its records are still being taken.
double def_record_span(const DefEventKeys &keys);
double def_span_TVS(const char *text);
double def_span_MW(const char *text);
double def_span_RND(const char *text);
double def_span_TRG(const char *text);
